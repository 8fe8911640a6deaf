// The table's controls: the voice button, the leave confirmation, the help pause.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/Card.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/HelpLayer.h"
#include "game/screens/LanguageManager.h"

namespace match_testing {
namespace {

class ControlsTest : public MatchTest {
  protected:
    // The language is kept in the store and would carry over to later tests, so it is put back.
    void TearDown() override { setArabic(false); }
    static void setArabic(bool arabic) {
        qe::KeyValueStore::getInstance().setBoolForKey("LANGUAGE", arabic);
        // The manager takes up the stored choice when it is told to update, so the key is written
        // first.
        LanguageManager::getInstance()->updateLanguage();
    }
    // Visible buttons made from `picture`.
    size_t visible(const char* picture) {
        size_t n = 0;
        auto found = send(std::string(R"({"cmd":"find","picture":")") + picture + "\"}");
        // Nodes of other types can show the same picture; those whose type starts with "MenuItem"
        // are counted.
        for (auto& node : found["nodes"].GetArray())
            n += std::string(node["type"].GetString()).starts_with("MenuItem");
        return n;
    }
};

// Cells marked for the chosen card, and the free cells of the board showing `card` (any free
// cell but the corners when `card` is empty), read from the match report.
int markedCells(KXGameplay* game) {
    int n = 0;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            if (Card* cell = game->cellAt(x, y))
                n += cell->getChildByTag(KXGameplay::kTargetTag) != nullptr;
    return n;
}
int freeCellsShowing(const rapidjson::Value& report, const std::string& card) {
    int n = 0;
    for (const auto& cell : report["board"].GetArray()) {
        const std::string shown = cell["card"].GetString();
        // The corners' names start with "j" and a space. Jacks do not clash with this, as their
        // names start with a suit, as in "c 11".
        if (cell["hasChip"].GetBool() || shown.rfind("j ", 0) == 0) continue;
        n += card.empty() || shown == card;
    }
    return n;
}

// Chooses a card of each kind and compares the marks with cells counted from the report, then
// plays one, and last repeats the choice with the setting off.
TEST_F(ControlsTest, TheChosenCardsCellsAreMarkedUntilItIsPlayed) {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    store.setBoolForKey(KXGameplay::kShowTargetsKey, true);
    startMatch(13);
    setHand(game()->playerHand, {"h 5", "c 11", "s 11"});
    tapHand(0);
    const int fives = freeCellsShowing(match(), "h 5");
    // Without this, no marks and no free cells would compare as equal and prove nothing.
    ASSERT_GT(fives, 0);
    EXPECT_EQ(markedCells(game()), fives);
    tapHand(1);  // two-eyed: every free cell
    EXPECT_EQ(markedCells(game()), freeCellsShowing(match(), ""));
    tapHand(2);  // one-eyed, and no chip of the computer's yet: nowhere
    EXPECT_EQ(markedCells(game()), 0);

    // Played: the marks go.
    tapHand(0);
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("h 5", x, y));
    tapCell(x, y);
    advance(0.1);
    // Makes sure that the card was really played, so the marks went because of the play and not
    // after a refused tap.
    EXPECT_TRUE(boardOf(match()).at(x, y).hasChip());
    EXPECT_EQ(markedCells(game()), 0);

