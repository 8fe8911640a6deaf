// The paid hint and the one-eyed-jack power-up: their prices in force, and a spend the
// backend refuses.
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "MatchFixture.h"
#include "engine/platform/Platform.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/progress/StatusBar.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace match_testing {
namespace {

// Looks for the UTF-8 lead bytes 0xD8 to 0xDB, which cover U+0600 to U+06FF, the Arabic block.
// Continuation bytes lie in 0x80 to 0xBF, so they cannot match by accident. The bytes are read as
// unsigned because a signed char would hold negative values here and miss the range.
bool hasArabicLetters(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0xd8 && c <= 0xdb) return true;
    return false;
}

// The tests call the handlers of the two help buttons directly and judge them by what was
// recorded: calls to the Java side, message boxes and nodes in the scene.
class HelpTest : public MatchTest {
  protected:
    // Prices and the stored language live in shared singletons that outlast a test, so a price of
    // 120 or Arabic texts would otherwise carry over into the next one.
    void TearDown() override {
        KXSharedData::getSharedInstance()->prices = Prices{};
        setLanguage(false);
    }
    // The choice goes into the store first, because updateLanguage takes no argument and has to
    // find it there.
    static void setLanguage(bool arabic) {
        qe::KeyValueStore::getInstance().setBoolForKey("LANGUAGE", arabic);
        LanguageManager::getInstance()->updateLanguage();
    }
    // The Java side's callback, as it calls it.
    static void javaCallback(const std::string& name, const std::string& args) {
        // `args` is pasted in unescaped, so it must already be the text of a JSON array. A failed
        // assertion leaves only this helper; the calling test goes on.
        auto reply = send(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_)" + name +
                          R"(","args":)" + args + "}");
        ASSERT_TRUE(reply["ok"].GetBool()) << name << " " << args;
    }
    // Builds the expected text in the language set at the time of the call, so it must be called
    // before the language changes again.
    static std::string shortOf(int price) {
        return screenkit::fillIn(text("You do not have enough coins , you need %s coins"),
                                 {std::to_string(price)});
    }
    // Reading takes the records away: a second call returns only spends made since the first.
    std::vector<std::string> coinCalls() {
        std::vector<std::string> out;
        for (auto& call : javaCalls("updateCoins")) out.push_back(call.argsJson);
        return out;
    }
    // Drains the boxes as well, so a count covers only those shown since the previous call.
    std::vector<qe::MessageBoxRecord> boxes() { return qe::drainMessageBoxes(); }
    static std::string text(const std::string& key) {
        return LanguageManager::getInstance()->getStringForKey(key);
    }
    // A hint on show counts 2, one hand on the card and one on the cell; 0 means that it found
    // nothing or is over.
    size_t pointingHands() {
        return send(R"({"cmd":"find","picture":"UI/hand_icon.png"})")["nodes"].Size();
    }
};

