/*
 * Scores a play by what it changes in the windows through its cell, without judging the whole
 * board again. A table built at compile time links windows and cells both ways; LineBoard tallies
 * each window once from the board, and apply then keeps board and tallies in step. scorePlays and
 * chooseBestPlay share one walk over the legal plays, which adds up window gains, completed
 * sequences and the jack's cost. The first collects the plays, the second keeps only the best.
 */
#include "core/rules/line_evaluator.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "core/rules/line_walk.h"
#include "core/rules/play_rules.h"

namespace quintara::rules {
namespace {

// Only the first countOfCell entries of a cell's ofCell row are valid; the rest are zero, which is
// also the number of a real window.
struct WindowTable {
    std::array<std::array<std::uint8_t, kSequenceLength>, kWindowCount> cells{};
    std::array<std::array<std::uint8_t, kMaxWindowsPerCell>, kCellCount> ofCell{};
    std::array<std::uint8_t, kCellCount> countOfCell{};
};

// One step per axis, since the opposite step would list each line twice. On the ten by ten board
// this gives 60 + 60 + 36 + 36 = 192 windows, numbered without gaps because w moves on only for a
// window that is kept.
constexpr WindowTable buildWindowTable() {
    WindowTable table;
    constexpr Coord steps[4] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    int w = 0;
    for (Coord step : steps) {
        for (int x = 0; x < kBoardSide; ++x) {
            for (int y = 0; y < kBoardSide; ++y) {
                const int endX = x + (kSequenceLength - 1) * step.x;
                const int endY = y + (kSequenceLength - 1) * step.y;
                // The start is on the board, so an end on the board means the cells between are
                // too. From x = 7 a step to the right would end at 11 and is dropped.
                if (!onBoard(endX, endY)) continue;
                for (int i = 0; i < kSequenceLength; ++i) {
                    const int cell = cellIndex(x + i * step.x, y + i * step.y);
                    table.cells[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)] =
                        static_cast<std::uint8_t>(cell);
                    auto& count = table.countOfCell[static_cast<std::size_t>(cell)];
                    table.ofCell[static_cast<std::size_t>(cell)][count++] =
                        static_cast<std::uint8_t>(w);
                }
                ++w;
            }
        }
    }
    return table;
}

constexpr WindowTable kWindows = buildWindowTable();
// A middle cell lies in five windows on each of the four axes.
static_assert(kWindows.countOfCell[cellIndex(4, 4)] == kMaxWindowsPerCell);

std::span<const std::uint8_t> windowsOf(int cell) {
    const auto c = static_cast<std::size_t>(cell);
    return {kWindows.ofCell[c].data(), kWindows.countOfCell[c]};
}

int at(const std::array<int, 5>& table, int n) {
    return table[static_cast<std::size_t>(std::clamp(n, 0, 4))];
}

}  // namespace

// A corner is kept out of chips and total because it helps either side; comparing total with one
// colour's chips therefore tells whether a window is free of other colours.
LineBoard::LineBoard(const BoardState& board) : board_(board) {
    for (int i = 0; i < kCellCount; ++i)
        slots_[static_cast<std::size_t>(i)] =
            static_cast<std::int8_t>(BoardMasks::pictureSlot(board.atIndex(i).card));
    for (int w = 0; w < kWindowCount; ++w) {
        Window& window = windows_[static_cast<std::size_t>(w)];
        for (std::uint8_t index : kWindows.cells[static_cast<std::size_t>(w)]) {
            const Coord c = coordOfIndex(index);
            const Cell& cell = std::as_const(board_).atIndex(index);
            if (cell.inSequence) ++window.inSequence;
            if (isCornerPosition(c.x, c.y)) {
                window.corner = 1;
            } else if (isChipNumber(cell.chipOwner)) {
                ++window.chips[cell.chipOwner];
                ++window.total;
            }
        }
    }
}

