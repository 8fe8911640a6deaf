// The computer opponent's choice and the hint's choice.
#include <gtest/gtest.h>

#include "core/rules/computer_player.h"
#include "core/rules/hint.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::boardFromRows;
using testing::card;
using testing::ScriptedRandom;

// clang-format off
// Every Green chip is in a sequence; the Blue chip is the computer's own.
constexpr testing::Rows kGreenAllInSequence{
    "*........*",
    "AAAAA.....",
    "2.........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// clang-format on

// Green chips at (0, 1) and (0, 2) (the first in a sequence), a Blue chip at (0, 3), a Green
// chip at (1, 1); column 0 is otherwise free from (0, 4) down.
// clang-format off
constexpr testing::Rows kRows{
    "*........*",
    "A1........",
    "1.........",
    "2.........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// clang-format on

TEST(ComputerMove, OneEyedJacksWithNothingToRemoveMakeNoMove) {
    // The three numbers pick each card once, and each is a one-eyed jack facing only protected
    // Green chips and the computer's own Blue one. The search has to give up rather than draw on.
    const BoardState board = boardFromRows(kGreenAllInSequence);
    const std::vector<HandCard> hand{card("h 11", 201), card("s 11", 202), card("h 11", 203)};
    ScriptedRandom random({0, 1, 2});
    EXPECT_FALSE(chooseComputerMove(board, hand, kComputerChip, random.source()).has_value());
    EXPECT_EQ(random.calls(), 3);  // one attempt per card of the hand
}

TEST(ComputerMove, EmptyHandMakesNoMoveAndDrawsNoNumber) {
    const BoardState board = boardFromRows(kRows);
    ScriptedRandom random({0});
    // An empty hand must be caught before the draw, because the number is taken modulo the hand
    // size and a modulo by zero is undefined.
    EXPECT_FALSE(chooseComputerMove(board, {}, kComputerChip, random.source()).has_value());
    EXPECT_EQ(random.calls(), 0);
}

// Ids run along y first: (0, 4) is number 5 while (1, 0) is number 11, so the free cell further
// down column 0 wins.
TEST(ComputerMove, TwoEyedJackTakesTheFreeCellWithTheLowestId) {
    const BoardState board = boardFromRows(kRows);
    const std::vector<HandCard> hand{card("d 11")};
    ScriptedRandom random({0});
    const auto move = chooseComputerMove(board, hand, kComputerChip, random.source());
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->cell, (Coord{0, 4}));  // (0, 0) is a corner, (0, 1) .. (0, 3) hold chips
    EXPECT_EQ(move->action, PlayAction::PlaceChip);
}

// The scan passes the protected chip at (0, 1) and stops at (0, 2), so it never gets as far as the
// other loose Green chip at (1, 1).
TEST(ComputerMove, OneEyedJackRemovesTheFirstGreenChipOutsideSequences) {
    const BoardState board = boardFromRows(kRows);
    const std::vector<HandCard> hand{card("s 11")};
    ScriptedRandom random({0});
    const auto move = chooseComputerMove(board, hand, kComputerChip, random.source());
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->cell, (Coord{0, 2}));  // (0, 1) is in a sequence
    EXPECT_EQ(move->action, PlayAction::RemoveChip);
}

TEST(ComputerMove, PlainCardGoesToItsFirstFreeCell) {
    BoardState board = boardFromRows(testing::kEmptyRows);
    // The picture appears on two cells, listed here in the order in which the computer tries them.
    const auto cells = testing::cellsShowing(board, "d 6");
    const std::vector<HandCard> hand{card("d 6")};
    ScriptedRandom random({0});
    auto move = chooseComputerMove(board, hand, kComputerChip, random.source());
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->cell, cells[0]);

    // Taking the first cell forces the same card onto its second one. With a single card in the
    // hand, any number modulo 1 still picks index 0.
    board.placeChip(cells[0].x, cells[0].y, 1);
    move = chooseComputerMove(board, hand, kComputerChip, random.source());
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->cell, cells[1]);
}

