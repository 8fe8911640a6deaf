/*
 * Checks which cells a card may be played on and what the play does there. The single-cell rule,
 * playActionFor, and the whole-board set, legalTargets, are held against each other, so both must
 * agree on jacks, cheated cards, corners and chips in sequences. Further tests follow a card as
 * its cells fill up, apply plays to a board, and compare targets computed from the board's masks
 * with targets found by scanning its cells. The masks hold only while changes go through the
 * board's own methods, or after refreshMasks.
 */
#include "core/rules/play_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/rules/classic_layout.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::boardFromRows;
using testing::card;
using testing::cheated;

// Column x = 0 holds, from (0, 1) down: a Green chip, a Blue chip, a Blue chip inside a sequence
// and a Red chip; the corner (0, 0) carries a Blue chip as after a check for Blue.
// clang-format off
constexpr testing::Rows kRows{
    "2........*",
    "1.........",
    "2.........",
    "B.........",
    "3.........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// clang-format on

struct PlayCase {
    // Serves twice: as the text printed on failure and, through NameByWhat, as the source of the
    // test's name.
    const char* what;
    HandCard card;
    Coord cell;
    // The chip colour of the side playing: 1 is Green, 2 Blue and 3 Red. It decides whose chips a
    // one-eyed jack may take.
    int mover;
    PlayAction expected;
};

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.what;
}

class PlayRuleTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayRuleTest, CellTakesTheCardOrNot) {
    const PlayCase& c = GetParam();
    const BoardState board = boardFromRows(kRows);
    EXPECT_EQ(playActionFor(board, c.card, c.cell.x, c.cell.y, c.mover), c.expected)
        << testing::drawBoard(board);
    // A cell off the board has no bit in the target set, so (10, 0) is checked through
    // playActionFor alone.
    if (onBoard(c.cell.x, c.cell.y)) {
        const std::size_t index = static_cast<std::size_t>(cellIndex(c.cell.x, c.cell.y));
        // The set only says whether the cell is a target, not which action applies, so anything
        // but None must appear as a set bit.
        EXPECT_EQ(legalTargets(board, c.card, c.mover).test(index), c.expected != PlayAction::None);
    }
}

// The classic board: (0, 1) shows "s 1", (0, 2) "s 2", (0, 3) "s 3", (0, 4) "s 4", (1, 0) "s 9".
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayRuleTest,
    ::testing::Values(
        PlayCase{"plain card on its free cell", card("s 9"), {1, 0}, 1, PlayAction::PlaceChip},
        PlayCase{"suit letter case is ignored", card("S 9"), {1, 0}, 1, PlayAction::PlaceChip},
        PlayCase{"plain card on its cell with a chip", card("s 1"), {0, 1}, 1, PlayAction::None},
        PlayCase{"plain card on another picture", card("s 8"), {1, 0}, 1, PlayAction::None},
        PlayCase{"two-eyed jack on a free cell", card("d 11"), {1, 0}, 1, PlayAction::PlaceChip},
        PlayCase{"two-eyed jack on an occupied cell", card("c 11"), {0, 2}, 1, PlayAction::None},
        PlayCase{"two-eyed jack on a free corner", card("c 11"), {9, 9}, 1, PlayAction::None},
        PlayCase{
            "one-eyed jack on another colour", card("h 11"), {0, 2}, 1, PlayAction::RemoveChip},
        PlayCase{"one-eyed jack on the mover's chip", card("s 11"), {0, 1}, 1, PlayAction::None},
        PlayCase{
            "one-eyed jack on a chip in a sequence", card("s 11"), {0, 3}, 1, PlayAction::None},
        PlayCase{"one-eyed jack on a corner", card("h 11"), {0, 0}, 1, PlayAction::None},
        PlayCase{"one-eyed jack on an empty cell", card("h 11"), {1, 0}, 1, PlayAction::None},
        PlayCase{
            "one-eyed jack of Red removes Green", card("h 11"), {0, 1}, 3, PlayAction::RemoveChip},
        PlayCase{"one-eyed jack of Red keeps Red", card("h 11"), {0, 4}, 3, PlayAction::None},
        PlayCase{"cheated card no longer plays its picture",
                 cheated("s 9"),
                 {1, 0},
                 1,
                 PlayAction::None},
        PlayCase{"cheated card removes another colour",
                 cheated("s 9"),
                 {0, 4},
                 1,
                 PlayAction::RemoveChip},
        PlayCase{"cheated two-eyed jack places on a free cell",
                 cheated("c 11"),
                 {1, 0},
                 1,
                 PlayAction::PlaceChip},
        PlayCase{"cheated two-eyed jack removes another colour",
                 cheated("c 11"),
                 {0, 2},
                 1,
                 PlayAction::RemoveChip},
        PlayCase{"off the board", card("c 11"), {10, 0}, 1, PlayAction::None}),
    testing::NameByWhat());

TEST(PlayRules, PlainCardTargetsExactlyItsFreeCells) {
    BoardState board = boardFromRows(testing::kEmptyRows);
    const HandCard plain = card("h 7");
    // The expected set is built from the pictures on the board, independently of the rule under
    // test.
    const auto cells = testing::cellsShowing(board, "h 7");
    CellSet expected;
    for (Coord c : cells) expected.set(static_cast<std::size_t>(cellIndex(c.x, c.y)));
    EXPECT_EQ(legalTargets(board, plain, 1), expected);

    board.placeChip(cells[0].x, cells[0].y, 2);
    // A chip of either colour blocks a plain card. The other cell is still free, so the card stays
    // playable.
    expected.reset(static_cast<std::size_t>(cellIndex(cells[0].x, cells[0].y)));
    EXPECT_EQ(legalTargets(board, plain, 1), expected);
    EXPECT_TRUE(isPlayable(board, plain, 1));

    // Both cells taken: the card cannot be played and stays in the hand.
    board.placeChip(cells[1].x, cells[1].y, 1);
    EXPECT_TRUE(legalTargets(board, plain, 1).none());
    EXPECT_FALSE(isPlayable(board, plain, 1));
}

