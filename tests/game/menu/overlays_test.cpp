// The layers the menus put on top of themselves: the zoom mode screen, the loading overlay and
// the confirmation pop-up.
#include <fstream>
#include <set>
#include <sstream>

#include "FrontEndFixture.h"
#include "engine/storage/FileUtils.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/SelectMode.h"

using namespace frontend_testing;

namespace {

class OverlayTest : public FrontEndTest {
  protected:
    // The confirmations are shared by the whole process, and the tests install lambdas that
    // capture their own locals by reference. Emptying them after each test keeps a later test from
    // calling into a stack frame that has ended.
    void TearDown() override { CustomPopUP::confirmations() = {}; }
};

// Reads the store's file rather than the store itself, so a value that was set but not yet flushed
// does not show up. A file that cannot be opened gives an empty string.
std::string storeFileText() {
    std::ifstream in(qe::KeyValueStore::getInstance().filePath());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Checks with EXPECT, because ASSERT returns without a value and needs a void function. The result
// can therefore be null, and callers assert on it before they use it.
SelectMode* openModeScreen(KXMainMenu* menu) {
    EXPECT_TRUE(tapPicture("UI/modes_icon.png"));
    SelectMode* mode = SelectMode::getInstance();
    EXPECT_NE(mode, nullptr);
    EXPECT_EQ(mode ? mode->getParent() : nullptr, menu);
    return mode;
}

}  // namespace

// ---- zoom mode ------------------------------------------------------------------------------

TEST_F(OverlayTest, ModeSwitchOpensOnOnlyForModeTwo) {
    struct Case {
        const char* stored;  // nullptr: the key is missing
        bool on;
    };
    // Of the stored texts tried here only "ZoomTwo" turns the switch on; a missing key counts as
    // off.
    for (const Case c : {Case{"ZoomTwo", true}, Case{"ZOOM_PINCH", false}, Case{"ZoomOne", false},
                         Case{nullptr, false}}) {
        KXMainMenu* menu = freshMenu(0.1);
        // The key is written after the menu is built and before the screen opens, so the switch
        // has to follow the store as it stands at opening.
        if (c.stored)
            store().setStringForKey("MODE_SELECTED", c.stored);
        else
            store().deleteValueForKey("MODE_SELECTED");
        SelectMode* mode = openModeScreen(menu);
        ASSERT_NE(mode, nullptr);
        ASSERT_NE(mode->modeSwitch, nullptr);
        EXPECT_EQ(mode->modeSwitch->isOn(), c.on) << (c.stored ? c.stored : "(missing)");
        EXPECT_EQ(mode->getLocalZOrder(), KXMainMenu::kOpenedLayerZ);
    }
}

TEST_F(OverlayTest, EachModeChangeIsStoredAndFlushedAtOnce) {
    store().setStringForKey("MODE_SELECTED", "ZoomOne");
    KXMainMenu* menu = freshMenu(0.1);
    SelectMode* mode = openModeScreen(menu);
    ASSERT_NE(mode, nullptr);
    ASSERT_FALSE(mode->modeSwitch->isOn());

    struct Step {
        bool on;
        const char* stored;
        const char* logged;
    };
    // The steps depend on their order: the switch starts off, the first tap turns it on and the
    // second starts from there and turns it off again.
    for (const Step s :
         {Step{true, "ZoomTwo", "Mode2"}, Step{false, "ZOOM_PINCH", "Mode1 - Pinch Zoom"}}) {
        // The focus text and the log are emptied before each tap, so what is found afterwards
        // comes from this step and not from the one before.
        shared()->zoomFocus.clear();
        qe::drainLogLines();
        const qe::Vec2 at = centreOf(mode->modeSwitch);
        tapAt(at.x, at.y);
        advance(0.3);
        ASSERT_EQ(mode->modeSwitch->isOn(), s.on);
        EXPECT_EQ(shared()->zoomType, s.stored);
        EXPECT_EQ(shared()->zoomFocus, "TableZoom");
        EXPECT_EQ(store().getStringForKey("MODE_SELECTED"), s.stored);
        // Flushed: the file on disk holds the new value already.
        EXPECT_NE(storeFileText().find(s.stored), std::string::npos) << s.stored;
        auto logged = qe::drainLogLines();
        EXPECT_NE(std::find(logged.begin(), logged.end(), s.logged), logged.end()) << s.logged;
    }
    // The file did start from "ZoomOne", so its absence shows that the old value was overwritten
    // on disk. The finds in the loop have already shown that the file could be read.
    EXPECT_EQ(storeFileText().find("ZoomOne"), std::string::npos)
        << "switching off never stores \"ZoomOne\"";
}

TEST_F(OverlayTest, ModeScreenBlocksTheMenuUntilItsBackButton) {
    KXMainMenu* menu = freshMenu();
    SelectMode* mode = openModeScreen(menu);
    ASSERT_NE(mode, nullptr);
    // A true result here says only that the picture was found and tapped. Whether the menu reacted
    // is read from popUpPanel, which must stay null while the mode screen lies on top.
    ASSERT_TRUE(tapPicture("UI/play-now.png"));
    EXPECT_EQ(menu->popUpPanel, nullptr) << "the play box was reached through the mode screen";
    ASSERT_TRUE(tapPicture("UI/back.png"));
    advance(0.1);
    // The pointer is read after the screen has left the menu, so this relies on the object
    // outliving its removal.
    EXPECT_EQ(mode->getParent(), nullptr);
    ASSERT_TRUE(tapPicture("UI/play-now.png"));
    EXPECT_NE(menu->popUpPanel, nullptr);
}

// ---- loading overlay ------------------------------------------------------------------------

TEST_F(OverlayTest, LoadingOverlayKindsChooseTheirButton) {
    struct Case {
        int kind;
        const char* picture;  // nullptr: no button
        bool shown;
    };
    // Kind 3 differs from kinds 0 and 7: it does own a back button, but a hidden one, while the
    // other two have a null button.
    for (const Case c :
         {Case{1, "UI/cancel.png", true}, Case{2, "UI/back.png", true},
          Case{3, "UI/back.png", false}, Case{0, nullptr, false}, Case{7, nullptr, false}}) {
        KXMainMenu* menu = freshMenu(0.1);
        LoadingScene* overlay = LoadingScene::create(c.kind);
        ASSERT_NE(overlay, nullptr);
        menu->addChild(overlay, 1000, 77);
        EXPECT_EQ(overlay->kind, c.kind);
        // The checks further down dereference the button, so the kinds without one stop here.
        if (!c.picture) {
            EXPECT_EQ(overlay->button, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(overlay->button, nullptr) << c.kind;
        EXPECT_EQ(overlay->button->getPictureName(), c.picture);
        EXPECT_EQ(overlay->button->isVisible(), c.shown) << c.kind;
        EXPECT_EQ(onShow(c.picture), c.shown) << c.kind;
    }
}

TEST_F(OverlayTest, CancellingStopsTheSearchOnlyOnline) {
    // Offline runs first, so its expected count of 0 cannot be disturbed by the call that the
    // online pass makes. The overlay goes away in both modes; only the Java call depends on the
    // mode.
    for (const char* mode : {"offline", "online"}) {
        KXMainMenu* menu = freshMenu(0.1);
        shared()->gameMode = mode;
        menu->addChild(LoadingScene::create(1), 1000, 77);
        ASSERT_TRUE(tapPicture("UI/cancel.png"));
        EXPECT_EQ(menu->getChildByTag(77), nullptr) << mode;
        EXPECT_EQ(count(javaMethods(), "cancleMatch"), std::string(mode) == "online" ? 1 : 0)
            << mode;
    }
}

TEST_F(OverlayTest, LoadingOverlaySwallowsTouchesAndSpins) {
    KXMainMenu* menu = freshMenu();
    // Kind 3 shows no button, so it is the overlay's own touch handling that has to stop the tap.
    LoadingScene* overlay = LoadingScene::create(3);
    menu->addChild(overlay, 100, 95);
    ASSERT_TRUE(tapPicture("UI/play-now.png"));
    EXPECT_EQ(menu->popUpPanel, nullptr) << "a touch went through the overlay";

    ASSERT_NE(overlay->spinner, nullptr);
    std::set<std::string> frames;
    // Sixty steps of 1/60 s make one second, in which the spinner must complete at least one turn.
    // The set drops repeats, so a frame that stays up for several steps counts once.
    for (int i = 0; i < 60; ++i) {
        advance(1.0 / 60);
        frames.insert(overlay->spinner->getSpriteFrame()->getFileName());
    }
    EXPECT_EQ(frames.size(), static_cast<size_t>(LoadingScene::kSpinnerFrames))
        << "one turn shows every frame";
    // The size alone would accept the right number of wrong pictures. Together with these names,
    // numbered from 1 and not from 0, it fixes the set exactly.
    for (int n = 1; n <= LoadingScene::kSpinnerFrames; ++n)
        EXPECT_TRUE(frames.count("UI/loading/" + std::to_string(n) + ".png")) << n;
}

// ---- confirmation pop-up ----------------------------------------------------------------------

TEST_F(OverlayTest, YesConfirmsTheOperationOfItsContext) {
    struct Case {
        const char* context;
        const char* mode;
        const char* confirmed;
        bool quits;
    };
    // "GamePlay" and "room" each have their own operation, and the other contexts tried, the empty
    // one included, fall to roomSettings. Quitting needs both "GamePlay" and online: "room" while
    // online sends no playerQuit.
    const Case cases[] = {
        {"GamePlay", "offline", "gamePlay", false}, {"GamePlay", "online", "gamePlay", true},
        {"room", "online", "room", false},          {"settings", "offline", "roomSettings", false},
        {"", "offline", "roomSettings", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> confirmed;
        // All three operations are installed, so a wrong choice shows as a wrong name and not just
        // as silence. They capture this pass's vector by reference and so must be installed anew
        // in each pass.
        CustomPopUP::confirmations().gamePlay = [&] { confirmed.push_back("gamePlay"); };
        CustomPopUP::confirmations().room = [&] { confirmed.push_back("room"); };
        CustomPopUP::confirmations().roomSettings = [&] { confirmed.push_back("roomSettings"); };
        KXMainMenu* menu = freshMenu(0.1);
        shared()->gameMode = c.mode;
        menu->addChild(CustomPopUP::create("Leave?", c.context), 10002, 55);
        ASSERT_TRUE(tapPicture("UI/yes.png")) << c.context;
        // Comparing the whole vector also catches an operation that runs twice or a second one
        // that runs along with it.
        EXPECT_EQ(confirmed, std::vector<std::string>{c.confirmed}) << c.context << " " << c.mode;
        EXPECT_EQ(count(javaMethods(), "playerQuit"), c.quits ? 1 : 0)
            << c.context << " " << c.mode;
        EXPECT_EQ(menu->getChildByTag(55), nullptr) << c.context;
    }
}

TEST_F(OverlayTest, NoAndTouchesBesideTheButtonsConfirmNothing) {
    int confirmed = 0;
    CustomPopUP::confirmations().gamePlay = [&] { ++confirmed; };
    KXMainMenu* menu = freshMenu(0.1);
    // Online with "GamePlay" is the combination in which yes would both confirm and send
    // playerQuit, so the two zeros at the end carry weight.
    shared()->gameMode = "online";

    menu->addChild(CustomPopUP::create("Leave?", "GamePlay"), 10002, 55);
    ASSERT_TRUE(tapPicture("UI/no.png"));
    EXPECT_EQ(menu->getChildByTag(55), nullptr);

    menu->addChild(CustomPopUP::create("Leave?", "GamePlay"), 10002, 56);
    const qe::Vec2 o = qe::Director::getInstance().getVisibleOrigin();
    // A point three units in from the corner of the visible area lies beside both buttons. Such a
    // touch closes the pop-up as no does, and must not travel on to the menu.
    tapAt(o.x + 3, o.y + 3);
    EXPECT_EQ(menu->getChildByTag(56), nullptr);
    EXPECT_EQ(menu->popUpPanel, nullptr) << "the touch reached the menu below";

    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(count(javaMethods(), "playerQuit"), 0);
}

// Nothing is installed in this test, so yes meets an empty operation and must still close the
// pop-up without calling it.
TEST_F(OverlayTest, YesWithoutAnInstalledOperationOnlyCloses) {
    KXMainMenu* menu = freshMenu(0.1);
    menu->addChild(CustomPopUP::create("Delete?", "room"), 10002, 55);
    ASSERT_TRUE(tapPicture("UI/yes.png"));
    EXPECT_EQ(menu->getChildByTag(55), nullptr);
}

TEST_F(OverlayTest, ConfirmingMayRemoveTheScreenThatHoldsThePopUp) {
    KXMainMenu* menu = freshMenu(0.1);
    const size_t children = menu->getChildrenCount();
    qe::Layer* screen = qe::Layer::create();
    menu->addChild(screen, 500);
    screen->addChild(CustomPopUP::create("Delete?", "room"));
    // The pop-up is a child of the screen, so this removes it too while its own yes handler is
    // still running. The handler must cope with being detached before the operation returns.
    CustomPopUP::confirmations().room = [screen] { screen->removeFromParent(); };
    ASSERT_TRUE(tapPicture("UI/yes.png"));
    // One more stretch of time runs after the removal, so trouble left behind by it would surface
    // before the checks.
    advance(0.1);
    EXPECT_EQ(menu->getChildrenCount(), children);
    EXPECT_FALSE(onShow("UI/yes.png"));
}