TEST(ComputerMove, RandomPicksTheCardModuloTheHandAndMayRepeat) {
    BoardState board = boardFromRows(testing::kEmptyRows);
    const auto blocked = testing::cellsShowing(board, "h 4");
    // Chips on both cells of the picture make card 1 unplayable, so picking it wastes an attempt.
    for (Coord c : blocked) board.placeChip(c.x, c.y, 1);
    // Card 1 cannot be played; the numbers pick 1, 1 again (4 % 3), then 0.
    const std::vector<HandCard> hand{card("c 3", 201), card("h 4", 202), card("s 5", 203)};
    // The hand of three allows three attempts. The first two both go to card 1, and 3 % 3 = 0
    // finds "c 3" on the last one.
    ScriptedRandom random({1, 4, 3});
    const auto move = chooseComputerMove(board, hand, kComputerChip, random.source());
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->handIndex, 0u);
    EXPECT_EQ(move->cell, testing::firstCellShowing(board, "c 3"));
    EXPECT_EQ(random.calls(), 3);
}

// Position 0 is a blocked card, position 1 a jack, and 2 to 6 lie past the hand, so each try
// fails. The script holds nine numbers to show that the hint stops at its own limit and not
// because the numbers ran out.
TEST(Hint, SevenTriesThenNothing) {
    BoardState board = boardFromRows(testing::kEmptyRows);
    const std::vector<HandCard> hand{card("h 4", 201), card("c 11", 202)};
    for (Coord c : testing::cellsShowing(board, "h 4")) board.placeChip(c.x, c.y, 2);
    ScriptedRandom random({0, 1, 2, 3, 4, 5, 6, 0, 0});
    EXPECT_FALSE(chooseHint(board, hand, random.source()).has_value());
    EXPECT_EQ(random.calls(), kHintTries);
}

// Unlike the computer's choice, the hint does not fold a number into the hand: 5 % 2 would have
// picked card 1 at once. Instead 5 and 6 each use up a try, and the third number finds "s 2".
TEST(Hint, PositionsPastTheHandFindNoCard) {
    const BoardState board = boardFromRows(testing::kEmptyRows);
    const std::vector<HandCard> hand{card("d 9", 201), card("s 2", 202)};
    ScriptedRandom random({5, 6, 1});
    const auto hint = chooseHint(board, hand, random.source());
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(hint->handIndex, 1u);
    EXPECT_EQ(hint->cell, testing::firstCellShowing(board, "s 2"));
    EXPECT_EQ(random.calls(), 3);
}

TEST(Hint, JacksRealOrCheatedAreNeverSuggested) {
    // On an empty board the two-eyed jack has plenty of free cells, so its refusal comes from the
    // card and not from a lack of targets.
    const BoardState board = boardFromRows(testing::kEmptyRows);
    const std::vector<HandCard> hand{card("c 11", 201), card("h 11", 202),
                                     testing::cheated("d 9", 203)};
    // Seven numbers cover the whole allowance, and each one lands on a real jack or on the cheated
    // card at position 2.
    ScriptedRandom random({0, 1, 2, 0, 1, 2, 2});
    EXPECT_FALSE(chooseHint(board, hand, random.source()).has_value());
}

TEST(Hint, SkipsTheCellWithAChip) {
    BoardState board = boardFromRows(testing::kEmptyRows);
    const auto cells = testing::cellsShowing(board, "c 7");
    // The chip belongs to the player asking for the hint, and the cell still counts as taken.
    board.placeChip(cells[0].x, cells[0].y, 1);
    const std::vector<HandCard> hand{card("c 7")};
    ScriptedRandom random({0});
    const auto hint = chooseHint(board, hand, random.source());
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(hint->cell, cells[1]);
}

}  // namespace
}  // namespace quintara::rules
