// The creator's deal of a room match and the check of stored lists before a replay: what is
// dealt and left in the deck, which pile cards the local block gets, and every kind of list
// that would make the replay read outside the lists or the deck.
#include "core/rules/room_match.h"

#include <gtest/gtest.h>

#include "core/rules/classic_layout.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::ScriptedRandom;

Deck classicDeck() {
    return Deck::fromNames(classicDrawPile());
}

// The deal "0,0,..." of n positions: the top card each time (c 1, c 2, ... in pile order).
std::vector<int> topDeal(int n) {
    return std::vector<int>(static_cast<std::size_t>(n), 0);
}
std::vector<std::string> topHands(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.emplace_back(classicDrawPile()[static_cast<std::size_t>(i)]);
    return names;
}

TEST(RoomDeal, FourPlayersTakeTwentyFourCardsAndTheOpeningCardStaysInTheDeck) {
    Deck deck = classicDeck();
    // Every draw takes position 3 of what is left; the opening draw names position 79.
    std::vector<std::uint32_t> values(24, 3);
    values.push_back(79);
    ScriptedRandom random(values);
    const RoomDeal deal = dealRoomMatch(deck, 6, 4, random.source());
    ASSERT_EQ(deal.positions.size(), 24u);
    ASSERT_EQ(deal.handNames.size(), 24u);
    EXPECT_EQ(deck.size(), 104u - 24u) << "the opening card is not taken";
    EXPECT_EQ(deal.openingPosition, 79);
    EXPECT_EQ(roomOpeningText(deal), "0,-9,-9,-9,-9,79,0,-9");
    // Position 3 holds c 4, then c 5, ...: each draw closes the gap.
    EXPECT_EQ(deal.handNames.front(), "c 4");
    EXPECT_EQ(deal.handNames[1], "c 5");
    // The same positions replayed on a fresh deck take the same cards.
    const RoomResume resume =
        checkRoomMatch(classicDeck(), deal.positions,
                       std::vector<std::string>{roomOpeningText(deal)}, deal.handNames, 4, 2);
    ASSERT_TRUE(resume) << resume.problem;
    EXPECT_EQ(resume.blockSize, 6);
    EXPECT_EQ(resume.handCardIds.size(), 6u);
}

TEST(RoomResumeCheck, TwoPlayersOfSevenTurnIndexOneTakesNamesSevenToThirteen) {
    const std::vector<std::string> hands = topHands(14);
    const std::vector<std::string> records = {"0,-9,-9,-9,-9,0,0,-9", "0,3,4,c,5,0,1,1",
                                              "1,-9,-9,-9,-9,0,2,2", "0,-9,-9,-9,-9,0,1,1"};
    const RoomResume resume = checkRoomMatch(classicDeck(), topDeal(14), records, hands, 2, 1);
    ASSERT_TRUE(resume) << resume.problem;
    EXPECT_EQ(resume.blockSize, 7);
    // The top deal gave names 7..13 the pile cards 208..214.
    EXPECT_EQ(resume.handCardIds, (std::vector<int>{208, 209, 210, 211, 212, 213, 214}));
    EXPECT_EQ(resume.records.size(), 4u);
    EXPECT_EQ(resume.toMove, 1) << "the last record's field 7";
}

TEST(RoomResumeCheck, AHandCardFindsTheCopyThatLeftTheDeck) {
    // The names of a block may come in any order: seat 0 names "c 8" first and gets pile card
    // 208, the one the deal took.
    std::vector<std::string> hands = topHands(14);
    std::swap(hands[0], hands[7]);
    const RoomResume resume = checkRoomMatch(
        classicDeck(), topDeal(14), std::vector<std::string>{"0,-9,-9,-9,-9,0,0,-9"}, hands, 2, 0);
    ASSERT_TRUE(resume) << resume.problem;
    EXPECT_EQ(resume.handCardIds.front(), 208);
    // A name whose copies are both still in the deck cannot be held.
    hands[1] = "s 13";
    const RoomResume held = checkRoomMatch(
        classicDeck(), topDeal(14), std::vector<std::string>{"0,-9,-9,-9,-9,0,0,-9"}, hands, 2, 0);
    EXPECT_FALSE(held);
    EXPECT_NE(held.problem.find("still in the deck"), std::string::npos) << held.problem;
}

