// The turn cycle: the move timer, the lost turn, the computer's answer and its choices.
#include <gtest/gtest.h>

#include <algorithm>

#include "MatchFixture.h"
#include "engine/media/Fonts.h"
#include "engine/scene/Scene.h"
#include "game/core/KXSharedData.h"
#include "game/screens/LanguageManager.h"

namespace match_testing {
namespace {

// Drives the turn cycle with simulated time: a turn has 30 seconds, a play or a timeout hands it
// on, and the computer answers 3.5 seconds later. Tests fix the hands first, advance the clock to
// just before and just after a deadline, and compare the match report with the seats, labels and
// cards. The tests of the computer's choices skip the wait and call compTurn directly. The last
// two cover tables for more players, and they change the mode in the shared data, which outlives a
// test and has to be put back.
class TurnTest : public MatchTest {
  protected:
    // effects() returns what was played since it was last asked, so this counts the ticks since
    // the previous call: 5 and later 0 in the clock test.
    int ticks() {
        auto played = effects();
        return static_cast<int>(std::count(played.begin(), played.end(), "sounds/tickTock.mp3"));
    }
    // Cells whose card name starts with 'j' are left out even if they report a chip. Jacks in a
    // hand are not meant by this, as their names end in 11.
    int chipsOf(const rapidjson::Value& report, int chip) {
        int n = 0;
        for (auto& cell : report["board"].GetArray())
            n += cell["hasChip"].GetBool() && cell["chipOwner"].GetInt() == chip &&
                 cell["card"].GetString()[0] != 'j';
        return n;
    }
    // Plays "h 3" from a fixed hand onto a free cell that shows it, and makes sure the turn has
    // passed to the computer. The other six cards only fill the hand.
    void playAnyPlainCard() {
        setHand(game()->playerHand, {"h 3", "d 9", "s 5", "c 7", "h 8", "d 2", "s 10"});
        int x = 0, y = 0;
        ASSERT_TRUE(freeCellShowing("h 3", x, y));
        tapHand(0);
        tapCell(x, y);
        ASSERT_STREQ(match()["currentTurn"].GetString(), "C");
    }
    // Looked up by key instead of written out, so the comparison holds in whatever language is
    // set.
    const std::string lostTurn = LanguageManager::getInstance()->getStringForKey(
        "You Lose your turn beacuse you took so long");
};

TEST_F(TurnTest, TheClockTicksEverySecondOfThePlayersTurnOnly) {
    startMatch(41);
    // The timer has already run 2.5 s when startMatch returns. At 7.5 s seven whole seconds are
    // gone, so 30 - 7 = 23, and five of them (3 to 7) ticked during this advance.
    advance(5);
    EXPECT_EQ(ticks(), 5);
    auto report = match();
    EXPECT_EQ(report["moveSeconds"].GetInt(), 23);
    EXPECT_EQ(game()->localSeat->counterLabel->getString(), "23");
    setHand(game()->computerHand, {"h 4", "d 5", "s 6"});
    playAnyPlainCard();
    EXPECT_EQ(match()["moveSeconds"].GetInt(), 30);
    advance(3.4);
    EXPECT_EQ(ticks(), 0);
    EXPECT_EQ(game()->computerSeat->counterLabel->getString(), "27");  // written, hidden offline
    EXPECT_FALSE(game()->computerSeat->counterLabel->isVisible());
    // In all 5.4 s since the play: the computer answered at 3.5 s, and the rest of the time
    // belongs to the player, enough for at least one tick.
    advance(2);
    EXPECT_STREQ(match()["currentTurn"].GetString(), "P1");
    EXPECT_GE(ticks(), 1);
}

TEST_F(TurnTest, ThirtySecondsOfSilenceLoseTheTurnOnce) {
    startMatch(42);
    setHand(game()->computerHand, {"h 4", "d 5", "s 6"});
    const auto hand = handOf(match());
    advance(27.4);  // the timer has run 29.9 s
    auto report = match();
    EXPECT_STREQ(report["currentTurn"].GetString(), "P1");
    EXPECT_EQ(report["moveSeconds"].GetInt(), 1);
    EXPECT_TRUE(notices().empty());
    // Takes the timer from 29.9 s to 30.1 s, just over the limit.
    advance(0.2);
    report = match();
    EXPECT_EQ(notices(), std::vector<std::string>{lostTurn});
    EXPECT_STREQ(report["currentTurn"].GetString(), "C");
    EXPECT_FALSE(report["turnFlags"][0].GetBool());
    EXPECT_EQ(report["moveSeconds"].GetInt(), 30);
    EXPECT_EQ(handOf(report), hand);
    EXPECT_TRUE(game()->computerSeat->isActive);
    EXPECT_FALSE(game()->localSeat->isActive);
    EXPECT_EQ(chipsOf(report, 2), 0);

    // That makes 3.4 s since the turn passed, just short of the computer's 3.5 s; the next 0.2 s
    // crosses it.
    advance(3.3);  // the turn was lost 0.1 s ago
    EXPECT_EQ(chipsOf(match(), 2), 0);
    advance(0.2);
    report = match();
    EXPECT_EQ(chipsOf(report, 2), 1);
    EXPECT_STREQ(report["currentTurn"].GetString(), "P1");
    EXPECT_EQ(handOf(report), hand);  // nothing played, drawn or discarded
    // Twenty seconds stay within the new 30, so a notice here could only be the old one shown
    // again.
    advance(20);
    EXPECT_TRUE(notices().empty());
}

// No text is laid out (shaped) in the frame in which the time runs out: the notice was laid out
// when the timer started, even with every text cache emptied before the match.
TEST_F(TurnTest, TheLostTurnNoticeIsLaidOutBeforeTheTimeRunsOut) {
    qe::FontRenderer& fonts = qe::installFontRenderer();
    fonts.clearCaches();
    startMatch(42);
    setHand(game()->computerHand, {"h 4", "d 5", "s 6"});
    advance(27.4);  // the timer has run 29.9 s
    // Taken just before the deadline, so that only text laid out in the last 0.2 s can raise the
    // number.
    const size_t missesBefore = fonts.cacheStats().measureMisses;
    advance(0.2);
    // Without this check, equal counts would prove nothing, since a notice that never appeared
    // costs no layout either.
    EXPECT_EQ(notices(), std::vector<std::string>{lostTurn});
    EXPECT_EQ(fonts.cacheStats().measureMisses, missesBefore);
}

TEST_F(TurnTest, AChoiceMadeBeforeTheTimeRanOutCannotBePlayedInTheComputersTurn) {
    startMatch(48);
    setHand(game()->playerHand, {"h 3", "c 11"});
    setHand(game()->computerHand, {"h 4"});
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("h 3", x, y));
    tapHand(0);
    // 2.5 s + 27.6 s = 30.1 s, so the turn is lost while a card is still chosen. The timeout has
    // to drop that choice, or the next tap on the board would play it.
    advance(27.6);
    ASSERT_STREQ(match()["currentTurn"].GetString(), "C");
    EXPECT_FALSE(game()->boardArmed);
    tapCell(x, y);
    // The second attempt chooses anew during the computer's turn. The card is a two-eyed jack, so
    // the free cell (6, 6) would take it if taps counted.
    tapHand(1);
    tapCell(6, 6);
    auto report = match();
    EXPECT_FALSE(report["board"][rules::cellIndex(x, y)]["hasChip"].GetBool());
    EXPECT_FALSE(report["board"][rules::cellIndex(6, 6)]["hasChip"].GetBool());
    EXPECT_EQ(handOf(report), (std::vector<std::string>{"h 3", "c 11"}));
    EXPECT_STREQ(report["currentTurn"].GetString(), "C");
}

TEST_F(TurnTest, TheComputerAnswersThreeAndAHalfSecondsAfterThePlay) {
    startMatch(43);
    setHand(game()->computerHand, {"h 4", "d 5", "s 6"});
    playAnyPlainCard();
    // Measured after the player's own draw, so the one card missing later is the computer's
    // refill.
    const size_t pile = game()->fullCardDeck.size();
    advance(3.4);
    auto report = match();
    EXPECT_EQ(chipsOf(report, 2), 0);
    EXPECT_FALSE(game()->nextCardSprite->isVisible());
    advance(0.2);
    report = match();
    EXPECT_EQ(chipsOf(report, 2), 1);
    EXPECT_STREQ(report["currentTurn"].GetString(), "P1");
    EXPECT_TRUE(report["turnFlags"][0].GetBool());
    EXPECT_GE(report["moveSeconds"].GetInt(), 29);  // 30 from the refill, and the clock runs on
    EXPECT_TRUE(game()->localSeat->isActive);
    EXPECT_FALSE(game()->computerSeat->isActive);
    EXPECT_EQ(game()->computerHand.size(), 3u);  // refilled
    EXPECT_EQ(game()->fullCardDeck.size(), pile - 1);
    EXPECT_TRUE(game()->nextCardSprite->isVisible());
    // The card it played lies beside its seat for a second.
    std::string played;
    // The played card is the one of the three no longer held. The rank is read from a single
    // character, which works for 4, 5 and 6 but would not for a 10.
    for (const char* name : {"h 4", "d 5", "s 6"}) {
        bool held = false;
        for (Card* card : game()->computerHand) held = held || card->cardName() == name;
        if (!held) played = Card::pictureOf(std::string(1, name[0]), name[2] - '0');
    }
    auto shownBesideSeat = [&] {
        int n = 0;
        for (qe::Node* child : game()->boardLayer->getChildren())
            n += child->getPictureName() == played;
        return n;
    };
    EXPECT_EQ(shownBesideSeat(), 1);
    // The card was laid down about 0.1 s earlier (3.6 - 3.5), so 1.1 s have now passed, more than
    // the second it stays.
    advance(1.0);
    EXPECT_EQ(shownBesideSeat(), 0);
}

TEST_F(TurnTest, AComputerWithNothingToPlayGetsItsTurnTakenByTheClock) {
    startMatch(44);
    setHand(game()->computerHand, {"h 11", "s 11"});  // one-eyed jacks, and the player has no chip
    advance(27.6);                                    // the player lets the turn go
    ASSERT_STREQ(match()["currentTurn"].GetString(), "C");
    // Past the 3.5 s at which the computer would answer. With no legal play it keeps both cards
    // and the turn, and only the clock can move the match on.
    advance(3.6);
    auto report = match();
    EXPECT_STREQ(report["currentTurn"].GetString(), "C");
    EXPECT_FALSE(report["turnFlags"][0].GetBool());
    EXPECT_EQ(game()->computerHand.size(), 2u);
    EXPECT_EQ(chipsOf(report, 2), 0);
    advance(26.2);  // 29.8 s of the computer's turn
    EXPECT_STREQ(match()["currentTurn"].GetString(), "C");
    // Carries the computer's turn over 30 s. The turn goes back to the player with a full clock,
    // and no chip was needed for it.
    advance(0.5);
    report = match();
    EXPECT_STREQ(report["currentTurn"].GetString(), "P1");
    EXPECT_TRUE(report["turnFlags"][0].GetBool());
    EXPECT_EQ(report["moveSeconds"].GetInt(), 30);
    EXPECT_TRUE(game()->localSeat->isActive);
    EXPECT_FALSE(game()->computerSeat->isActive);
    EXPECT_EQ(game()->localSeat->counterLabel->getString(), "30");
}

class ComputerChoiceTest : public TurnTest {
  protected:
    // Hands the computer the turn with exactly these cards and lets it choose at once. The flag
    // and currentTurn have to agree, and a match must have been started.
    void computerPlays(const std::vector<std::string>& hand) {
        setHand(game()->computerHand, hand);
        game()->turnFlags[0] = false;
        KXSharedData::getSharedInstance()->currentTurn = std::string("C");
        game()->compTurn(game()->computerHand);
    }
};

TEST_F(ComputerChoiceTest, ATwoEyedJackGoesToTheLowestFreeCell) {
    startMatch(45);
    computerPlays({"d 11"});
    EXPECT_EQ(game()->boardState.at(0, 1).chipOwner, 2);  // id 2: id 1 is a corner
    EXPECT_STREQ(match()["currentTurn"].GetString(), "P1");
    // Ids run along y first: (0, 0) is 1, (0, 1) is 2, (0, 2) is 3. With 2 and 3 taken, the lowest
    // free cell is (0, 3), id 4.
    game()->putChip(0, 2, 1);
    computerPlays({"c 11"});
    EXPECT_EQ(game()->boardState.at(0, 3).chipOwner, 2);
    EXPECT_EQ(game()->cellAt(0, 3)->getChildByTag(Card::kChipTag)->getPictureName(),
              "playEnviornment/chip2.png");
}

TEST_F(ComputerChoiceTest, AOneEyedJackTakesThePlayersFirstLooseChip) {
    startMatch(46);
    game()->putChip(1, 1, 1);
    // The mark is held both in the board state and on the card, so the test sets both to keep them
    // in step.
    game()->boardState.at(1, 1).inSequence = true;
    game()->cellAt(1, 1)->inSequence(true);
    game()->putChip(2, 0, 2);
    game()->putChip(3, 4, 1);
    game()->putChip(7, 7, 1);
    // The chip at (1, 1) is protected by its sequence and (2, 0) is the computer's own, which
    // leaves (3, 4) ahead of (7, 7).
    computerPlays({"h 11"});
    EXPECT_TRUE(game()->boardState.at(1, 1).hasChip());
    EXPECT_TRUE(game()->boardState.at(2, 0).hasChip());
    EXPECT_FALSE(game()->boardState.at(3, 4).hasChip());
    EXPECT_EQ(game()->cellAt(3, 4)->getChildByTag(Card::kChipTag), nullptr);
    EXPECT_TRUE(game()->boardState.at(7, 7).hasChip());
    EXPECT_STREQ(match()["currentTurn"].GetString(), "P1");
}

// The scene's computer plays its level: Medium and Hard block the player's four, and answer
// 3.5 seconds after the play like Easy.
TEST_F(ComputerChoiceTest, MediumAndHardBlockThePlayersFourAtTheirTime) {
    for (const char* level : {"MEDIUM", "HARD"}) {
        startMatch(47, std::string(R"(,"computerLevel":")") + level + "\"");
        EXPECT_STREQ(match()["computerLevel"].GetString(), level);
        // Green's chips (6, 9) .. (8, 9) with the corner: only (5, 9) completes them.
        for (int x = 6; x <= 8; ++x) game()->putChip(x, 9, 1);
        const std::string block = rules::formatCardName(game()->boardState.at(5, 9).card);
        const std::string far = rules::formatCardName(game()->boardState.at(2, 2).card);
        // The blocking card comes second, so a computer that simply played its first card would
        // miss the block.
        setHand(game()->computerHand, {far, block});
        playAnyPlainCard();
        advance(3.4);
        EXPECT_FALSE(game()->boardState.at(5, 9).hasChip()) << level;
        advance(0.2);
        EXPECT_EQ(game()->boardState.at(5, 9).chipOwner, 2) << level;
        EXPECT_STREQ(match()["currentTurn"].GetString(), "P1");
    }
}

// A cheat on the player's hand is the player's secret: Hard, given the same deal and random
// numbers, answers the same whether two of the player's cards were turned into jacks or not
// (over 40 deals; a view that showed the cheat changed the answer in some of them).
TEST_F(ComputerChoiceTest, HardSeesNothingOfTheCheatsInThePlayersHand) {
    for (std::uint64_t seed = 61; seed < 101; ++seed) {
        std::vector<std::string> answers;
        for (bool cheat : {false, true}) {
            // Both rounds start from the same seed, and the same chips and hands are set, so the
            // cheat is the only difference.
            startMatch(seed, R"(,"computerLevel":"HARD")");
            // A few chips of both colours around the middle.
            for (int x = 3; x <= 5; ++x) game()->putChip(x, 4, 1);
            for (int y = 3; y <= 5; ++y) game()->putChip(6, y, 2);
            game()->putChip(4, 6, 2);
            setHand(game()->playerHand, {"h 3", "d 9", "s 5", "c 7", "h 8", "d 2", "s 10"});
            if (cheat) {
                setCoins(1000);
                for (int position : {0, 1}) {
                    // The cheat changes the chosen card, so the tap comes first. The assertion
                    // after it matters: if no card turned, both rounds would be equal and the
                    // comparison empty.
                    tapHand(position);
                    game()->one_eye_jack_cheat(nullptr);
                    ASSERT_TRUE(
                        game()->playerHand[static_cast<std::size_t>(position)]->isOneEyeJack);
                }
            }
            computerPlays({"c 2", "d 5", "h 6", "s 9", "c 10", "d 12", "h 1"});
            // Writes the board as text, the card at (0, 0) and then the chip owner of every cell,
            // so a chip placed elsewhere gives a different string.
            answers.push_back(rules::formatCardName(game()->boardState.at(0, 0).card));
            for (int i = 0; i < rules::kCellCount; ++i)
                answers.back() += std::to_string(game()->boardState.atIndex(i).chipOwner);
        }
        EXPECT_EQ(answers[0], answers[1]) << "seed " << seed;
    }
}

TEST(SeatTableTest, FourAndSixPlayersPlayInTeams) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    struct Case {
        int players;
        std::vector<int> chips;
        std::vector<std::string> colours;
    };
    // Chips repeat by team: four players form two teams (seats 0 and 2, 1 and 3), six form three
    // teams of two (0 and 3, 1 and 4, 2 and 5).
    const Case cases[] = {
        {2, {1, 2}, {"Green", "Blue"}},
        {3, {1, 2, 3}, {"Green", "Blue", "Red"}},
        {4, {1, 2, 1, 2}, {"Green", "Blue", "Green", "Blue"}},
        {6, {1, 2, 3, 1, 2, 3}, {"Green", "Blue", "Red", "Green", "Blue", "Red"}}};
    const std::string mode = shared->gameMode;
    for (const Case& c : cases) {
        // Mode and player count are set before create(), whose tables are checked straight
        // afterwards.
        shared->gameMode = "online";
        shared->numberOfPlayers = c.players;
        KXGameplay* table = KXGameplay::create();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->chipTable, c.chips) << c.players;
        EXPECT_EQ(table->colourTable, c.colours) << c.players;
    }
    shared->gameMode = mode;
}