// The built-in 150 until the backend names its price; then the backend's.
TEST_F(HelpTest, AHintCostsThePriceInForceAndIsRefusedBelowIt) {
    struct Case {
        const char* prices;  // delivered by setPrices, or nullptr
        int coins;
        bool paid;
        // The amount charged when paid, or named in the refusal when not.
        int price;
    };
    for (const Case& c :
         {Case{nullptr, 149, false, 150}, Case{nullptr, 150, true, 150},
          Case{nullptr, 151, true, 150}, Case{R"({"hintPrice":120})", 119, false, 120},
          Case{R"({"hintPrice":120})", 120, true, 120},
          Case{R"({"hintPrice":-5,"powerUpPrice":9})", 149, false, 150}}) {
        // The last row expects the built-in 150 to be in force, so the 120 delivered by the rows
        // before it must not linger.
        KXSharedData::getSharedInstance()->prices = Prices{};
        startMatch(51);
        if (c.prices) {
            // The callback takes one string that itself holds JSON, so the object is escaped
            // before it goes into the array: {"hintPrice":120} is sent as ["{\"hintPrice\":120}"].
            rapidjson::StringBuffer quoted;
            rapidjson::Writer<rapidjson::StringBuffer> w(quoted);
            w.String(c.prices);
            javaCallback("setPrices", std::string("[") + quoted.GetString() + "]");
        }
        setCoins(c.coins);
        game()->nextMoveBtn(nullptr);
        const auto shown = boxes();
        // One unfiltered read, sorted by method below, because reading uses the records up.
        const auto calls = javaCalls();
        std::vector<std::string> coins, reasons;
        for (const auto& call : calls) {
            if (call.method == "updateCoins") coins.push_back(call.argsJson);
            if (call.method == "setCounterReason") reasons.push_back(call.argsJson);
        }
        if (c.paid) {
            EXPECT_EQ(coins, std::vector<std::string>{"[-" + std::to_string(c.price) + "]"})
                << c.coins;
            EXPECT_EQ(reasons, std::vector<std::string>{R"(["hint"])"});
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_TRUE(coins.empty()) << c.coins;
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].title, text("Ooops!"));
            EXPECT_EQ(shown[0].text, shortOf(c.price));
            // The comparison above takes both sides from the same translation, so it would also
            // hold if that text had no place for the price. This looks for the number itself.
            EXPECT_NE(shown[0].text.find(std::to_string(c.price)), std::string::npos);
            EXPECT_EQ(pointingHands(), 0u);
        }
        EXPECT_EQ(effects().front(), "sounds/button2.mp3");
    }
    // Prices are reset only at the head of the loop, so the last row's delivery still stands here:
    // its -5 was turned down while the 9 beside it was taken.
    EXPECT_EQ(KXSharedData::getSharedInstance()->prices.powerUpPrice, 9)
        << "a bad figure keeps its own price only";
}

// The backend refuses a spend the device believed it could pay (the server's balance is
// lower): the player reads why in the interface language, the coins shown are the server's,
// and the hint's hands or the converted card go.
TEST_F(HelpTest, ARefusedSpendIsToldInThePlayersLanguageAndLeavesTheServersCoins) {
    for (const bool arabic : {false, true}) {
        for (const bool cheat : {false, true}) {
            setLanguage(arabic);
            startMatch(58);
            // Enough for either price, 150 or 500, so the device's own check passes and the
            // refusal can only come from the backend.
            setCoins(1000);
            // No jacks in this hand, so the jack flags checked at the end can only have come from
            // the power-up.
            setHand(game()->playerHand, {"d 3", "h 4", "s 5", "c 6", "d 7", "h 8", "s 9"});
            Card* chosen = game()->playerHand[0];
            if (cheat) {
                tapHand(0);
                game()->one_eye_jack_cheat(nullptr);
                ASSERT_TRUE(chosen->isOneEyeJack);
            } else {
                game()->nextMoveBtn(nullptr);
                ASSERT_EQ(pointingHands(), 2u);
            }
            // This read also clears the record, so the check for further calls at the end covers
            // only what follows the refusal.
            ASSERT_EQ(coinCalls().size(), 1u);
            // The server holds 40 coins: it tells the balance, then the refusal.
            javaCallback("coins", "[40]");
            javaCallback("notifGetUpdatedDetails", "[]");
            // The third argument is English in both languages. The box must show the interface's
            // own text instead, which the Arabic runs prove.
            javaCallback("requestRefused",
                         std::string(R"([")") + (cheat ? "power-up" : "hint") +
                             R"(","not-enough-coins","You do not have enough coins."])");
            advance(0.1);
            const auto shown = boxes();
            ASSERT_EQ(shown.size(), 1u) << arabic << cheat;
            EXPECT_EQ(shown[0].title, text("Ooops!"));
            EXPECT_EQ(shown[0].text, shortOf(cheat ? 500 : 150));
            // Catches a missing translation: if the lookup gave English on both sides, the
            // comparison above would still pass.
            EXPECT_EQ(hasArabicLetters(shown[0].text), arabic) << shown[0].text;
            EXPECT_EQ(qe::KeyValueStore::getInstance().getIntegerForKey("coins"), 40);
            ASSERT_NE(game()->statusBar, nullptr);
            EXPECT_EQ(game()->statusBar->coinsLabel->getString(), "40");
            EXPECT_EQ(pointingHands(), 0u);
            EXPECT_FALSE(chosen->isOneEyeJack) << "the unpaid card is itself again";
            EXPECT_FALSE(chosen->isJack);
            EXPECT_TRUE(javaCalls().empty()) << "nothing more is asked";
        }
    }
}

