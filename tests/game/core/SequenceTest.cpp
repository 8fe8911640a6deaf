// Sequences, their marking, the winner, the end by an empty pile and leaving the match.
#include <gtest/gtest.h>

#include <map>

#include "MatchFixture.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/core/Player.h"
#include "game/screens/LanguageManager.h"

namespace match_testing {
namespace {

// Brings a match close to its end by placing chips with putChip and setting sequenceCount
// directly, then lets one real play close the line, win or empty the pile. The outcome is read
// from several sides: the match report, the nodes on the cells, the notices and the calls recorded
// on their way to Java. Those calls are copied into a shared list first, and argsOf searches that
// copy. The tests on the empty pile build on the same helpers and end the match by a last draw
// instead of a third sequence.
class SequenceTest : public MatchTest {
  protected:
    // The local player plays the card that cell (x, y) shows onto it.
    void playOnto(int x, int y) {
        // Dealing the cell's own card as the whole hand makes the play legal whatever the seed
        // dealt. The hand is tapped first because that tap chooses the card which the tap on the
        // cell then plays.
        Card* cell = game()->cellAt(x, y);
        setHand(game()->playerHand, {cell->cardName()});
        tapHand(0);
        tapCell(x, y);
    }
    // Searches the copy in recorded, so a test has to assign javaCalls() to it first; otherwise it
    // reads an empty or older list. The arguments come back as JSON array text, for example
    // "[20]".
    std::vector<std::string> argsOf(const std::string& method) {
        std::vector<std::string> out;
        for (auto& call : recorded)
            if (call.method == method) out.push_back(call.argsJson);
        return out;
    }
    // javaCalls() hands out a call once: after a win is read, a second reading is expected to be
    // empty. Several questions about the same moment therefore need this one copy.
    std::vector<services::RecordedCall> recorded;
};

TEST_F(SequenceTest, FourChipsAndACornerMakeAMarkedSequence) {
    startMatch(31);
    // With the play at (4, 0) this gives four chips, and the corner (0, 0) stands in for the
    // fifth: x = 0..4.
    for (int x = 1; x <= 3; ++x) game()->putChip(x, 0, 1);
    playOnto(4, 0);
    auto report = match();
    EXPECT_EQ(report["sequenceCount"][0].GetInt(), 1);
    for (int x = 0; x <= 4; ++x)
        EXPECT_TRUE(report["board"][rules::cellIndex(x, 0)]["isInSequence"].GetBool()) << x;
    EXPECT_FALSE(report["board"][rules::cellIndex(5, 0)]["isInSequence"].GetBool());
    advance(0.5);  // two turns of 0.2 s
    Card* corner = game()->cellAt(0, 0);
    EXPECT_FALSE(corner->isEnabled());  // shows its back
    EXPECT_TRUE(corner->isFlipped);
    // The corner counts for the line without a chip, so nothing tagged as a chip may be added to
    // it.
    EXPECT_EQ(corner->getChildByTag(Card::kChipTag), nullptr);
    for (int x = 1; x <= 4; ++x) {
        Card* cell = game()->cellAt(x, 0);
        EXPECT_FALSE(cell->isEnabled());
        // The chip and the mark laid over it carry the same tag, so a marked cell has two such
        // children. Code that looks a chip up by tag gets the first, and the mark stays the last
        // child.
        int marks = 0;
        for (qe::Node* child : cell->getChildren()) marks += child->getTag() == Card::kChipTag;
        EXPECT_EQ(marks, 2) << x;
        qe::Node* chip = cell->getChildByTag(Card::kChipTag);  // the first one added
        EXPECT_EQ(chip->getPictureName(), "playEnviornment/chip1.png");
        EXPECT_TRUE(chip->isVisible());
        EXPECT_EQ(cell->getChildren().back()->getPictureName(), "playEnviornment/blue22.png");
    }
}

TEST_F(SequenceTest, OneChipCanCompleteTwoLinesAtOnce) {
    startMatch(32);
    // A row (1..4, 5) and a column (5, 1..4) lack the same cell, (5, 5). Sequences are counted by
    // line and not by play, so that one chip adds two.
    for (int i = 1; i <= 4; ++i) {
        game()->putChip(i, 5, 1);
        game()->putChip(5, i, 1);
    }
    playOnto(5, 5);
    EXPECT_EQ(match()["sequenceCount"][0].GetInt(), 2);
    // Each seat's tally beside its name: the local side's two, none for the computer.
    auto tally = [](const Player* seat) {
        // Slots are read in child order, so the expected lists also fix that won slots fill from
        // the front.
        std::vector<std::string> pictures;
        for (const qe::Node* slot : seat->sequenceTally->getChildren())
            pictures.push_back(slot->getPictureName());
        return pictures;
    };
    const std::string won = "playEnviornment/chip1.png", open = "playEnviornment/dimmedChip.png";
    EXPECT_EQ(tally(game()->localSeat), (std::vector<std::string>{won, won, open}));
    EXPECT_EQ(tally(game()->computerSeat), (std::vector<std::string>{open, open, open}));
}

TEST_F(SequenceTest, AnotherColourBreaksTheLine) {
    startMatch(33);
    // In row 3 the other chip at x = 2 cuts off x = 1. After the play at 5 the unbroken run is
    // 3..6, four cells, one short.
    game()->putChip(1, 3, 1);
    game()->putChip(2, 3, 2);
    game()->putChip(3, 3, 1);
    game()->putChip(4, 3, 1);
    game()->putChip(6, 3, 1);
    playOnto(5, 3);
    EXPECT_EQ(match()["sequenceCount"][0].GetInt(), 0);
    game()->putChip(7, 3, 1);  // 3..7 is five of one colour; a check at 7 finds it
    // The play passed the turn to the computer, so it is given back before the check is made in
    // the player's name. putChip alone counts nothing, which is why checkSeq is called by hand.
    KXSharedData::getSharedInstance()->currentTurn = std::string("P1");
    game()->checkSeq(7, 3);
    // The index here is the chip number, whereas the report's array has the player's count at
    // index 0.
    EXPECT_EQ(game()->sequenceCount[1], 1);
}

TEST_F(SequenceTest, ThePlayersThirdSequenceWinsTheMatch) {
    startMatch(34);
    // Two sequences exist only as a number, with no lines on the board, so the single line closed
    // below is the third.
    game()->sequenceCount.byChip[1] = 2;
    for (int x = 1; x <= 3; ++x) game()->putChip(x, 0, 1);
    playOnto(4, 0);
    recorded = javaCalls();
    auto report = match();
    EXPECT_TRUE(report["gameOver"].GetBool());
    EXPECT_EQ(report["winnerChip"].GetInt(), 1);
    EXPECT_EQ(argsOf("updateWinLose"), std::vector<std::string>{"[true]"});
    EXPECT_EQ(argsOf("updateCoins"), std::vector<std::string>{"[20]"});
    EXPECT_EQ(argsOf("updateXp"), std::vector<std::string>{"[1]"});
    const std::map<std::string, std::string> signatures = {
        {"updateWinLose", "(Z)V"}, {"updateCoins", "(I)V"}, {"updateXp", "(I)V"}};
    for (const auto& call : recorded) {
        if (!signatures.count(call.method)) continue;
        EXPECT_EQ(call.cls, "com/vessik/ParseX");
        EXPECT_EQ(call.signature, signatures.at(call.method));
    }
    EXPECT_EQ(notices(),
              std::vector<std::string>{LanguageManager::getInstance()->getStringForKey("You Win")});
    EXPECT_GE(send(R"({"cmd":"find","picture":"ipad.png"})")["nodes"].Size(), 1u);
    EXPECT_FALSE(game()->isScheduled("countDown"));
    EXPECT_FALSE(game()->isScheduled("tick"));

    // The table no longer takes taps, and the computer does not answer.
    const std::vector<std::string> hand = handOf(match());
    tapHand(0);
    EXPECT_FALSE(game()->boardArmed);
    // Four seconds outlast the 3.5 s the computer takes to answer, and a clock still running would
    // have fallen below the 30 expected here.
    advance(4);
    report = match();
    EXPECT_EQ(handOf(report), hand);
    EXPECT_EQ(report["moveSeconds"].GetInt(), 30);
    EXPECT_TRUE(javaCalls("updateWinLose").empty());  // reported once
}

TEST_F(SequenceTest, AWinAtHardSaysSoAndEarnsTheSameRewards) {
    // The fields text starts with a comma because it is appended to the other start fields. Hard
    // changes the notice only without auto pilot; the rewards stay equal.
    struct Case {
        const char* fields;
        const char* notice;
    };
    for (const Case c : {Case{R"(,"computerLevel":"HARD")", "You Win at Hard"},
                         Case{R"(,"computerLevel":"MEDIUM")", "You Win"},
                         Case{R"(,"computerLevel":"HARD","autoPilot":true)", "You Win"}}) {
        // The same seed in each round leaves the fields as the only difference. Notices and calls
        // must be read every time, or the next round would find two.
        startMatch(34, c.fields);
        game()->sequenceCount.byChip[1] = 2;
        for (int x = 1; x <= 3; ++x) game()->putChip(x, 0, 1);
        playOnto(4, 0);
        recorded = javaCalls();
        EXPECT_EQ(
            notices(),
            std::vector<std::string>{LanguageManager::getInstance()->getStringForKey(c.notice)})
            << c.fields;
        EXPECT_EQ(argsOf("updateWinLose"), std::vector<std::string>{"[true]"});
        EXPECT_EQ(argsOf("updateCoins"), std::vector<std::string>{"[20]"});
        EXPECT_EQ(argsOf("updateXp"), std::vector<std::string>{"[1]"});
    }
}

TEST_F(SequenceTest, TheComputersThirdSequenceEndsTheMatchInItsName) {
    startMatch(35, R"(,"opponentName":"Robo")");
    game()->sequenceCount.byChip[2] = 2;
    for (int x = 1; x <= 3; ++x) game()->putChip(x, 9, 2);
    Card* target = game()->cellAt(4, 9);
    // The computer holds one card that fits two cells. Covering the other copy leaves (4, 9) as
    // its only place, which closes x = 0..4 with the corner.
    for (int index = 0; index < rules::kCellCount; ++index) {  // the other copy is taken
        const rules::Coord at = rules::coordOfIndex(index);
        if (game()->cellAt(at.x, at.y) != target &&
            game()->cellAt(at.x, at.y)->cardName() == target->cardName())
            game()->putChip(at.x, at.y, 1);
    }
    setHand(game()->computerHand, {target->cardName()});
    game()->putChip(6, 6, 1);
    // The flag and currentTurn are changed together to hand over the turn, and compTurn is called
    // directly, without the usual wait.
    game()->turnFlags[0] = false;
    KXSharedData::getSharedInstance()->currentTurn = std::string("C");
    game()->compTurn(game()->computerHand);
    recorded = javaCalls();
    auto report = match();
    EXPECT_EQ(report["board"][rules::cellIndex(4, 9)]["chipOwner"].GetInt(), 2);
    EXPECT_TRUE(report["gameOver"].GetBool());
    EXPECT_EQ(report["winnerChip"].GetInt(), 2);
    EXPECT_EQ(argsOf("updateWinLose"), std::vector<std::string>{"[false]"});
    EXPECT_TRUE(argsOf("updateCoins").empty());
    std::string expected = LanguageManager::getInstance()->getStringForKey("%s Win");
    // The translated text must contain "%s": if find fails, replace throws std::out_of_range.
    expected.replace(expected.find("%s"), 2, "Robo");
    EXPECT_EQ(notices(), std::vector<std::string>{expected});
}

class EmptyPileTest : public SequenceTest {
  protected:
    // Leaves one card in the pile; the next play draws it.
    void playTheLastCard() {
        // A jack of clubs is two-eyed and needs no matching cell, so (8, 8) takes it whatever it
        // shows.
        setHand(game()->playerHand, {"c 11"});
        while (game()->fullCardDeck.size() > 1) game()->fullCardDeck.takeAt(0);
        tapHand(0);
        tapCell(8, 8);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(match()["deckSize"].GetUint(), 0u);
        advance(1.0 / 60);
        recorded = javaCalls();
    }
};

TEST_F(EmptyPileTest, EqualCountsDrawAndLeavingReportsNoLoss) {
    startMatch(36);
    // Two each is below the three that win at once, so the match lasts until the pile is empty and
    // then ends with winner 0.
    game()->sequenceCount.byChip[1] = 2;
    game()->sequenceCount.byChip[2] = 2;
    playTheLastCard();
    auto report = match();
    EXPECT_TRUE(report["gameOver"].GetBool());
    EXPECT_EQ(report["winnerChip"].GetInt(), 0);
    EXPECT_TRUE(argsOf("updateWinLose").empty());
    EXPECT_TRUE(argsOf("updateCoins").empty());
    EXPECT_EQ(notices(), std::vector<std::string>{LanguageManager::getInstance()->getStringForKey(
                             "Match Draw no one Win")});
    EXPECT_GE(send(R"({"cmd":"find","picture":"ipad.png"})")["nodes"].Size(), 1u);

    auto& store = qe::KeyValueStore::getInstance();
    // The counters are kept in the store across matches, so the test compares with the values
    // before leaving.
    const int offline = store.getIntegerForKey("TWENTY_OFFLINE_MATCHES");
    const int versusComputer = store.getIntegerForKey("TEN_SEQ_MATCH_VS_COMP");
    game()->yesBtnClicked(nullptr);
    recorded = javaCalls();
    EXPECT_TRUE(argsOf("updateWinLose").empty());
    EXPECT_EQ(argsOf("updateAchievements").size(), 1u);
    EXPECT_EQ(store.getIntegerForKey("TWENTY_OFFLINE_MATCHES"), offline + 1);
    EXPECT_EQ(store.getIntegerForKey("TEN_SEQ_MATCH_VS_COMP"), versusComputer + 1);
    advance(0.6);  // the slide to the main menu
    EXPECT_STREQ(send(R"({"cmd":"tree"})")["scene"].GetString(), "KXMainMenu");
    EXPECT_FALSE(send(R"({"cmd":"match"})")["ok"].GetBool());
}

TEST_F(EmptyPileTest, MoreSequencesWinWhenThePileRunsOut) {
    struct Case {
        int mine, computers, winner;
        const char* result;
    };
    // Three sequences are not needed once the pile is empty: 1 to 0 or 0 to 2 decides it.
    for (const Case& c : {Case{1, 0, 1, "[true]"}, Case{0, 2, 2, "[false]"}}) {
        startMatch(37);
        game()->sequenceCount.byChip[1] = c.mine;
        game()->sequenceCount.byChip[2] = c.computers;
        playTheLastCard();
        auto report = match();
        EXPECT_TRUE(report["gameOver"].GetBool());
        EXPECT_EQ(report["winnerChip"].GetInt(), c.winner);
        EXPECT_EQ(argsOf("updateWinLose"), std::vector<std::string>{c.result});
    }
}

TEST_F(SequenceTest, LeavingBeforeTheEndReportsALoss) {
    startMatch(38);
    auto& store = qe::KeyValueStore::getInstance();
    const int offline = store.getIntegerForKey("TWENTY_OFFLINE_MATCHES");
    // Unlike leaving after a draw, leaving a running match reports a loss, yet it still counts as
    // an offline match played.
    game()->noBtnClicked(nullptr);
    recorded = javaCalls();
    EXPECT_EQ(argsOf("updateWinLose"), std::vector<std::string>{"[false]"});
    EXPECT_EQ(store.getIntegerForKey("TWENTY_OFFLINE_MATCHES"), offline + 1);
    EXPECT_FALSE(KXSharedData::getSharedInstance()->isAutoPilot);
}

}  // namespace
}  // namespace match_testing
