/*
 * Turns text drawings into boards and back, finds the cells that show a card, and builds hand
 * cards and random sources for the rules tests. boardFromRows and drawBoard share one set of
 * marks, so a test can compare whole boards as strings. Both random sources keep their state
 * behind a shared pointer, so copies of a source continue one stream instead of starting again.
 */
#include "rules_test_support.h"

#include <stdexcept>

namespace quintara::rules::testing {

BoardState boardFromRows(const Rows& rows) {
    auto board = BoardState::fromNames(classicBoardCards());
    if (!board) throw std::logic_error("classic layout must have 100 cells");
    for (int y = 0; y < kBoardSide; ++y) {
        const std::string_view row = rows[static_cast<std::size_t>(y)];
        if (row.size() != static_cast<std::size_t>(kBoardSide))
            throw std::invalid_argument("row must have 10 cells");
        for (int x = 0; x < kBoardSide; ++x) {
            const char c = row[static_cast<std::size_t>(x)];
            Cell& cell = board->at(x, y);
            // A '.' on a corner passes and reads the same as '*'; only the corner marks are tied
            // to a position.
            if ((c == '*' || c == '@') && !isCornerPosition(x, y)) {
                throw std::invalid_argument("corner marks belong on the corners only");
            }
            if (c >= '1' && c <= '3') {
                cell.chipOwner = static_cast<std::uint8_t>(c - '0');
            } else if (c >= 'A' && c <= 'C') {
                // 'B' - 'A' + 1 is 2, the same owner that the digit '2' gives.
                cell.chipOwner = static_cast<std::uint8_t>(c - 'A' + 1);
                cell.inSequence = true;
            } else if (c == '@') {
                cell.inSequence = true;
            } else if (c != '.' && c != '*') {
                throw std::invalid_argument(std::string("unknown board mark ") + c);
            }
        }
    }
    board->refreshMasks();  // the rules then read the masks, as in a match
    return *board;
}

std::string drawBoard(const BoardState& board) {
    std::string text;
    for (int y = 0; y < kBoardSide; ++y) {
        for (int x = 0; x < kBoardSide; ++x) {
            const Cell& cell = board.at(x, y);
            if (cell.hasChip()) {
                // The base for a sequence chip is one below 'A', so owner 2 draws 'B' in a
                // sequence and '2' outside one.
                text.push_back(
                    static_cast<char>((cell.inSequence ? 'A' - 1 : '0') + cell.chipOwner));
            } else if (isCornerPosition(x, y)) {
                text.push_back(cell.inSequence ? '@' : '*');
            } else {
                // boardFromRows has no mark for an empty inner cell that is flagged as in a
                // sequence, so '?' makes that state stand out in a comparison.
                text.push_back(cell.inSequence ? '?' : '.');
            }
        }
        text.push_back('\n');
    }
    return text;
}

Coord firstCellShowing(const BoardState& board, std::string_view name) {
    return cellsShowing(board, name)[0];
}

std::array<Coord, 2> cellsShowing(const BoardState& board, std::string_view name) {
    const CardName wanted = parseCardName(name);
    std::array<Coord, 2> found{};
    int count = 0;
    for (int index = 0; index < kCellCount; ++index) {
        if (board.atIndex(index).card == wanted) {
            // Checked before the write, so a third match cannot index past the two-element array.
            if (count == 2) throw std::logic_error("a card shows on more than two cells");
            found[static_cast<std::size_t>(count++)] = coordOfIndex(index);
        }
    }
    if (count != 2)
        throw std::invalid_argument("a plain card shows on two cells of the classic board");
    return found;
}

HandCard card(std::string_view name, int cardId) {
    return makeHandCard(parseCardName(name), cardId);
}

HandCard cheated(std::string_view name, int cardId) {
    HandCard c = card(name, cardId);
    // Only the flags go through the conversion; the card keeps the name and id it was made with.
    convertToOneEyedJack(c.flags);
    return c;
}

ScriptedRandom::ScriptedRandom(std::vector<std::uint32_t> values)
    : state_(std::make_shared<State>()) {
    state_->values = std::move(values);
}

RandomSource ScriptedRandom::source() {
    // The lambda holds its own share of the state, so the source outlives the ScriptedRandom and
    // its draws still show in calls().
    return [state = state_]() -> std::uint32_t {
        // Counted before the empty check, so draws from an empty script count too. The values {5,
        // 7} give 5, 7, 7, 7.
        const std::size_t i = static_cast<std::size_t>(state->calls++);
        if (state->values.empty()) return 0;
        return i < state->values.size() ? state->values[i] : state->values.back();
    };
}

RandomSource seededSource(std::uint32_t seed) {
    return
        [engine = std::make_shared<std::mt19937>(seed)]() -> std::uint32_t { return (*engine)(); };
}

}  // namespace quintara::rules::testing