TEST_F(HelpTest, AHintPointsAtAPlayableCardAndItsCellForASecondAndAHalf) {
    startMatch(52);
    setCoins(150);
    const std::vector<std::string> names = {"d 3", "h 4", "s 5", "c 6", "d 7", "h 8", "s 9"};
    setHand(game()->playerHand, names);  // every card has a free cell, so every try finds one
    game()->nextMoveBtn(nullptr);
    auto found = send(R"({"cmd":"find","picture":"UI/hand_icon.png"})");
    const auto& hands = found["nodes"];
    ASSERT_EQ(hands.Size(), 2u);
    // Anchored at the middle of their bottom edge: one on a hand card, one on a free cell that
    // shows that card.
    auto pointsAt = [&](qe::Node* target) {
        // The reply gives a node's centre, so half its height is taken off to reach the bottom
        // edge: a hand 40 high at y = 100 points at y = 80. Half a point of difference is allowed.
        const qe::Vec2 p = target->convertToWorldSpaceAR({});
        for (const auto& hand : hands.GetArray())
            if (std::abs(hand["x"].GetDouble() - p.x) < 0.5 &&
                std::abs(hand["y"].GetDouble() - hand["h"].GetDouble() / 2 - p.y) < 0.5)
                return true;
        return false;
    };
    // The test does not know which card the hint chose, so it searches the hand; -1 means that no
    // card is pointed at.
    int card = -1;
    for (int k = 0; k < 7; ++k)
        if (pointsAt(game()->playerHand[static_cast<size_t>(k)])) card = k;
    ASSERT_GE(card, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing(names[static_cast<size_t>(card)], x, y));
    EXPECT_TRUE(pointsAt(game()->cellAt(x, y)));  // the first such cell, column by column
    // The two steps bracket the second and a half: still there at 1.4 s, gone at 1.6 s.
    advance(1.4);
    EXPECT_EQ(pointingHands(), 2u);
    advance(0.2);
    EXPECT_EQ(pointingHands(), 0u);
}

TEST_F(HelpTest, AHintThatFindsNothingIsPaidAllTheSame) {
    startMatch(53);
    setCoins(150);
    // Only jacks, on a board without chips: there is no cell to point at, yet the full 150 is
    // charged.
    setHand(game()->playerHand, {"h 11", "c 11", "s 11"});
    game()->nextMoveBtn(nullptr);
    EXPECT_EQ(coinCalls(), std::vector<std::string>{"[-150]"});
    EXPECT_EQ(pointingHands(), 0u);
}

TEST_F(HelpTest, HintAndCheatWaitForThePlayersTurn) {
    startMatch(54);
    // Coins and a chosen card are both in place, so the turn is the only thing left that can stop
    // the two buttons.
    setCoins(1000);
    // The turn is kept in two places, the shared state and the scene's flags, and both are moved
    // away from the player.
    KXSharedData::getSharedInstance()->currentTurn = std::string("C");
    game()->turnFlags[0] = false;
    // Set directly, so that the choice does not depend on a tap being accepted out of turn.
    game()->selectedCard = game()->playerHand[0];
    game()->nextMoveBtn(nullptr);
    game()->one_eye_jack_cheat(nullptr);
    EXPECT_TRUE(coinCalls().empty());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(game()->cheatUses, 0);
    EXPECT_FALSE(game()->playerHand[0]->isOneEyeJack);
}