// The tallies change only after the board has accepted the play. A removal leaves counts and
// winner untouched, so the caller must set winner beforehand.
bool LineBoard::apply(PlayAction action, Coord cell, int chip, SequenceCounts& counts,
                      int* winner) {
    const int index = cellIndex(cell.x, cell.y);
    if (action == PlayAction::RemoveChip) {
        // The owner is read before the removal wipes it, and must be a chip number because it
        // indexes the tallies.
        const int owner =
            onBoard(cell.x, cell.y) ? std::as_const(board_).at(cell.x, cell.y).chipOwner : 0;
        if (!isChipNumber(owner) || !board_.removeChip(cell.x, cell.y)) return false;
        for (std::uint8_t w : windowsOf(index)) {
            --windows_[w].chips[owner];
            --windows_[w].total;
        }
        return true;
    }
    if (!applyPlay(board_, action, cell.x, cell.y, chip)) return false;
    for (std::uint8_t w : windowsOf(index)) {
        ++windows_[w].chips[chip];
        ++windows_[w].total;
    }
    // The check below marks cells on the board, so the earlier marks are saved first. A cell
    // reused from an old sequence, or shared by two found now, must raise its windows' inSequence
    // once only; the ids found start at 1.
    std::bitset<kCellCount> before;
    for (int i = 0; i < kCellCount; ++i)
        before[static_cast<std::size_t>(i)] = std::as_const(board_).atIndex(i).inSequence;
    const SequenceCheck check = checkSequencesAt(board_, cell.x, cell.y, chip, counts);
    for (const FoundSequence& found : check.sequences()) {
        for (std::uint8_t id : found.cells.view()) {
            const auto i = static_cast<std::size_t>(id - 1);
            if (before[i]) continue;
            before[i] = true;
            for (std::uint8_t w : windowsOf(id - 1)) ++windows_[w].inSequence;
        }
    }
    if (winner) *winner = check.winner;
    return true;
}

std::span<const std::uint8_t, kSequenceLength> LineBoard::windowCells(int w) {
    return kWindows.cells[static_cast<std::size_t>(w)];
}

// Puts the chip on the board for the walk and takes it off again. The window tallies are not
// touched meanwhile, so nothing may read them against the board in between.
int LineBoard::completions(Coord cell, int chip) {
    if (!board_.placeChip(cell.x, cell.y, chip)) return 0;
    int found = 0;
    for (Direction direction : kDirections)
        found += walkLine(board_, cell.x, cell.y, direction, chip).isSequence();
    board_.removeChip(cell.x, cell.y);
    return found;
}

bool LineBoard::mayComplete(Coord cell, int chip) const {
    for (std::uint8_t id : windowsOf(cellIndex(cell.x, cell.y))) {
        // Three chips and a corner count as four. Cells already in a sequence are not looked at,
        // so true means only that completions has to decide.
        const Window& window = windows_[id];
        if (window.total == window.chips[chip] && window.chips[chip] + window.corner == 4)
            return true;
    }
    return false;
}

int LineBoard::placeGain(Coord cell, int chip, const EvaluatorWeights& w) const {
    const int index = cellIndex(cell.x, cell.y);
    int gain = 0;
    for (std::uint8_t id : windowsOf(index)) {
        const Window& window = windows_[id];
        if (window.inSequence > 1) continue;
        const int own = window.chips[chip];
        const int others = window.total - own;
        // With the default weights a third chip beside two is worth 40 - 6 = 34, and blocking
        // three chips and a corner 6000. A fifth chip earns nothing here, as visitPlays adds the
        // sequence itself; a window with both sides in it gives nothing.
        if (others == 0) {
            const int mine = own + window.corner;
            if (mine < 4) gain += at(w.own, mine + 1) - at(w.own, mine);
        } else if (own == 0) {
            gain += at(w.threat, others + window.corner);
        }
    }
    return gain;
}

