/*
 * Checks the comma-separated text that tells other players about a move, from building a record,
 * through formatting and parsing, to what a receiver does with it. A play turns a cell number into
 * row and column fields, and the card name in the record alone tells the receiver whether to
 * place, remove or skip. Small case structs feed the parameterized tests, and their PrintTo
 * overloads make failures readable.
 */
#include "core/rules/move_record.h"

#include <gtest/gtest.h>

#include <ostream>

#include "rules_test_support.h"

namespace quintara::rules {
namespace {

// The cell number comes back out as row 3 and column 7, and the last argument, 2, fills both the
// seventh and the eighth field. Parsing the text must return an equal record, so no field may be
// lost on the way.
TEST(MoveRecord, FormatsEightCommaSeparatedFields) {
    const MoveRecord record = moveRecordForPlay(1, cardIdOf(3, 7), parseCardName("c 11"), 17, 2);
    EXPECT_EQ(formatMoveRecord(record), "1,3,7,c,11,17,2,2");
    const auto parsed = parseMoveRecord(formatMoveRecord(record));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, record);
}

// Fields without a meaning for the record hold -9, so the text still has eight fields and the same
// parser can read it.
TEST(MoveRecord, RoomRecordsCarryEmptyCardFields) {
    EXPECT_EQ(formatMoveRecord(roomOpeningRecord(33)), "0,-9,-9,-9,-9,33,0,-9");
    EXPECT_EQ(formatMoveRecord(roomPassRecord(1, 12, 2)), "1,-9,-9,-9,-9,12,2,2");
}

struct CellCase {
    int cardId;
    int row;
    int column;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct.
void PrintTo(const CellCase& c, std::ostream* os) {
    *os << "cell " << c.cardId;
}

class RecordCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(RecordCellTest, CellNumberBecomesRowAndColumn) {
    const Coord cell = recordCellOf(GetParam().cardId);
    EXPECT_EQ(cell.x, GetParam().row);
    EXPECT_EQ(cell.y, GetParam().column);
}

// Cell numbers start at 1 and run ten to a row: 11 gives (11 - 1) / 10 = 1 with remainder 0, so
// row 1, column 0. The cases sit on both sides of a row change and at both ends of the board.
INSTANTIATE_TEST_SUITE_P(Cells, RecordCellTest,
                         ::testing::Values(CellCase{1, 0, 0}, CellCase{10, 0, 9},
                                           CellCase{11, 1, 0}, CellCase{100, 9, 9}));

struct ParseCase {
    std::string_view text;
    bool valid;
    MoveRecord expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseRecordTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRecordTest, ReadsFieldsAsPlainDecimals) {
    const auto parsed = parseMoveRecord(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    // Rejected texts hold no record, so the fields are compared only after a successful parse.
    if (parsed) {
        EXPECT_EQ(*parsed, GetParam().expected);
    }
}

// A field that is not a number reads as 0, a minus sign is kept, and fields after the eighth are
// ignored. Seven fields or an empty text give no record at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRecordTest,
    ::testing::Values(ParseCase{"0,4,5,h,11,3,1,1", true, {0, 4, 5, "h", 11, 3, 1, 1}},
                      ParseCase{"1,x,5,d,7,-1,2,2", true, {1, 0, 5, "d", 7, -1, 2, 2}},
                      ParseCase{"1,2,3,s,4,5,6,7,extra", true, {1, 2, 3, "s", 4, 5, 6, 7}},
                      ParseCase{"1,2,3,s,4,5,6", false, {}}, ParseCase{"", false, {}}));

struct ActionCase {
    std::string_view suit;
    int rank;
    PlayAction action;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.suit << " " << c.rank;
}

class RecordActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(RecordActionTest, ReceiverPlacesRemovesOrSkips) {
    MoveRecord record;
    record.suit = std::string(GetParam().suit);
    record.rank = GetParam().rank;
    // A usable next card index is set for each case, so whether a card is drawn depends on the
    // action alone.
    record.nextCardIndex = 4;
    EXPECT_EQ(recordAction(record), GetParam().action);
    EXPECT_EQ(recordDrawsNextCard(record), GetParam().action != PlayAction::None);
}

INSTANTIATE_TEST_SUITE_P(Cards, RecordActionTest,
                         ::testing::Values(ActionCase{"c", 11, PlayAction::PlaceChip},
                                           ActionCase{"d", 11, PlayAction::PlaceChip},
                                           ActionCase{"h", 11, PlayAction::RemoveChip},
                                           ActionCase{"s", 11, PlayAction::RemoveChip},
                                           ActionCase{"h", 5, PlayAction::PlaceChip},
                                           ActionCase{"-9", -9, PlayAction::None}));

TEST(MoveRecord, EmptyDeckDrawsNothing) {
    // The card itself is a normal placement; only the missing next card stops the draw.
    MoveRecord record = moveRecordForPlay(0, 5, parseCardName("h 5"), kNoNextCard, 1);
    EXPECT_FALSE(recordDrawsNextCard(record));
}

TEST(MoveRecord, CheatedRemovalGoesOutAsTheJackOfHearts) {
    const HandCard converted = testing::cheated("d 5");
    // The receiver sees just the name, and "d 5" would read as a placement, so the removal travels
    // under a name that means removal.
    EXPECT_EQ(recordCardFor(converted, PlayAction::RemoveChip, true), (CardName{'h', 11}));
    EXPECT_EQ(recordCardFor(testing::card("s 11"), PlayAction::RemoveChip, false),
              (CardName{'s', 11}));
    // A cheated two-eyed jack placing a chip keeps its name, so receivers place it too.
    const CardName placed = recordCardFor(testing::cheated("c 11"), PlayAction::PlaceChip, true);
    EXPECT_EQ(placed, (CardName{'c', 11}));
    MoveRecord record = moveRecordForPlay(0, 5, placed, 0, 1);
    EXPECT_EQ(recordAction(record), PlayAction::PlaceChip);
}

}  // namespace
}  // namespace quintara::rules
