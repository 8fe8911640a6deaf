// The help overlay over a match: one tip at a time, the darkened table, and closing it, which
// shows the controls again and resumes an offline match's move timer.
#include "SecondaryFixture.h"
#include "engine/scene/Menu.h"
#include "game/core/KXGameplay.h"
#include "game/progress/StatusBar.h"
#include "game/screens/HelpLayer.h"

using namespace secondary_testing;

namespace {

// Each test runs on an offline match started from a fixed seed, with the match object kept in
// `game`. Tests open the help by tapping the match's own help button, then drive it by taps or
// direct calls. They judge the outcome from the tips on show, the node tree, the scheduled
// callbacks and the seconds the match reports. Opening must come after the match is up, because
// the overlay covers and explains that match's controls.
class HelpTest : public SecondaryTest {
  protected:
    void SetUp() override {
        SecondaryTest::SetUp();
        auto reply = command(R"({"cmd":"debug.startOfflineMatch","seed":21})");
        ASSERT_TRUE(reply["ok"].GetBool());
        advance(2.5);
        game = KXGameplay::getInstance();
        ASSERT_NE(game, nullptr);
    }
    // The online test changes this shared setting, which outlives the test, so it is put back
    // here.
    void TearDown() override { shared()->gameMode = "offline"; }
    HelpLayer* openHelp() {
        // The checks here are EXPECT because a gtest ASSERT can't be used in a function that
        // returns a value. Callers therefore test the result for null themselves.
        EXPECT_TRUE(tapPicture("UI/help_btm.png"));
        HelpLayer* help = HelpLayer::getInstance();
        EXPECT_NE(help, nullptr);
        return help;
    }
    // Gives the indexes in rising order and skips empty slots. Comparing the result with a
    // one-element list proves both that the wanted tip shows and that the others are hidden.
    static std::vector<int> tipsOnShow(const HelpLayer* help) {
        std::vector<int> out;
        for (int i = 0; i < HelpLayer::kTipCount; ++i)
            if (help->tips[i] && help->tips[i]->isVisible()) out.push_back(i);
        return out;
    }
    // The first menu item under `root` made from `picture`.
    static const qe::Node* buttonWithPicture(const qe::Node* root, const std::string& picture) {
        // Depth first: a child is tested before its own subtree, and `root` itself is not tested.
        // The cast passes over plain sprites that use the same picture.
        for (const qe::Node* child : root->getChildren()) {
            if (dynamic_cast<const qe::MenuItem*>(child) && child->getPictureName() == picture)
                return child;
            if (const qe::Node* found = buttonWithPicture(child, picture)) return found;
        }
        return nullptr;
    }
    static int moveSeconds() { return command(R"({"cmd":"match"})")["moveSeconds"].GetInt(); }
    KXGameplay* game = nullptr;
};

TEST_F(HelpTest, EveryHotSpotShowsItsOwnTipAndOnlyThat) {
    HelpLayer* help = openHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getLocalZOrder(), 10004);
    struct Case {
        const char* picture;
        int index;  // among the hot spots with that picture
        int tip;
    };
    // For the profile picture the index is the position among the children of `statusBarSpots`, so
    // their order has to be profile, coins, XP. For the others it counts the matches on the whole
    // screen.
    const Case cases[] = {{"UI/Help-UI/exit.png", 0, HelpLayer::kExitTip},
                          {"UI/Help-UI/setting.png", 0, HelpLayer::kSettingsTip},
                          {"UI/Help-UI/chatting.png", 0, HelpLayer::kCheatTip},
                          {"UI/Help-UI/hints.png", 0, HelpLayer::kHintTip},
                          {"UI/Help-UI/sound.png", 0, HelpLayer::kVoiceTip},
                          {"UI/profile_btm.png", 0, HelpLayer::kProfileTip},
                          {"UI/profile_btm.png", 1, HelpLayer::kCoinsTip},
                          {"UI/profile_btm.png", 2, HelpLayer::kXpTip}};
    // Nothing closes a tip between cases, so from the second case on this also proves that a new
    // tip replaces the previous one.
    for (const Case& c : cases) {
        // The status bar's spots share their picture with the match's own profile button.
        const bool barSpot = std::string(c.picture) == "UI/profile_btm.png";
        ASSERT_TRUE(
            barSpot ? tapNode(help->statusBarSpots->getChildren().at(static_cast<size_t>(c.index)))
                    : tapPicture(c.picture, c.index))
            << c.picture;
        EXPECT_EQ(tipsOnShow(help), std::vector<int>{c.tip}) << c.picture;
        // This has to be read before time advances, while the growing has not begun; 0.3 s later
        // the tip is at full scale.
        EXPECT_EQ(help->tips[c.tip]->getScale(), 0);  // it grows from nothing
        advance(0.3);
        EXPECT_FLOAT_EQ(help->tips[c.tip]->getScale(), shared()->screenScale) << c.picture;
    }
    // The darkened table (here its middle, where no hot spot lies) hides the tip.
    ASSERT_TRUE(tapAt(centreOf(game->boardLayer)));
    EXPECT_TRUE(tipsOnShow(help).empty());
}