TEST(RoomResumeCheck, ListsTheReplayCouldNotReadAreRefused) {
    struct Case {
        const char* what;
        std::vector<int> dealt;
        std::vector<std::string> records;
        std::vector<std::string> hands;
        int players;
        const char* problem;
    };
    const std::vector<std::string> opening = {"0,-9,-9,-9,-9,0,0,-9"};
    const Case cases[] = {
        {"no records", topDeal(14), {}, topHands(14), 2, "move list is empty"},
        {"no hands", {}, opening, {}, 2, "one block per player"},
        {"hands not a multiple", topDeal(13), opening, topHands(13), 2, "one block per player"},
        {"fewer dealt than hands", topDeal(12), opening, topHands(14), 2, "differ in number"},
        {"dealt beyond the deck",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 95},
         opening,
         topHands(14),
         2,
         "dealt position 13"},
        {"negative dealt",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
         opening,
         topHands(14),
         2,
         "dealt position 13"},
        {"opening beyond the deck",
         topDeal(14),
         {"0,-9,-9,-9,-9,90,0,-9"},
         topHands(14),
         2,
         "record 0 draws"},
        {"opening plays", topDeal(14), {"0,1,1,c,5,0,0,1"}, topHands(14), 2, "opening record"},
        {"short record",
         topDeal(14),
         {"0,-9,-9,-9,-9,0,0,-9", "0,1,1,c"},
         topHands(14),
         2,
         "record 1 does not have eight fields"},
        {"record next card beyond",
         topDeal(14),
         {"0,-9,-9,-9,-9,0,0,-9", "0,1,1,c,5,89,1,1"},
         topHands(14),
         2,
         "record 1 draws"},
        {"record off the board",
         topDeal(14),
         {"0,-9,-9,-9,-9,0,0,-9", "0,10,1,c,5,0,1,1"},
         topHands(14),
         2,
         "off the board"},
        {"record names no card",
         topDeal(14),
         {"0,-9,-9,-9,-9,0,0,-9", "0,1,1,x,5,0,1,1"},
         topHands(14),
         2,
         "names no card"},
        {"record rank -9",
         topDeal(14),
         {"0,-9,-9,-9,-9,0,0,-9", "0,1,1,c,-9,0,1,1"},
         topHands(14),
         2,
         "names no card"},
        {"record without colour",
         topDeal(14),
         {"0,-9,-9,-9,-9,0,0,-9", "0,1,1,c,5,0,1,7"},
         topHands(14),
         2,
         "no chip colour"},
        {"hand name no card", topDeal(2), opening, {"c 1", "z 3"}, 2, "hand name 1"},
        {"five players", topDeal(10), opening, topHands(10), 5, "2, 3, 4 or 6"},
    };
    for (const Case& c : cases) {
        const RoomResume resume =
            checkRoomMatch(classicDeck(), c.dealt, c.records, c.hands, c.players, 0);
        EXPECT_FALSE(resume) << c.what;
        EXPECT_NE(resume.problem.find(c.problem), std::string::npos)
            << c.what << ": " << resume.problem;
    }
}

TEST(RoomResumeCheck, PassesDrawNothingSoTheirPositionsAreNotChecked) {
    // A pass repeats an earlier position; even one beyond the deck is never read.
    const RoomResume resume =
        checkRoomMatch(classicDeck(), topDeal(14),
                       std::vector<std::string>{"0,-9,-9,-9,-9,89,0,-9", "0,-9,-9,-9,-9,500,1,1"},
                       topHands(14), 2, 0);
    ASSERT_TRUE(resume) << resume.problem;
    EXPECT_EQ(resume.toMove, 1);
}

}  // namespace
}  // namespace quintara::rules

namespace quintara::rules {
namespace {

TEST(RoomReplay, EveryRecordIsAFrameAndTheBoardFollowsTheRecords) {
    const BoardState board = *BoardState::fromNames(classicBoardCards());
    std::vector<std::string> records = {"0,-9,-9,-9,-9,0,0,-9"};
    // Seat 0 places five in column 1 (rows 1 to 5) while seat 1 places then removes, then passes.
    for (int y = 1; y <= 5; ++y) {
        records.push_back("0,1," + std::to_string(y) + ",c,5,0,1,1");
        records.push_back(y == 3 ? "1,-9,-9,-9,-9,0,2,2"
                                 : "1,8," + std::to_string(y) + ",d,5,0,2,2");
    }
    records.push_back("0,8,1,h,11,0,1,1");
    const RoomReplay replay =
        replayRoomMatch(board, Deck::fromNames(classicDrawPile()), topDeal(14), records);
    ASSERT_TRUE(replay) << replay.problem;
    ASSERT_EQ(replay.frames.size(), records.size());
    EXPECT_FALSE(replay.frames[0].board.at(1, 1).hasChip());
    EXPECT_EQ(replay.frames[1].board.at(1, 1).chipOwner, 1);
    EXPECT_EQ(replay.frames[2].board.at(8, 1).chipOwner, 2);
    for (int i = 0; i < kCellCount; ++i)
        EXPECT_EQ(replay.frames[6].board.atIndex(i).chipOwner,
                  replay.frames[5].board.atIndex(i).chipOwner)
            << "a pass changes nothing";
    EXPECT_EQ(replay.frames[8].board.at(8, 4).chipOwner, 2);
    EXPECT_EQ(replay.frames[9].sequences[1], 1) << "the fifth chip makes the sequence";
    EXPECT_TRUE(replay.frames[9].board.at(1, 3).inSequence);
    EXPECT_EQ(replay.frames[8].sequences[1], 0);
    EXPECT_FALSE(replay.frames.back().board.at(8, 1).hasChip()) << "the one-eyed jack";
    EXPECT_EQ(replay.frames.back().record.suit, "h");
    // The same checks as a resumed match: nothing read outside the deck.
    records.push_back("1,2,2,c,5,99,2,2");
    EXPECT_FALSE(replayRoomMatch(board, Deck::fromNames(classicDrawPile()), topDeal(14), records));
}

}  // namespace
}  // namespace quintara::rules
