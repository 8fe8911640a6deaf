/*
 * Checks what checkSequencesAt finds, marks and counts on boards drawn as text, and how the winner
 * rules read the counts. The call changes both the board and the counts it is given, so the tests
 * prepare the two, then inspect them along with the returned check. A table of cases runs winnerOf
 * and endOfDeckWinner on the same counts to show where they part.
 */
#include "core/rules/sequences.h"

#include <gtest/gtest.h>

#include <ostream>

#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::boardFromRows;

// clang-format off
// Horizontal and vertical lines through (5, 5).
constexpr testing::Rows kCross{
    "*........*",
    "..........",
    "..........",
    ".....1....",
    ".....1....",
    "...11111..",
    ".....1....",
    ".....1....",
    "..........",
    "*........*",
};
// All four lines through (4, 4).
constexpr testing::Rows kStar{
    "*........*",
    "..........",
    "..2.2.2...",
    "...222....",
    "..22222...",
    "...222....",
    "..2.2.2...",
    "..........",
    "..........",
    "*........*",
};
// Two Blue sequences, and four Blue chips waiting for (4, 5).
constexpr testing::Rows kTwoDoneOneToGo{
    "*........*",
    "BBBBB.....",
    "..........",
    "BBBBB.....",
    "..........",
    "2222......",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// A Green line with its gap at (4, 4).
constexpr testing::Rows kGapAtFourFour{
    "*........*",
    "..........",
    "..........",
    "..........",
    "1111.1....",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// A complete line drawn in digits, so not yet marked: a check with Green's chip would have
// something to find here, which gives the refusal of other chips its meaning.
constexpr testing::Rows kGreenFive{
    "*........*",
    "..........",
    "..........",
    "..........",
    "11111.....",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// clang-format on

SequenceCounts countsOf(int green, int blue, int red) {
    SequenceCounts counts;
    // Index 0 stands for no chip, so each colour's count sits at its own chip number.
    counts.byChip = {0, green, blue, red};
    return counts;
}

TEST(SequenceCheck, OneChipCompletingTwoLinesCountsTwo) {
    BoardState board = boardFromRows(kCross);
    SequenceCounts counts;
    const SequenceCheck check = checkSequencesAt(board, 5, 5, 1, counts);
    // Must stop the test on a mismatch, since the next lines read found[0] and found[1].
    ASSERT_EQ(check.foundCount, 2);
    EXPECT_EQ(check.found[0].direction, Direction::Horizontal);
    EXPECT_EQ(check.found[1].direction, Direction::Vertical);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(check.winner, 0);
    int marked = 0;
    // The flag adds as 0 or 1; two lines of five that cross at (5, 5) mark 5 + 5 - 1 = 9 cells.
    for (const Cell& cell : board.cells()) marked += cell.inSequence;
    EXPECT_EQ(marked, 9);  // the shared cell once
}

TEST(SequenceCheck, OneChipCanCompleteAllFourDirections) {
    BoardState board = boardFromRows(kStar);
    SequenceCounts counts;
    const SequenceCheck check = checkSequencesAt(board, 4, 4, 2, counts);
    // Each of the four lines runs five cells with (4, 4) in the middle, so one call takes the
    // count from 0 to 4, past the three needed to win.
    EXPECT_EQ(check.foundCount, 4);
    EXPECT_EQ(counts[2], 4);
    EXPECT_EQ(check.winner, 2);
}

TEST(SequenceCheck, ThirdSequenceWins) {
    BoardState board = boardFromRows(kTwoDoneOneToGo);
    // The two sequences drawn on the board are entered here by hand; the call adds to this count
    // and brings it to 3.
    SequenceCounts counts = countsOf(0, 2, 0);
    // The chip has to be on the board before the check, because an empty cell finds nothing. It
    // extends columns 0 to 3 of row 5 to five.
    board.placeChip(4, 5, 2);
    const SequenceCheck check = checkSequencesAt(board, 4, 5, 2, counts);
    EXPECT_EQ(check.foundCount, 1);
    EXPECT_EQ(check.winner, 2);
    EXPECT_EQ(winnerOf(counts), 2);
}

TEST(SequenceCheck, EmptyCellWalksNothingButMarksCornersAndReportsTheWinner) {
    BoardState board = boardFromRows(kGapAtFourFour);
    SequenceCounts counts = countsOf(3, 0, 0);
    const SequenceCheck check = checkSequencesAt(board, 4, 4, 1, counts);
    EXPECT_EQ(check.foundCount, 0);
    EXPECT_EQ(counts[1], 3);
    // The winner comes from the counts passed in, so it is reported although this call found no
    // sequence.
    EXPECT_EQ(check.winner, 1);
    // The corners take the chip being checked even when no line was completed.
    for (Coord corner : kCorners) EXPECT_EQ(board.at(corner.x, corner.y).chipOwner, 1);
}

TEST(SequenceCheck, ChipOutsideTheColoursChangesNothing) {
    BoardState board = boardFromRows(kGreenFive);
    const BoardState before = board;
    SequenceCounts counts;
    for (int chip : {0, 4, -9}) {
        EXPECT_EQ(checkSequencesAt(board, 2, 4, chip, counts).foundCount, 0);
    }
    EXPECT_EQ(counts, SequenceCounts{});
    // The drawing shows owners and sequence marks, corners included, so a corner that changed
    // hands would show too.
    EXPECT_EQ(testing::drawBoard(board), testing::drawBoard(before));
}

struct CountsCase {
    SequenceCounts counts;
    int winner;           // third sequence
    int endOfDeckWinner;  // when the pile is empty; 0 a draw
};

void PrintTo(const CountsCase& c, std::ostream* os) {
    *os << "counts " << c.counts[1] << " " << c.counts[2] << " " << c.counts[3];
}

class WinnerRuleTest : public ::testing::TestWithParam<CountsCase> {};

TEST_P(WinnerRuleTest, DecidesTheWinner) {
    EXPECT_EQ(winnerOf(GetParam().counts), GetParam().winner);
    EXPECT_EQ(endOfDeckWinner(GetParam().counts), GetParam().endOfDeckWinner);
}

// A lead counts only when the pile is empty: 2, 1, 0 has no winner yet but ends as 1, while 2, 2,
// 1 ends in a draw. With 3, 4, 0 the rules disagree: winnerOf gives chip 1, endOfDeckWinner gives
// chip 2 for its higher count.
INSTANTIATE_TEST_SUITE_P(
    Counts, WinnerRuleTest,
    ::testing::Values(CountsCase{countsOf(0, 0, 0), 0, 0}, CountsCase{countsOf(2, 2, 0), 0, 0},
                      CountsCase{countsOf(2, 2, 1), 0, 0}, CountsCase{countsOf(2, 1, 0), 0, 1},
                      CountsCase{countsOf(0, 1, 0), 0, 2}, CountsCase{countsOf(1, 1, 2), 0, 3},
                      CountsCase{countsOf(3, 0, 0), 1, 1}, CountsCase{countsOf(0, 0, 3), 3, 3},
                      CountsCase{countsOf(3, 4, 0), 1, 2}));

}  // namespace
}  // namespace quintara::rules