TEST(PlayRules, TwoEyedJackTargetsEveryFreeCellButTheCorners) {
    const BoardState board = boardFromRows(kRows);
    int freePlainCells = 0;
    // Each comparison adds 0 or 1. On this board that makes 100 cells less 4 corners and 4 chips,
    // or 92. The chip on corner (0, 0) must not be subtracted a second time.
    for (const Cell& cell : board.cells()) freePlainCells += !cell.hasChip() && !cell.isCorner();
    EXPECT_EQ(legalTargets(board, card("c 11"), 1).count(),
              static_cast<std::size_t>(freePlainCells));
}

TEST(PlayRules, ApplyPlacesAndRemoves) {
    BoardState board = boardFromRows(kRows);
    // Red places on a free cell, then Green removes the loose Blue chip at (0, 2).
    EXPECT_TRUE(applyPlay(board, PlayAction::PlaceChip, 1, 0, 3));
    EXPECT_EQ(board.at(1, 0).chipOwner, 3);
    EXPECT_TRUE(applyPlay(board, PlayAction::RemoveChip, 0, 2, 1));
    EXPECT_FALSE(board.at(0, 2).hasChip());
    // None is reported as a failed play, and the chip on the named cell must survive it.
    EXPECT_FALSE(applyPlay(board, PlayAction::None, 0, 1, 1));
    EXPECT_EQ(board.at(0, 1).chipOwner, 1);
}

// The masks the mutators keep give the targets a scan of the cells gives, for every kind of
// card, after every kind of change; a cell written directly sets the masks aside until they
// are refreshed.
TEST(PlayRules, MaskedTargetsMatchTheScanOfTheCells) {
    // The fixed start value makes each run repeat the same changes. It must not be zero, because
    // the shifts and xors below would then return zero forever.
    std::uint32_t seed = 2463534242u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    // The mix covers plain cards, an upper-case suit, both kinds of jack, a cheated jack, and
    // names such as "j 1" or "h 20" that no normal card has. Both ways of finding targets must
    // agree on the odd names too.
    const HandCard cards[] = {card("h 3"),  card("D 9"),  card("s 13"), card("c 1"),
                              card("c 11"), card("h 11"), card("s 11"), cheated("d 11"),
                              card("j 1"),  card("x 4"),  card("h 20"), card("c 12")};
    // A copy whose masks are set aside: legalTargets scans its cells.
    auto scanned = [](BoardState b) {
        (void)b.atIndex(0);
        EXPECT_EQ(b.masks(), nullptr);
        return b;
    };
    for (int round = 0; round < 200; ++round) {
        // Each round starts from a fresh board, so the 80 changes build on one another but not on
        // earlier rounds.
        BoardState board = *BoardState::fromNames(classicBoardCards());
        ASSERT_NE(board.masks(), nullptr);
        for (int step = 0; step < 80; ++step) {
            // The declarators are evaluated in order, so x always takes the earlier number and the
            // sequence does not depend on the compiler.
            const int x = static_cast<int>(next() % 10), y = static_cast<int>(next() % 10);
            // Removing, marking a cell and marking the corners each get one chance in eight, and
            // the other five place a chip, so the board fills up. Steps may hit a corner, an empty
            // cell or an occupied one, and the masks have to follow in those cases as well.
            switch (next() % 8) {
                case 0:
                    board.removeChip(x, y);
                    break;
                case 1:
                    board.markInSequence(x, y);
                    break;
                case 2:
                    board.markCorners(1 + static_cast<int>(next() % 3));
                    break;
                default:
                    board.placeChip(x, y, 1 + static_cast<int>(next() % 3));
            }
        }
        // Without masks legalTargets would scan here too, and the comparison below would only
        // check the scan against itself.
        ASSERT_NE(board.masks(), nullptr);
        const BoardState reference = scanned(board);
        for (const HandCard& c : cards)
            for (int mover = 0; mover <= 4; ++mover) {
                // Movers 0 and 4 lie outside the three chip colours, and the two methods must
                // still give the same answer for them.
                EXPECT_EQ(legalTargets(board, c, mover), legalTargets(reference, c, mover))
                    << round << " " << c.name.suit << c.name.number << " mover " << mover;
                EXPECT_EQ(isPlayable(board, c, mover), isPlayable(reference, c, mover));
            }
    }
    // Written behind the masks, then refreshed.
    BoardState board = *BoardState::fromNames(classicBoardCards());
    // Writing through the reference changes the cell without telling the masks, so the board sets
    // them aside instead of answering from old ones.
    board.at(2, 3).chipOwner = 2;
    EXPECT_EQ(board.masks(), nullptr);
    // The scan takes over and already sees the new chip, so the two-eyed jack finds the cell
    // occupied.
    EXPECT_FALSE(
        legalTargets(board, card("c 11"), 1).test(static_cast<std::size_t>(cellIndex(2, 3))));
    // Rebuilding from the cells brings the directly written chip into the masks. A one-eyed jack
    // of Green may now remove that Blue chip, while the two-eyed jack still cannot place there.
    board.refreshMasks();
    ASSERT_NE(board.masks(), nullptr);
    EXPECT_TRUE(
        legalTargets(board, card("h 11"), 1).test(static_cast<std::size_t>(cellIndex(2, 3))));
    EXPECT_FALSE(
        legalTargets(board, card("c 11"), 1).test(static_cast<std::size_t>(cellIndex(2, 3))));
}

}  // namespace
}  // namespace quintara::rules
