// The computer's judgement of a position and of single plays. The board is read as its 192
// windows of five cells in a line (the only places a sequence can form); `LineBoard` keeps,
// per window, the chips of each colour, the corner it holds and its cells already in a
// sequence, and updates them with each play so that a play is scored from the twenty
// windows through its cell. A window counts for a side while no chip of another colour
// stands in it and at most one of its cells belongs to a sequence (the line walk reuses at
// most one). Completions are confirmed by the line walk itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/rules/board_state.h"
#include "core/rules/computer_player.h"
#include "core/rules/hand_card.h"
#include "core/rules/random_source.h"
#include "core/rules/sequences.h"

namespace quintara::rules {

inline constexpr int kWindowCount = 192;
inline constexpr int kMaxWindowsPerCell = 20;

// The weights of the judgement; the defaults are the tuned ones.
struct EvaluatorWeights {
    // A window of a side with n of its chips (corners included), n = 0..4.
    std::array<int, 5> own{0, 1, 6, 40, 320};
    // The opponent's window with n chips: what taking it away from them is worth.
    std::array<int, 5> threat{0, 1, 7, 45, 6000};
    int sequence = 100000;      // each sequence completed
    int win = 10000000;         // the winning sequence
    int twoEyedJackCost = 150;  // a wild card spent is a threat the opponent need not fear later
    int oneEyedJackCost = 200;
};

// A play the computer may make: the hand card and the cell, with what it does.
struct ScoredPlay {
    ComputerMove move;
    int score = 0;
    int sequences = 0;  // sequences the play completes
};

class LineBoard {
  public:
    explicit LineBoard(const BoardState& board);

    const BoardState& board() const { return board_; }
    // The picture slot (BoardMasks::pictureSlot) of the card a cell shows; -1 for a corner.
    int cellSlot(int index) const { return slots_[static_cast<std::size_t>(index)]; }

    // Carries the play out as the match does: a placement runs the sequence check (counts
    // and the winner are updated), a removal takes the chip off. False when nothing changed.
    bool apply(PlayAction action, Coord cell, int chip, SequenceCounts& counts, int* winner);

    // Sequences a chip of `chip` on the free cell would complete, by the line walk.
    int completions(Coord cell, int chip);
    // False when no window through the cell holds four of `chip` and nothing else, so that a
    // chip there cannot complete a sequence.
    bool mayComplete(Coord cell, int chip) const;

    // Score of a play for `chip` (see EvaluatorWeights), before the jack's cost.
    int placeGain(Coord cell, int chip, const EvaluatorWeights& w) const;
    int removeGain(Coord cell, int chip, const EvaluatorWeights& w) const;

    // The cell indexes of window `w` (0 <= w < kWindowCount), in line order.
    static std::span<const std::uint8_t, kSequenceLength> windowCells(int w);
    // The chips of `chip` in window `w`, its corner included, while the window counts for
    // that side; -1 once another colour stands in it or two of its cells are in a sequence.
    int openCount(int w, int chip) const {
        const Window& window = windows_[static_cast<std::size_t>(w)];
        const int own = window.chips[chip];
        if (window.inSequence > 1 || window.total != own) return -1;
        return own + window.corner;
    }

  private:
    struct Window {
        std::uint8_t chips[kLastChip + 1]{};  // by chip number; corners not included
        std::uint8_t total = 0;               // chips of any colour
        std::uint8_t corner = 0;              // 1 when a corner is one of its cells
        std::uint8_t inSequence = 0;          // cells already in a sequence
    };
    BoardState board_;
    std::array<Window, kWindowCount> windows_{};
    std::array<std::int8_t, kCellCount> slots_{};
};

// Every play of `hand` for `chip` on the board, scored; identical cards give their plays
// once. `out` must hold room for every play (a hand of n cards has at most n * 100).
// Returns the number written.
std::size_t scorePlays(LineBoard& lines, std::span<const HandCard> hand, int chip,
                       const SequenceCounts& counts, const EvaluatorWeights& w,
                       std::span<ScoredPlay> out);

// The Medium level: the best-scored play; equal scores are settled by `random`. Nothing
// when no card of the hand can be played.
std::optional<ComputerMove> chooseBestPlay(LineBoard& lines, std::span<const HandCard> hand,
                                           int chip, const SequenceCounts& counts,
                                           const EvaluatorWeights& w, const RandomSource& random);

}  // namespace quintara::rules