TEST_F(TurnTest, OnlineTheNamedSeatMovesNext) {
    startMatch(47);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->gameMode = "online";
    KXGameplay* table = game();
    table->playerDetails.assign(table->seatPool.begin(), table->seatPool.begin() + 4);
    for (int k = 0; k < 4; ++k) {
        table->playerDetails[static_cast<size_t>(k)]->playerColor(k % 2 ? "Blue" : "Green");
        // Seats 0 to 3 get the ids 2, 3, 4 and 1, so a seat's number and its place in the turn
        // order differ.
        table->playerDetails[static_cast<size_t>(k)]->playerId((1 + k) % 4 +
                                                               1);  // this device has turn index 1
    }
    table->turnOrder = {"P1", "P2", "P3", "P4", "P5", "P6"};
    struct Case {
        int next;
        size_t seat;
        const char* turn;
    };
    // Turn index n belongs to id n + 1: index 2 is id 3 at seat 1, hence "P2", and index 0 is id 1
    // at seat 3. Index 7 is outside 0..3 and is expected at seat 3, which had the turn just
    // before.
    for (const Case& c : {Case{2, 1, "P2"}, Case{0, 3, "P4"}, Case{7, 3, "P4"}, Case{1, 0, "P1"}}) {
        table->decideWhosnextTurn(c.next);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(table->turnFlags[k], k == c.seat) << c.next << " seat " << k;
            EXPECT_EQ(table->playerDetails[k]->isActive, k == c.seat);
        }
        EXPECT_EQ(shared->currentTurn, c.turn);
    }
    // The shared data outlives this test, so the mode goes back to offline for the matches that
    // follow.
    shared->gameMode = "offline";
}

}  // namespace
}  // namespace match_testing