TEST_F(HelpTest, HotSpotsLieOverTheControlsTheyExplain) {
    HelpLayer* help = openHelp();
    ASSERT_NE(help, nullptr);
    // Profile spots are left out: they share one picture, and the lookup below returns just the
    // first match.
    const std::pair<const char*, const char*> pairs[] = {
        {"UI/Help-UI/exit.png", "UI/exit_btm.png"},
        {"UI/Help-UI/setting.png", "UI/settings_btm.png"},
        {"UI/Help-UI/help.png", "UI/help_btm.png"},
        {"UI/Help-UI/chatting.png", "UI/msg_btm.png"},
        {"UI/Help-UI/hints.png", "UI/nextmove_btm.png"}};
    for (auto [spot, control] : pairs) {
        const qe::Node* hot = buttonWithPicture(help->hotSpots, spot);
        const qe::Node* under = buttonWithPicture(game, control);
        ASSERT_NE(hot, nullptr) << spot;
        ASSERT_NE(under, nullptr) << control;
        EXPECT_NEAR(centreOf(hot).x, centreOf(under).x, 0.5) << spot;
        EXPECT_NEAR(centreOf(hot).y, centreOf(under).y, 0.5) << spot;
        // Its size is the control's.
        EXPECT_NEAR(worldBox(hot).size.width, worldBox(under).size.width, 0.5) << spot;
    }
}

TEST_F(HelpTest, ClosingTheHelpOfAnOfflineMatchResumesTheMoveTimer) {
    // Read before the help opens, so the five seconds spent under the overlay can be compared with
    // it.
    const int before = moveSeconds();
    HelpLayer* help = openHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(game->topButtons->isVisible());
    advance(5);
    EXPECT_EQ(moveSeconds(), before);  // paused
    ASSERT_TRUE(tapPicture("UI/Help-UI/help.png"));
    advance(0.1);
    EXPECT_EQ(HelpLayer::getInstance(), nullptr);
    EXPECT_TRUE(game->isScheduled("tick"));
    EXPECT_TRUE(game->isScheduled("countDown"));
    EXPECT_TRUE(game->topButtons->isVisible());
    EXPECT_TRUE(game->playerButtons->isVisible());
    EXPECT_TRUE(game->statusBar->isVisible());
    advance(3);
    // Only a decrease is asked for, so the exact point within a second at which the countdown
    // resumes does not matter.
    EXPECT_LT(moveSeconds(), before);
}

TEST_F(HelpTest, ClosingTheHelpOfAnOnlineMatchLeavesItsTimerAlone) {
    HelpLayer* help = openHelp();
    ASSERT_NE(help, nullptr);
    // Removed by hand while the help is open, so if closing scheduled it again the last check
    // would see it. Only the mode setting is changed to online; the match underneath is still the
    // offline one from SetUp.
    game->unschedule("countDown");
    shared()->gameMode = "online";
    help->helpBtnBack(nullptr);
    advance(0.1);
    EXPECT_TRUE(game->isScheduled("tick"));
    EXPECT_FALSE(game->isScheduled("countDown"));
}

}  // namespace