TEST_F(HelpTest, TheThirdCheatIsRefusedEvenAfterTwoUnpaidOnes) {
    startMatch(55);
    setCoins(499);
    game()->one_eye_jack_cheat(nullptr);  // no card chosen: not counted
    EXPECT_EQ(game()->cheatUses, 0);
    tapHand(0);
    for (int press = 1; press <= 3; ++press) game()->one_eye_jack_cheat(nullptr);
    // Nothing was drained since the press without a card, so three boxes rather than four also
    // show that it passed silently.
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, shortOf(500));
    EXPECT_EQ(shown[1].text, shortOf(500));
    EXPECT_EQ(shown[2].text, text("You cannot use it more than twice"));
    for (const auto& box : shown) EXPECT_EQ(box.title, text("Ooops!"));
    // The price is covered now, so the refusal that follows comes from the count of uses, not from
    // the coins.
    setCoins(500);
    game()->one_eye_jack_cheat(nullptr);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(coinCalls().empty());
    EXPECT_FALSE(game()->selectedCard->isOneEyeJack);
}

TEST_F(HelpTest, ACheatedCardRemovesLikeAOneEyedJack) {
    startMatch(56);
    setCoins(500);
    setHand(game()->playerHand, {"s 2", "h 5"});
    game()->putChip(6, 2, 2);
    tapHand(0);
    game()->one_eye_jack_cheat(nullptr);
    EXPECT_EQ(coinCalls(), std::vector<std::string>{"[-500]"});
    Card* cheated = game()->playerHand[0];
    // The card takes on the jack's flags but keeps its own picture.
    EXPECT_TRUE(cheated->isJack);
    EXPECT_TRUE(cheated->isOneEyeJack);
    EXPECT_EQ(cheated->getPictureName(), "cards_new/s 2.png");
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("s 2", x, y));
    tapCell(x, y);  // its own picture no longer takes it
    EXPECT_FALSE(game()->boardState.at(x, y).hasChip());
    tapCell(6, 2);
    EXPECT_FALSE(game()->boardState.at(6, 2).hasChip());
    // The cheated card has left the hand, so the second card moves to the front.
    EXPECT_EQ(handOf(match()).front(), "h 5");
}

TEST_F(HelpTest, ACheatedTwoEyedJackPlacesAndRemoves) {
    startMatch(57);
    setCoins(1000);
    setHand(game()->playerHand, {"d 11", "c 11"});
    game()->putChip(5, 5, 2);
    // Two uses are the limit for a match, and 1000 coins cover both at 500 each.
    for (int k = 0; k < 2; ++k) {
        tapHand(k);
        game()->one_eye_jack_cheat(nullptr);
    }
    ASSERT_TRUE(game()->playerHand[0]->isTwoEyeJack && game()->playerHand[0]->isOneEyeJack);
    ASSERT_TRUE(game()->playerHand[1]->isTwoEyeJack && game()->playerHand[1]->isOneEyeJack);
    tapHand(0);
    tapCell(5, 5);  // removes the computer's chip
    EXPECT_FALSE(game()->boardState.at(5, 5).hasChip());
    // The other one places, on the player's next turn.
    KXSharedData::getSharedInstance()->currentTurn = std::string("P1");
    game()->turnFlags[0] = true;
    // The first jack is gone, so the other one is now at position 0.
    tapHand(0);
    tapCell(4, 4);
    EXPECT_EQ(game()->boardState.at(4, 4).chipOwner, 1);
}

// The status bar's coin label is rewritten from "coins" at once after the hint and the power-up
// (the store moved on since the bar was built; the backend's answer comes later).
TEST_F(HelpTest, HintAndPowerUpRewriteTheCoinLabelAtOnce) {
    for (bool cheat : {false, true}) {
        startMatch(56);
        ASSERT_NE(game()->statusBar, nullptr);
        ASSERT_NE(game()->statusBar->coinsLabel, nullptr);
        setCoins(cheat ? 901 : 701);
        // Shows that the label is stale before the press; without this, the check at the end could
        // pass with no rewrite at all.
        EXPECT_NE(game()->statusBar->coinsLabel->getString(), cheat ? "901" : "701");
        if (cheat) {
            tapHand(0);
            game()->one_eye_jack_cheat(nullptr);
        } else {
            game()->nextMoveBtn(nullptr);
        }
        EXPECT_EQ(coinCalls().size(), 1u);
        // The label shows the stored figure with no price taken off: 901 after a power-up, not 901
        // - 500 = 401.
        EXPECT_EQ(game()->statusBar->coinsLabel->getString(), cheat ? "901" : "701");
    }
}

}  // namespace
}  // namespace match_testing
