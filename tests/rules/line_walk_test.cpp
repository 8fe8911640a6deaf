/*
 * Checks how a sequence is found from the cell of a new chip, both by the walk along one direction
 * and by the check that also marks the cells and counts the sequence for the chip's colour. Boards
 * come from ten rows of text or from chips placed on an empty board, and the start chip is on the
 * board before each call. Found cells are compared as card ids, sorted where just the set of cells
 * matters and in walk order where the order is tested. The walk reads the board, while the check
 * changes both the board and the counts passed to it.
 */
#include "core/rules/line_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/rules/sequences.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::boardFromRows;
using testing::Rows;

// clang-format off
// A Green line across an earlier vertical sequence.
constexpr testing::Rows kCrossingReusesOne{
    "*........*",
    "....A.....",
    "....A.....",
    "..11A11...",
    "....A.....",
    "....A.....",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// A Green line across two earlier vertical sequences.
constexpr testing::Rows kCrossingNeedsTwo{
    "*........*",
    "...A.A....",
    "...A.A....",
    "..1A1A1...",
    "...A.A....",
    "...A.A....",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// Four Green chips after a sequence in the same row.
constexpr testing::Rows kContinuesASequence{
    "*........*",
    "..........",
    "..........",
    "..........",
    "..........",
    "AAAAA1111.",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// Sequence cells on both sides of the chip at (4, 3).
constexpr testing::Rows kTwoSequenceCellsBesideTheChip{
    "*........*",
    "...A.A....",
    "...A.A....",
    "111A1A....",
    "...A.A....",
    "...A.A....",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// Five chips in a row, but the 2 at (4, 2) splits them. From (3, 2) the walk can use (2, 2) and is
// then stopped by the other colour on one side and an empty cell on the other.
constexpr testing::Rows kOtherColourBreaks{
    "*........*",
    "..........",
    "..11211...",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// The chips (7, 6), (8, 7) and (9, 8) end at the right edge and (6, 5) is empty, so the line has
// three cells. The walk must stop at column 9 and not read beyond the row.
constexpr testing::Rows kEdgeClosesASide{
    "*........*",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    ".......3..",
    "........3.",
    ".........3",
    "*........*",
};
// The walk starts at (6, 6), the middle of rows 4 to 8, so it has to collect two cells on each
// side.
constexpr testing::Rows kVerticalFive{
    "*........*",
    "..........",
    "..........",
    "..........",
    "......2...",
    "......2...",
    "......2...",
    "......2...",
    "......2...",
    "*........*",
};
// The walk starts at the upper right end, (5, 2), so the other four cells all lie on one side: x
// falls by one as y grows by one, down to (1, 6).
constexpr testing::Rows kAntiDiagonalFive{
    "*........*",
    "..........",
    ".....3....",
    "....3.....",
    "...3......",
    "..3.......",
    ".3........",
    "..........",
    "..........",
    "*........*",
};
// The corner (0, 0) belongs to an earlier sequence.
constexpr testing::Rows kCornerInSequence{
    "@2222....*",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// From (4, 0) the walk passes (3, 0), reuses (2, 0) and passes (1, 0). The corner would be a
// second reused cell, so the line stays at four, one short of a sequence.
constexpr testing::Rows kCornerAndOneMoreInSequence{
    "@2B22....*",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// clang-format on

std::vector<int> sortedIds(const LineIds& line) {
    std::vector<int> ids;
    // Widened to int so that both overloads return the same type and their results can be compared
    // directly.
    for (std::uint8_t id : line.view()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Builds the expected side from coordinates, which keeps the cases readable and independent of how
// card ids are numbered.
std::vector<int> sortedIds(std::initializer_list<Coord> cells) {
    std::vector<int> ids;
    for (Coord c : cells) ids.push_back(cardIdOf(c.x, c.y));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// --- A line of six, in every direction, completed at each of its cells. ---

struct SixCase {
    Direction direction;
    Coord first;  // the line runs first + k * forwardStep, k = 0..5
    // The index k of the cell treated as the new chip, from 0 to 5. It picks where the check
    // starts; the chips themselves are laid in order of k.
    int completedAt;
    int windowStart;  // the five nearest the new chip are k = windowStart..windowStart + 4
};

void PrintTo(const SixCase& c, std::ostream* os) {
    *os << directionName(c.direction) << " completed at " << c.completedAt;
}

class LineOfSixTest : public ::testing::TestWithParam<SixCase> {};

// A sequence takes five cells, so one of the six must stay free. Which one depends on where the
// line was completed, and the test checks this both in the returned cells and in the marks on the
// board.
TEST_P(LineOfSixTest, YieldsTheFiveCellsNearestTheNewChip) {
    const SixCase& c = GetParam();
    const Coord step = forwardStep(c.direction);
    BoardState board = boardFromRows(testing::kEmptyRows);
    auto cellAt = [&](int k) { return Coord{c.first.x + k * step.x, c.first.y + k * step.y}; };
    // All six chips are down before the single check, so no five of them are already marked as a
    // sequence when it starts.
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(board.placeChip(cellAt(k).x, cellAt(k).y, 2));

    const Coord start = cellAt(c.completedAt);
    SequenceCounts counts;
    const SequenceCheck check = checkSequencesAt(board, start.x, start.y, 2, counts);
    // Must hold before found[0] is read. Its message draws the board as the check left it.
    ASSERT_EQ(check.foundCount, 1) << testing::drawBoard(board);
    EXPECT_EQ(check.found[0].direction, c.direction);
    EXPECT_EQ(counts[2], 1);

    std::vector<int> expected;
    for (int k = c.windowStart; k < c.windowStart + 5; ++k)
        expected.push_back(cardIdOf(cellAt(k).x, cellAt(k).y));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedIds(check.found[0].cells), expected);
    // The walk lists the new chip's own cell first, which the sorted comparison above cannot show.
    EXPECT_EQ(check.found[0].cells.ids[0], cardIdOf(start.x, start.y));
    for (int k = 0; k < 6; ++k) {
        // Completed at k = 4, the window starts at 1, so k = 1 to 5 are marked and k = 0 stays
        // free for a later line. Completed at k = 2, it starts at 0 and k = 5 stays free.
        const bool inWindow = k >= c.windowStart && k < c.windowStart + 5;
        EXPECT_EQ(board.at(cellAt(k).x, cellAt(k).y).inSequence, inWindow) << "k = " << k;
    }
}

std::vector<SixCase> sixCases() {
    // Where the five nearest cells start, by the cell k that completes the line: from an
    // end, the five from that end; from k = 2 or 3, two on each side of the new chip.
    constexpr int kWindowStart[6] = {0, 0, 0, 1, 1, 1};
    // The first cells leave room for six steps on the board: the horizontal line runs from (2, 4)
    // to (7, 4), the vertical one from (6, 1) to (6, 6). None of the lines touches a corner, which
    // would count as a further cell of the same colour.
    const std::pair<Direction, Coord> lines[] = {
        {Direction::Horizontal, {2, 4}},
        {Direction::Vertical, {6, 1}},
        {Direction::DiagonalTopRightBottomLeft, {8, 2}},
        {Direction::DiagonalTopLeftBottomRight, {1, 3}},
    };
    std::vector<SixCase> cases;
    for (const auto& [direction, first] : lines) {
        // Four directions with six completing cells each give 24 cases.
        for (int k = 0; k < 6; ++k) cases.push_back({direction, first, k, kWindowStart[k]});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllDirections, LineOfSixTest, ::testing::ValuesIn(sixCases()));

TEST(LineWalk, TakesTheForwardSideFirstAtEqualDistance) {
    BoardState board = boardFromRows(testing::kEmptyRows);
    // The row holds six chips, one more than a sequence takes, so the walk also has to stop by
    // itself at five.
    for (int x = 1; x <= 6; ++x) board.placeChip(x, 4, 1);
    const LineIds line = walkLine(board, 3, 4, Direction::Horizontal, 1);
    std::vector<int> order;
    for (std::uint8_t id : line.view()) order.push_back(id);
    // Compared unsorted because the order is what is tested: x = 3 first, then 4 and 2 at distance
    // one, then 5 and 1 at distance two. (6, 4) lies at distance three and is not reached.
    EXPECT_EQ(order, (std::vector<int>{cardIdOf(3, 4), cardIdOf(4, 4), cardIdOf(2, 4),
                                       cardIdOf(5, 4), cardIdOf(1, 4)}));
}

// --- Fixture boards: crossings, reuse of sequence cells, colours, corners. ---

struct WalkCase {
    const char* what;
    Rows rows;
    Coord start;
    Direction direction;
    // The colour the walk looks for; in each case below it is also the colour of the chip at
    // start.
    int chip;
    std::vector<int> expected;  // the sorted ids of the sequence, empty when there is none
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.what;
}

class LineWalkFixtureTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(LineWalkFixtureTest, FindsTheSequenceOrNone) {
    const WalkCase& c = GetParam();
    const BoardState board = boardFromRows(c.rows);
    const LineIds line = walkLine(board, c.start.x, c.start.y, c.direction, c.chip);
    // Holds for both outcomes: a failed walk may return a partial line, but never more cells than
    // a sequence has.
    EXPECT_LE(line.count, kSequenceLength);
    // Asks isSequence() and not whether the line is empty, since a walk that falls short may still
    // have collected some cells.
    if (c.expected.empty()) {
        EXPECT_FALSE(line.isSequence()) << testing::drawBoard(board);
    } else {
        ASSERT_TRUE(line.isSequence()) << testing::drawBoard(board);
        EXPECT_EQ(sortedIds(line), c.expected);
    }
}

// The expected results follow from one rule: a new sequence may reuse at most one cell of earlier
// ones. In the first case (4, 3) is the single reused cell among x = 2 to 6. In the second, the
// neighbours (5, 3) and (3, 3) are both sequence cells, so the second one ends the walk. In the
// third, (9, 5) is empty, so the walk runs back over 7, 6 and 5 and reuses (4, 5) as its fifth
// cell.
INSTANTIATE_TEST_SUITE_P(
    Boards, LineWalkFixtureTest,
    ::testing::Values(WalkCase{"crossing reuses one cell",
                               kCrossingReusesOne,
                               {2, 3},
                               Direction::Horizontal,
                               1,
                               sortedIds({{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}})},
                      WalkCase{"line that would need two sequence cells",
                               kCrossingNeedsTwo,
                               {4, 3},
                               Direction::Horizontal,
                               1,
                               {}},
                      WalkCase{"continuing an earlier sequence in one line",
                               kContinuesASequence,
                               {8, 5},
                               Direction::Horizontal,
                               1,
                               sortedIds({{4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}})},
                      // The nearest cells decide: (0..4, 3) would reuse one cell, but the walk
                      // meets the two sequence cells beside the new chip first and stops.
                      WalkCase{"two sequence cells next to the new chip",
                               kTwoSequenceCellsBesideTheChip,
                               {4, 3},
                               Direction::Horizontal,
                               1,
                               {}},
                      WalkCase{"another colour breaks the line",
                               kOtherColourBreaks,
                               {3, 2},
                               Direction::Horizontal,
                               1,
                               {}},
                      WalkCase{"the board edge closes a side",
                               kEdgeClosesASide,
                               {7, 6},
                               Direction::DiagonalTopLeftBottomRight,
                               3,
                               {}},
                      WalkCase{"vertical line of five",
                               kVerticalFive,
                               {6, 6},
                               Direction::Vertical,
                               2,
                               sortedIds({{6, 4}, {6, 5}, {6, 6}, {6, 7}, {6, 8}})},
                      WalkCase{"anti-diagonal line of five",
                               kAntiDiagonalFive,
                               {5, 2},
                               Direction::DiagonalTopRightBottomLeft,
                               3,
                               sortedIds({{5, 2}, {4, 3}, {3, 4}, {2, 5}, {1, 6}})},
                      WalkCase{"a corner that is in a sequence is the one reused cell",
                               kCornerInSequence,
                               {4, 0},
                               Direction::Horizontal,
                               2,
                               sortedIds({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}})},
                      WalkCase{"a corner in a sequence and one more sequence cell",
                               kCornerAndOneMoreInSequence,
                               {4, 0},
                               Direction::Horizontal,
                               2,
                               {}}),
    testing::NameByWhat());

// --- The corner counts for every colour. ---

class CornerTest : public ::testing::TestWithParam<int> {};

// Neither line has five chips of its own, so each depends on its corner to reach five cells.
TEST_P(CornerTest, FourChipsAndACornerMakeASequence) {
    const int chip = GetParam();
    BoardState board = boardFromRows(testing::kEmptyRows);
    for (int x = 1; x <= 4; ++x) board.placeChip(x, 0, chip);  // along the top edge to (0, 0)
    for (int y = 5; y <= 8; ++y) board.placeChip(9, y, chip);  // down the right edge to (9, 9)

    // Starts at zero and is shared by both checks, so the final count of 2 shows that the second
    // check adds to the first.
    SequenceCounts counts;
    const SequenceCheck top = checkSequencesAt(board, 4, 0, chip, counts);
    ASSERT_EQ(top.foundCount, 1);
    EXPECT_EQ(sortedIds(top.found[0].cells), sortedIds({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_TRUE(board.at(0, 0).inSequence);
    // All four corners show the checked colour, even (9, 0) and (0, 9), which neither line
    // reaches. The owner of a corner therefore says nothing about a line through it; inSequence
    // does.
    for (Coord corner : kCorners) EXPECT_EQ(board.at(corner.x, corner.y).chipOwner, chip);

    // This line ends in (9, 9), a corner the first sequence did not use, so it needs no reused
    // cell. (9, 4) is empty, so the walk from (9, 5) finds its cells downwards.
    const SequenceCheck right = checkSequencesAt(board, 9, 5, chip, counts);
    ASSERT_EQ(right.foundCount, 1);
    EXPECT_EQ(right.found[0].direction, Direction::Vertical);
    EXPECT_EQ(sortedIds(right.found[0].cells), sortedIds({{9, 5}, {9, 6}, {9, 7}, {9, 8}, {9, 9}}));
    EXPECT_EQ(counts[chip], 2);
}

INSTANTIATE_TEST_SUITE_P(EveryColour, CornerTest, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace quintara::rules
