/*
 * Pins down how a board cell translates to a list entry, a card id and a node tag, and how a board
 * holds its cards and chips. The parameterized cases fix exact numbers at both ends of the board
 * and where the first coordinate steps up, then a sweep over the cells shows that the id mapping
 * reverses. Boards built with fromNames come back as optionals, so a test asserts on the result
 * before it reads a cell.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/rules/board_coords.h"
#include "core/rules/board_state.h"
#include "core/rules/classic_layout.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

struct CoordCase {
    int entry;  // position in "BoardCards"
    Coord cell;
    int cardId;
    int nodeTag;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CoordCase.
void PrintTo(const CoordCase& c, std::ostream* os) {
    *os << "entry " << c.entry;
}

class BoardCoordsTest : public ::testing::TestWithParam<CoordCase> {};

TEST_P(BoardCoordsTest, EntryBecomesCellWithIdAndTag) {
    const CoordCase& c = GetParam();
    std::vector<std::string> names;
    // Numbering each name by its index lets the parsed card number reveal which entry landed in
    // the cell.
    for (int k = 0; k < kCellCount; ++k) names.push_back("h " + std::to_string(k));
    const auto board = BoardState::fromNames(names);
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(board->at(c.cell.x, c.cell.y).card.number, c.entry);
    EXPECT_EQ(cardIdOf(c.cell.x, c.cell.y), c.cardId);
    EXPECT_EQ(boardNodeTag(c.cell.x, c.cell.y), c.nodeTag);
    EXPECT_EQ(coordOfCardId(c.cardId), c.cell);
}

// The second coordinate runs fastest: the entry is 10 * x + y, the id is one more and the tag 600
// more, so (1, 0) gives 10, 11 and 610.
INSTANTIATE_TEST_SUITE_P(Cells, BoardCoordsTest,
                         ::testing::Values(CoordCase{0, {0, 0}, 1, 600},
                                           CoordCase{9, {0, 9}, 10, 609},
                                           CoordCase{10, {1, 0}, 11, 610},
                                           CoordCase{99, {9, 9}, 100, 699}));

TEST(BoardCoords, IdsAreABijectionOverTheBoard) {
    std::set<int> ids;
    for (int x = 0; x < kBoardSide; ++x) {
        for (int y = 0; y < kBoardSide; ++y) {
            const int id = cardIdOf(x, y);
            EXPECT_TRUE(isBoardCardId(id));
            EXPECT_EQ(coordOfCardId(id), (Coord{x, y}));
            // The set drops duplicates, so a final size of kCellCount means no two cells share an
            // id.
            ids.insert(id);
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCellCount));
    EXPECT_FALSE(isBoardCardId(0));
    EXPECT_FALSE(isBoardCardId(101));
}

TEST(BoardCoords, CornersAreTheFourCornerPositions) {
    int corners = 0;
    for (int x = 0; x < kBoardSide; ++x) {
        for (int y = 0; y < kBoardSide; ++y) corners += isCornerPosition(x, y);
    }
    EXPECT_EQ(corners, 4);
    for (Coord c : kCorners) EXPECT_TRUE(isCornerPosition(c.x, c.y));
}

TEST(BoardState, NeedsOneHundredNames) {
    // Every name is well formed, so only the count, one short of a full board, can cause the
    // refusal.
    const std::vector<std::string> short_(99, "h 5");
    EXPECT_FALSE(BoardState::fromNames(short_).has_value());
    EXPECT_TRUE(BoardState::fromNames(classicBoardCards()).has_value());
}

TEST(BoardState, ClassicLayoutHasCornersAndEveryPlainCardTwice) {
    const auto board = BoardState::fromNames(classicBoardCards());
    ASSERT_TRUE(board.has_value());
    for (int index = 0; index < kCellCount; ++index) {
        const Coord c = coordOfIndex(index);
        EXPECT_EQ(board->atIndex(index).isCorner(), isCornerPosition(c.x, c.y)) << index;
    }
    for (std::string_view name : classicDrawPile()) {
        const CardName card = parseCardName(name);
        if (card.number == kJackNumber) continue;
        EXPECT_NO_THROW(testing::cellsShowing(*board, name)) << name;
    }
}

TEST(BoardState, ChipsAreRecordedAndRemovalKeepsTheSequenceMark) {
    BoardState board = testing::boardFromRows(testing::kEmptyRows);
    EXPECT_TRUE(board.placeChip(3, 4, 2));
    EXPECT_EQ(board.at(3, 4).chipOwner, 2);
    // The cell already holds chip 2, and x = 10 lies past the last index, 9; a refused call must
    // leave the owner unchanged.
    EXPECT_FALSE(board.placeChip(3, 4, 0));
    EXPECT_FALSE(board.placeChip(3, 4, 4));
    EXPECT_FALSE(board.placeChip(10, 4, 1));
    EXPECT_EQ(board.at(3, 4).chipOwner, 2);

    board.at(3, 4).inSequence = true;
    EXPECT_TRUE(board.removeChip(3, 4));
    EXPECT_FALSE(board.at(3, 4).hasChip());
    EXPECT_TRUE(board.at(3, 4).inSequence);
    // The chip is already gone, so a second removal reports false even though inSequence is still
    // set.
    EXPECT_FALSE(board.removeChip(3, 4));
}

}  // namespace
}  // namespace quintara::rules