    // Switched off, nothing is marked.
    store.setBoolForKey(KXGameplay::kShowTargetsKey, false);
    startMatch(13);
    tapHand(0);
    EXPECT_EQ(markedCells(game()), 0);
    // The setting is stored and outlasts the match, so it is switched on again for what follows.
    store.setBoolForKey(KXGameplay::kShowTargetsKey, true);
}

TEST_F(ControlsTest, TheVoiceButtonShowsOnlyInAnAutoPilotMatchOffline) {
    for (bool autoPilot : {false, true}) {
        // The other three buttons are checked in both kinds of match, so the voice button is the
        // one difference.
        startMatch(11, std::string(R"(,"autoPilot":)") + (autoPilot ? "true" : "false"));
        EXPECT_EQ(visible("UI/voice_btm.png"), autoPilot ? 1u : 0u) << autoPilot;
        EXPECT_EQ(visible("UI/msg_btm.png"), 1u);
        EXPECT_EQ(visible("UI/nextmove_btm.png"), 1u);
        EXPECT_EQ(visible("UI/exit_btm.png"), 1u);
    }
}

TEST_F(ControlsTest, TheLeavePopUpSaysTheSentenceOfTheLanguage) {
    struct Case {
        bool arabic;
        std::string sentence;
    };
    setArabic(true);
    const std::string arabicSentence = LanguageManager::getInstance()->getStringForKey(
        "Are you sure you want to leave the board ?");
    // If the lookup gave back its own key there would be no translation, and the Arabic case below
    // would not test one.
    ASSERT_NE(arabicSentence, "Are you sure you want to leave the board ?");
    for (const Case& c : {Case{false, "Are you sure you want \n to leave the board ?"},
                          Case{true, arabicSentence}}) {
        // The language is set before the match starts, so the table and its pop-up are built with
        // it.
        setArabic(c.arabic);
        startMatch(12);
        ASSERT_TRUE(send(R"({"cmd":"tap","picture":"UI/exit_btm.png"})")["ok"].GetBool());
        CustomPopUP* popUp = nullptr;
        // The pop-up is a direct child of the game, found by its type.
        for (qe::Node* child : game()->getChildren())
            if (auto* p = dynamic_cast<CustomPopUP*>(child)) popUp = p;
        ASSERT_NE(popUp, nullptr);
        EXPECT_EQ(popUp->context, "GamePlay");
        EXPECT_EQ(popUp->getLocalZOrder(), 10002);
        ASSERT_NE(popUp->messageLabel, nullptr);
        EXPECT_EQ(popUp->messageLabel->getString(), c.sentence) << c.arabic;
        EXPECT_EQ(effects().front(), "sounds/button2.mp3");
    }
}

TEST_F(ControlsTest, LeavingThroughTheExitButtonReportsALossAndRaisesTheCounters) {
    auto& store = qe::KeyValueStore::getInstance();
    // The counters may already hold values from earlier matches, so the test compares differences.
    const int offline = store.getIntegerForKey("TWENTY_OFFLINE_MATCHES");
    const int vsComputer = store.getIntegerForKey("TEN_SEQ_MATCH_VS_COMP");
    const int online = store.getIntegerForKey("TWENTY_ONLINE_MATCHES");
    startMatch(13);
    send(R"({"cmd":"tap","picture":"UI/exit_btm.png"})");
    ASSERT_TRUE(send(R"({"cmd":"tap","picture":"UI/yes.png"})")["ok"].GetBool());
    // Gives the change to the main menu time to finish before the scene is read.
    advance(1);
    EXPECT_EQ(std::string(send(R"({"cmd":"tree"})")["scene"].GetString()), "KXMainMenu");
    EXPECT_EQ(store.getIntegerForKey("TWENTY_OFFLINE_MATCHES"), offline + 1);
    EXPECT_EQ(store.getIntegerForKey("TEN_SEQ_MATCH_VS_COMP"), vsComputer + 1);
    EXPECT_EQ(store.getIntegerForKey("TWENTY_ONLINE_MATCHES"), online);
    std::vector<std::string> reports;
    for (auto& call : javaCalls())
        if (call.method == "updateWinLose" || call.method == "updateAchievements" ||
            call.method == "playerQuit")
            reports.push_back(call.method + call.argsJson);
    // "playerQuit" is let through the filter above so that this comparison also proves it was not
    // sent in an offline match.
    EXPECT_EQ(reports, (std::vector<std::string>{"updateAchievements[]", "updateWinLose[false]"}));
}

TEST_F(ControlsTest, NoOnTheLeavePopUpKeepsTheMatchGoing) {
    startMatch(14);
    const int before = match()["moveSeconds"].GetInt();
    send(R"({"cmd":"tap","picture":"UI/exit_btm.png"})");
    ASSERT_TRUE(send(R"({"cmd":"tap","picture":"UI/no.png"})")["ok"].GetBool());
    // Two whole seconds and a small margin, so that the counter has dropped by exactly 2 and not
    // yet by 3.
    advance(2.05);
    EXPECT_EQ(match()["moveSeconds"].GetInt(), before - 2);
    EXPECT_TRUE(javaCalls("updateWinLose").empty());
}

TEST_F(ControlsTest, HelpFreezesTheCounterAndClosingItResumesFromTheSameValue) {
    startMatch(15);
    advance(3);
    const int before = match()["moveSeconds"].GetInt();
    ASSERT_TRUE(send(R"({"cmd":"tap","picture":"UI/help_btm.png"})")["ok"].GetBool());
    EXPECT_EQ(visible("UI/exit_btm.png"), 0u);  // hidden under the help
    advance(10);
    // Ten seconds under the help cost the player nothing.
    EXPECT_EQ(match()["moveSeconds"].GetInt(), before);
    ASSERT_NE(HelpLayer::getInstance(), nullptr);
    // Calls the back button's handler directly instead of tapping it.
    HelpLayer::getInstance()->helpBtnBack(nullptr);
    EXPECT_EQ(visible("UI/exit_btm.png"), 1u);
    advance(2.05);
    // Counts on from the frozen value: with 27 left when the help opened, 25 are left now, not 15.
    EXPECT_EQ(match()["moveSeconds"].GetInt(), before - 2);
}

}  // namespace
}  // namespace match_testing