int LineBoard::removeGain(Coord cell, int chip, const EvaluatorWeights& w) const {
    const int index = cellIndex(cell.x, cell.y);
    int gain = 0;
    for (std::uint8_t id : windowsOf(index)) {
        const Window& window = windows_[id];
        if (window.inSequence > 1) continue;
        const int own = window.chips[chip];
        // The chip on the cell must be another colour's, so theirs is at least 1. Breaking up four
        // is worth 6000 - 45 = 5955 by default.
        if (own == 0) {
            const int theirs = window.total + window.corner;
            gain += at(w.threat, theirs) - at(w.threat, theirs - 1);
        } else if (window.total - own == 1) {
            gain += at(w.own, own + window.corner);  // the window opens again
        }
    }
    return gain;
}

namespace {

// Calls `visit(play)` for every play of the hand, scored.
template <typename Visit>
void visitPlays(LineBoard& lines, std::span<const HandCard> hand, int chip,
                const SequenceCounts& counts, const EvaluatorWeights& w, Visit&& visit) {
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const HandCard& card = hand[i];
        // Flags are compared too: a cheated card has the same picture as its twin but other plays.
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = hand[j].name == card.name && hand[j].flags == card.flags;
        if (seen) continue;
        // Taken once per card, so visit must not carry out plays on lines.
        const CellSet targets = legalTargets(lines.board(), card, chip);
        if (targets.none()) continue;
        for (int index = 0; index < kCellCount; ++index) {
            if (!targets.test(static_cast<std::size_t>(index))) continue;
            const Coord cell = coordOfIndex(index);
            const PlayAction action = playActionFor(lines.board(), card, cell.x, cell.y, chip);
            ScoredPlay play{{i, cell, action}, 0, 0};
            if (action == PlayAction::RemoveChip) {
                play.score = lines.removeGain(cell, chip, w);
            } else {
                play.score = lines.placeGain(cell, chip, w);
                // The tally test spares most cells the trial placement.
                play.sequences = lines.mayComplete(cell, chip) ? lines.completions(cell, chip) : 0;
                play.score += play.sequences * w.sequence;
                // Sequences completed together count together: one held and two made at once reach
                // three.
                if (play.sequences > 0 && counts[chip] + play.sequences >= kSequencesToWin)
                    play.score += w.win;
            }
            // The cost follows the action, so a card carrying both jack kinds pays for the use
            // made of it. A jack that turns three into four scores 320 - 40 - 150 = 130, below the
            // 280 of a plain card.
            if (card.flags.isJack) {
                play.score -=
                    action == PlayAction::RemoveChip ? w.oneEyedJackCost : w.twoEyedJackCost;
            }
            visit(play);
        }
    }
}

}  // namespace

// Plays come in hand and cell order, not sorted by score; those beyond the room in out are
// dropped.
std::size_t scorePlays(LineBoard& lines, std::span<const HandCard> hand, int chip,
                       const SequenceCounts& counts, const EvaluatorWeights& w,
                       std::span<ScoredPlay> out) {
    std::size_t written = 0;
    visitPlays(lines, hand, chip, counts, w, [&](const ScoredPlay& play) {
        if (written < out.size()) out[written++] = play;
    });
    return written;
}

std::optional<ComputerMove> chooseBestPlay(LineBoard& lines, std::span<const HandCard> hand,
                                           int chip, const SequenceCounts& counts,
                                           const EvaluatorWeights& w, const RandomSource& random) {
    std::optional<ComputerMove> best;
    int bestScore = 0;
    // Of three tied plays the first stays with chance 1/2 x 2/3 = 1/3, like the others. The source
    // is called only on a tie.
    std::uint32_t ties = 0;
    // Equal scores: each of the k tied so far replaces the choice with chance 1/k.
    visitPlays(lines, hand, chip, counts, w, [&](const ScoredPlay& play) {
        if (!best || play.score > bestScore) {
            best = play.move;
            bestScore = play.score;
            ties = 1;
        } else if (play.score == bestScore && randomBelow(random, ++ties) == 0) {
            best = play.move;
        }
    });
    return best;
}

}  // namespace quintara::rules
