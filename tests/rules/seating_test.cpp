/*
 * Checks how turn indexes map to chips, colours, teams and seats at each table size, and how the
 * next turn wraps. The chip table is pinned first against literal values; the team and seat tests
 * then use chipForTurn and colourOfChip as their reference. Player counts 1 and 5 have no table
 * and expect empty results.
 */
#include "core/rules/seating.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace quintara::rules {
namespace {

// chips[t] and colours[t] belong to turn index t; both are empty for a player count without a
// table.
struct TableCase {
    int players;
    std::vector<int> chips;
    std::vector<std::string_view> colours;
};

// GoogleTest finds this by argument-dependent lookup and prints it in place of the raw bytes of
// the case.
void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.players << " players";
}

class ColourTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(ColourTableTest, ChipAndColourByTurnIndex) {
    const TableCase& c = GetParam();
    const std::span<const int> table = chipTable(c.players);
    // Must stop the test on a mismatch, because the loop indexes the expected lists by the table's
    // size.
    ASSERT_EQ(table.size(), c.chips.size());
    for (std::size_t t = 0; t < table.size(); ++t) {
        EXPECT_EQ(table[t], c.chips[t]);
        EXPECT_EQ(chipForTurn(c.players, static_cast<int>(t)), c.chips[t]);
        ASSERT_NE(colourOfChip(table[t]), nullptr);
        EXPECT_EQ(colourOfChip(table[t])->name, c.colours[t]);
    }
    // One past the last turn gives 0, no chip. For 1 and 5 players the loop above does not run, so
    // this is their only lookup.
    EXPECT_EQ(chipForTurn(c.players, c.players), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Players, ColourTableTest,
    ::testing::Values(TableCase{2, {1, 2}, {"Green", "Blue"}},
                      TableCase{3, {1, 2, 3}, {"Green", "Blue", "Red"}},
                      TableCase{4, {1, 2, 1, 2}, {"Green", "Blue", "Green", "Blue"}},
                      TableCase{
                          6, {1, 2, 3, 1, 2, 3}, {"Green", "Blue", "Red", "Green", "Blue", "Red"}},
                      TableCase{5, {}, {}}, TableCase{1, {}, {}}));

TEST(Seating, TeamsMoveInTurn) {
    // At four players 0 and 2 play against 1 and 3; at six 0/3, 1/4 and 2/5 are teams.
    for (int players : {4, 6}) {
        const int partner = players / 2;  // turn distance between team mates
        for (int t = 0; t < players; ++t) {
            // At six players the distance is 3, so turn 4 is compared with (4 + 3) % 6 = 1.
            EXPECT_EQ(chipForTurn(players, t), chipForTurn(players, (t + partner) % players))
                << players << "/" << t;
            EXPECT_NE(chipForTurn(players, t), chipForTurn(players, (t + 1) % players))
                << players << "/" << t;
        }
    }
}

TEST(Seating, LocalSeatComesFirstAndTheOthersFollowInTurnOrder) {
    const int players = 4;
    const int myTurn = 2;
    // Seat s holds turn (myTurn + s) % players: seat 2 gives (2 + 2) % 4 = 0.
    const int expectedTurns[] = {2, 3, 0, 1};
    for (int seat = 0; seat < players; ++seat) {
        const auto assignment = seatAssignment(players, myTurn, seat);
        ASSERT_TRUE(assignment.has_value());
        EXPECT_EQ(assignment->turnIndex, expectedTurns[seat]);
        EXPECT_EQ(assignment->playerId, expectedTurns[seat] + 1);
        EXPECT_EQ(assignment->chip, chipForTurn(players, expectedTurns[seat]));
        EXPECT_EQ(assignment->colour, colourOfChip(assignment->chip)->name);
    }
    // Refused in turn: a seat past the last, a local turn past the last, and a player count
    // without a table.
    EXPECT_FALSE(seatAssignment(players, myTurn, players).has_value());
    EXPECT_FALSE(seatAssignment(players, players, 0).has_value());
    EXPECT_FALSE(seatAssignment(5, 0, 0).has_value());
}

struct WrapCase {
    int next;
    int players;
    int expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << "next " << c.next << " of " << c.players;
}

class WrapTurnTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTurnTest, NextTurnWrapsToTheFirstParticipant) {
    EXPECT_EQ(wrapTurnIndex(GetParam().next, GetParam().players), GetParam().expected);
}

// An index outside the table goes to 0 and is not reduced modulo the player count: 9 of 4 expects
// 0, where 9 % 4 would be 1. A negative index also goes to 0.
INSTANTIATE_TEST_SUITE_P(Turns, WrapTurnTest,
                         ::testing::Values(WrapCase{1, 2, 1}, WrapCase{2, 2, 0}, WrapCase{5, 6, 5},
                                           WrapCase{6, 6, 0}, WrapCase{9, 4, 0},
                                           WrapCase{-1, 3, 0}));

TEST(Seating, ColoursHaveTheirPictures) {
    const SeatColour* green = colourNamed("Green");
    const SeatColour* blue = colourNamed("Blue");
    const SeatColour* red = colourNamed("Red");
    ASSERT_TRUE(green && blue && red);
    // Indicator numbers do not follow chip numbers: Blue is chip 2 with indicator 3, Red is chip 3
    // with indicator 2.
    EXPECT_EQ(green->indicatorPicture, "playEnviornment/indicator_1.png");
    EXPECT_EQ(blue->indicatorPicture, "playEnviornment/indicator_3.png");
    EXPECT_EQ(red->indicatorPicture, "playEnviornment/indicator_2.png");
    EXPECT_EQ(red->chipPicture, "playEnviornment/chip3.png");
    EXPECT_EQ(colourNamed("Purple"), nullptr);
    EXPECT_EQ(colourOfChip(0), nullptr);
}

TEST(Seating, TurnLabelsBySeat) {
    EXPECT_EQ(seatTurnLabel(0), kLocalTurnLabel);
    // Other seats are labelled by seat + 1, so seat 5 is P6; seats outside 0 to 5 get an empty
    // label.
    EXPECT_EQ(seatTurnLabel(5), "P6");
    EXPECT_TRUE(seatTurnLabel(6).empty());
    EXPECT_TRUE(seatTurnLabel(-1).empty());
}

}  // namespace
}  // namespace quintara::rules
