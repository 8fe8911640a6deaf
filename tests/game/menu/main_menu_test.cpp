// The main menu: its boxes and buttons, pop-ups and their blockers, the online search, the
// auto-pilot request, the rooms flow, the invitation badge and the back key.
#include <algorithm>

#include "FrontEndFixture.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/progress/StatusBar.h"
#include "game/screens/LoadingScene.h"

#if __has_include("game/core/KXGameplay.h")
// Set only when the match's header exists, so the menu tests also build without it and then leave
// out the steps that enter a match.
#define MENU_TEST_HAS_GAMEPLAY 1
#include "game/core/KXGameplay.h"
#endif

using namespace frontend_testing;

namespace {

class MainMenuTest : public FrontEndTest {};

const std::string kPlayBox = "UI/play-now.png";
const std::string kPrivateBox = "UI/private-room.png";
const std::string kProBox = "UI/prof-room.png";
const std::string kPlayOnline = "UI/play-online.png";
const std::string kPlayComputer = "UI/play-against-computer.png";
const std::string kOk = "UI/ok.png";

// Names the scene on show; the tests compare it after a scene change has had time to finish.
std::string runningScreen() {
    return command(R"({"cmd":"tree"})")["scene"].GetString();
}

// Copies the names out of the card dictionary and returns an empty list when the key is missing.
// The key is spelled as the lookup needs it.
std::vector<std::string> dummyPlayers() {
    std::vector<std::string> names;
    auto it = shared()->cardDictionary.find("DummyPalyers");
    if (it != shared()->cardDictionary.end())
        for (auto& v : it->second.asValueVector()) names.push_back(v.asString());
    return names;
}

}  // namespace

TEST_F(MainMenuTest, ProfessionalRoomsOpenOnlyFromFiftyExperiencePoints) {
    struct Case {
        int xp;
        bool opens;
    };
    // The values lie on both sides of the limit: 49 is refused and 50 is the first to open the
    // rooms.
    for (const Case c : {Case{0, false}, Case{49, false}, Case{50, true}, Case{51, true}}) {
        store().setIntegerForKey("xp", c.xp);
        KXMainMenu* menu = freshMenu();
        ASSERT_TRUE(tapPicture(kProBox)) << c.xp;
        // Taken right after the tap with no time in between, because the request, when there is
        // one, is made within the touch itself.
        auto calls = javaCalls();
        auto rooms = std::find_if(calls.begin(), calls.end(),
                                  [](auto& k) { return k.method == "getRoomsOfPlayer"; });
        // Expected in all four cases: the tap marks the rooms as professional even when the points
        // are too few to open them.
        EXPECT_TRUE(shared()->isProRoom);
        if (c.opens) {
            ASSERT_NE(rooms, calls.end()) << c.xp;
            EXPECT_EQ(rooms->argsJson, "[true]");
            EXPECT_NE(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr) << c.xp;
            EXPECT_EQ(menu->popUpPanel, nullptr) << c.xp;
        } else {
            EXPECT_EQ(rooms, calls.end()) << c.xp;
            EXPECT_EQ(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr) << c.xp;
            ASSERT_NE(menu->popUpPanel, nullptr) << c.xp;
            EXPECT_TRUE(onShow(kOk)) << c.xp;
            // freshMenu() dropped the earlier log lines, so a refusal found here comes from this
            // tap. It is compared in the current language, as the player would read it.
            auto logged = qe::drainLogLines();
            const std::string refusal = LanguageManager::getInstance()->getStringForKey(
                "You must have at least \n 50 xp points to enable \n this feature");
            EXPECT_NE(std::find(logged.begin(), logged.end(), refusal), logged.end()) << c.xp;
        }
    }
}

TEST_F(MainMenuTest, MessagePopUpBlocksEverythingButItsOkButton) {
    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture("UI/championship.png"));
    advance(0.5);
    ASSERT_NE(menu->popUpPanel, nullptr);
    // The blocker is reachable both by its tag and through popUpBlocker; both must lead to the
    // same node, and both must be empty once the message has closed.
    ASSERT_EQ(menu->getChildByTag(KXMainMenu::kMessageBlockerTag), menu->popUpBlocker);

    // The private rooms box lies beside the panel: a tap there reaches the blocker only.
    const qe::Vec2 box = centreOf(menu->privateRoomsBox);
    const qe::Vec2 beside = centreOf(menu->storeBox);
    tapAt(box.x, box.y);
    tapAt(beside.x, beside.y);
    // This read also takes the calls away, so the count of 1 at the end can only come from the tap
    // made after the message closed.
    EXPECT_EQ(count(javaMethods(), "getRoomsOfPlayer"), 0);
    EXPECT_EQ(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr);
    EXPECT_NE(menu->popUpPanel, nullptr) << "a touch beside the OK button closed the message";

    ASSERT_TRUE(tapPicture(kOk));
    EXPECT_EQ(menu->popUpPanel, nullptr);
    EXPECT_EQ(menu->popUpBlocker, nullptr);
    EXPECT_EQ(menu->getChildByTag(KXMainMenu::kMessageBlockerTag), nullptr);
    tapAt(box.x, box.y);
    EXPECT_EQ(count(javaMethods(), "getRoomsOfPlayer"), 1)
        << "the boxes work again once the message is gone";
}

TEST_F(MainMenuTest, PlayPopUpClosesOnATouchBesideItsButtons) {
    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture(kPlayBox));
    advance(0.5);
    ASSERT_TRUE(onShow(kPlayOnline));
    ASSERT_TRUE(onShow(kPlayComputer));
    // The store box lies away from the pop-up's buttons. Unlike a message, this pop-up closes on
    // such a touch, but the touch must go no further than that.
    const qe::Vec2 box = centreOf(menu->storeBox);
    tapAt(box.x, box.y);
    EXPECT_EQ(menu->popUpPanel, nullptr);
    EXPECT_FALSE(onShow(kPlayOnline));
    EXPECT_EQ(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr)
        << "the touch reached no box";
    EXPECT_EQ(count(javaMethods(), "startMultiplayerReal"), 0);
}

TEST_F(MainMenuTest, PlayOnlineResetsTheMatchStateAndSearches) {
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    // Leftovers of an earlier match, each different from the value checked below, so a field that
    // the new search fails to reset shows up.
    bridge->playerNames = {"old"};
    bridge->dealtIndices = {4, 5};
    bridge->myTurn = 1;
    bridge->currentPlayerTurn = 1;
    shared()->isRoomMatch = true;
    shared()->roomMatchExists = true;
    shared()->roomBoardData = {"1,2,3"};
    shared()->removedFullHandCards = {9};
    shared()->totalPlayersInRoom = 4;
    // The counter is not reset between tests, so it is compared with its value before the tap and
    // not with a fixed number.
    const int started = shared()->onlineMatchesStarted;

    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture(kPlayBox));
    advance(0.5);
    ASSERT_TRUE(tapPicture(kPlayOnline));

    EXPECT_EQ(shared()->gameMode, "online");
    EXPECT_EQ(shared()->playersMode, "twoplayers");
    EXPECT_EQ(shared()->numberOfPlayers, 2);
    EXPECT_EQ(shared()->onlineMatchesStarted, started + 1);
    EXPECT_FALSE(shared()->isRoomMatch);
    EXPECT_FALSE(shared()->roomMatchExists);
    EXPECT_TRUE(shared()->roomBoardData.empty());
    EXPECT_TRUE(shared()->removedFullHandCards.empty());
    EXPECT_EQ(shared()->totalPlayersInRoom, 0);
    EXPECT_TRUE(bridge->playerNames.empty());
    EXPECT_TRUE(bridge->dealtIndices.empty());
    EXPECT_EQ(bridge->myTurn, 0);
    EXPECT_EQ(bridge->currentPlayerTurn, 0);

    auto calls = javaCalls();
    // Other calls may be made in between, so only these two are kept; the search has to be started
    // before the sounds are asked for.
    std::vector<std::string> order;
    for (auto& c : calls)
        if (c.method == "startMultiplayerReal" || c.method == "getSoundsOfPlayer")
            order.push_back(c.method);
    EXPECT_EQ(order, (std::vector<std::string>{"startMultiplayerReal", "getSoundsOfPlayer"}));
    auto start = std::find_if(calls.begin(), calls.end(),
                              [](auto& c) { return c.method == "startMultiplayerReal"; });
    ASSERT_NE(start, calls.end());
    // The single argument is the number of players, the same 2 that numberOfPlayers holds.
    EXPECT_EQ(start->argsJson, "[2]");

    qe::Node* overlay = menu->getChildByTag(KXMainMenu::kOnlineLoadingTag);
    ASSERT_NE(dynamic_cast<LoadingScene*>(overlay), nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), 1000);
    EXPECT_EQ(menu->popUpPanel, nullptr);

    // The overlay's cancel button is the way out of the search.
    ASSERT_TRUE(tapPicture("UI/cancel.png"));
    EXPECT_EQ(count(javaMethods(), "cancleMatch"), 1);
    EXPECT_EQ(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr);
}

TEST_F(MainMenuTest, AutoPilotDuringTheSearchStartsAnOfflineMatchAgainstADummyPlayer) {
    // Read first, because with an empty list the later search for the opponent's name could never
    // succeed.
    const std::vector<std::string> names = dummyPlayers();
    ASSERT_FALSE(names.empty()) << "card.plist lists no dummy players";
    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture(kPlayBox));
    advance(0.5);
    ASSERT_TRUE(tapPicture(kPlayOnline));
    ASSERT_NE(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr);

    javaCallback("Java_com_vessik_ParseX_notifAutoPilot", "[]");
    // The observer only schedules the start.
    EXPECT_NE(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr);
    EXPECT_FALSE(shared()->isAutoPilot);
    // One frame at 60 per second is enough for the scheduled start to run; until then the overlay
    // and the old state must still be there.
    advance(1.0 / 60);

    EXPECT_EQ(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr);
    EXPECT_EQ(shared()->gameMode, "offline");
    EXPECT_EQ(shared()->playerName, "You");
    EXPECT_TRUE(shared()->isAutoPilot);
    // The test does not fix which name is picked, only that it comes from the list.
    EXPECT_NE(std::find(names.begin(), names.end(), shared()->opponentName), names.end())
        << shared()->opponentName;
    // With the first observer gone, a late online deal no longer reaches this menu; the auto-pilot
    // observer stays in place.
    EXPECT_FALSE(qe::NotificationCenter::getInstance().hasObserver(menu, "DISTRIBUTE_CARDS"));
    EXPECT_TRUE(qe::NotificationCenter::getInstance().hasObserver(menu, "AUTO_POILET"));
#ifdef MENU_TEST_HAS_GAMEPLAY
    // Leaves time for the change of scene to finish before the running scene is asked for.
    advance(0.6);
    EXPECT_EQ(runningScreen(), "KXGameplay");
#endif
}

TEST_F(MainMenuTest, PlayingAgainstTheComputerSetsTheMatchUp) {
    const int started = shared()->offlineMatchesStarted;
    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture(kPlayBox));
    advance(0.5);
    ASSERT_TRUE(tapPicture(kPlayComputer));
    // These values are set within the tap itself, so they are checked before any time passes; the
    // match scene follows later.
    EXPECT_EQ(shared()->gameMode, "offline");
    EXPECT_EQ(shared()->playerName, "You");
    EXPECT_EQ(shared()->opponentName, "Computer");
    EXPECT_EQ(shared()->offlineMatchesStarted, started + 1);
    EXPECT_EQ(menu->popUpPanel, nullptr);
#ifdef MENU_TEST_HAS_GAMEPLAY
    advance(0.6);
    EXPECT_EQ(runningScreen(), "KXGameplay");
#endif
}

#ifdef MENU_TEST_HAS_GAMEPLAY
// A card.plist that cannot make a match keeps the player on the menu and says why, however
// the match would start; the menu stays usable.
TEST_F(MainMenuTest, AMatchThatCannotBeBuiltStaysOnTheMenuAndSaysWhy) {
    // A full copy, so each case can start from the good dictionary and the last line can put it
    // back for the tests that follow.
    const qe::ValueMap saved = shared()->cardDictionary;
    // Makes a changed copy and leaves the saved dictionary alone, so each case differs from the
    // good one in a single place.
    auto with = [&](auto change) {
        qe::ValueMap d = saved;
        change(d);
        return d;
    };
    // Each reason is a piece of the message the player must see. Dropping the last board name
    // leaves 99, and renaming the fourth pile card to "s 77" asks for a picture that is not there.
    const struct {
        const char* what;
        qe::ValueMap dictionary;
        const char* reason;
    } cases[] = {
        {"99 board names",
         with([](qe::ValueMap& d) { d["BoardCards"].asValueVector().pop_back(); }),
         "holds 99 names"},
        {"no board", with([](qe::ValueMap& d) { d.erase("BoardCards"); }), "no \"BoardCards\""},
        {"no pile", with([](qe::ValueMap& d) { d.erase("CardsInHand"); }), "no \"CardsInHand\""},
        {"a card without a picture",
         with([](qe::ValueMap& d) { d["CardsInHand"].asValueVector()[3] = qe::Value("s 77"); }),
         "cards_new/s 77.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shared()->cardDictionary = c.dictionary;
        const int started = shared()->offlineMatchesStarted;
        freshMenu();
        // Drops messages from before this case, so the count of exactly one below belongs to the
        // refused match.
        qe::drainMessageBoxes();
        ASSERT_TRUE(tapPicture(kPlayBox));
        advance(0.5);
        ASSERT_TRUE(tapPicture(kPlayComputer));
        advance(0.6);
        EXPECT_EQ(runningScreen(), "KXMainMenu");
        // A refused match must not count as started, or the counter would run ahead of the matches
        // really played.
        EXPECT_EQ(shared()->offlineMatchesStarted, started);
        auto boxes = qe::drainMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
        // The automation's direct start refuses it too, with the same reason.
        auto r = command(R"({"cmd":"debug.startOfflineMatch"})");
        EXPECT_FALSE(r["ok"].GetBool());
        EXPECT_NE(std::string(r["error"].GetString()).find(c.reason), std::string::npos);
        // The menu still answers: its play box opens the pop-up again.
        ASSERT_TRUE(tapPicture(kPlayBox));
        advance(0.5);
        EXPECT_TRUE(onShow(kPlayComputer));
    }
    shared()->cardDictionary = saved;
}
#endif

TEST_F(MainMenuTest, TheMatchAgainstTheComputerPlaysTheStoredLevel) {
    // The level is read from the stored text exactly as written: "HARD" gives Hard, while "hard"
    // is not recognised and falls back to Easy, just as a missing key does.
    struct Case {
        const char* stored;  // nullptr: the key is missing
        quintara::rules::ComputerLevel level;
        const char* shownUnderTheName;
    };
    for (const Case c : {Case{"HARD", quintara::rules::ComputerLevel::Hard, "Hard"},
                         Case{"MEDIUM", quintara::rules::ComputerLevel::Medium, "Medium"},
                         Case{"hard", quintara::rules::ComputerLevel::Easy, "Easy"},
                         Case{nullptr, quintara::rules::ComputerLevel::Easy, "Easy"}}) {
        // The missing key has to be deleted explicitly, since the round before has stored a level.
        if (c.stored)
            store().setStringForKey("COMPUTER_LEVEL", c.stored);
        else
            store().deleteValueForKey("COMPUTER_LEVEL");
        freshMenu();
        ASSERT_TRUE(tapPicture(kPlayBox));
        advance(0.5);
        ASSERT_TRUE(tapPicture(kPlayComputer));
        // Checked before the scene changes: the level is already decided when the button is
        // tapped, and the seat later only shows it.
        EXPECT_EQ(shared()->computerLevel, c.level) << (c.stored ? c.stored : "missing");
#ifdef MENU_TEST_HAS_GAMEPLAY
        advance(0.6);
        ASSERT_NE(KXGameplay::getInstance(), nullptr);
        const Player* seat = KXGameplay::getInstance()->computerSeat;
        ASSERT_NE(seat->levelLabel, nullptr);
        EXPECT_TRUE(seat->levelLabel->isVisible());
        // The label is shown in the current language, so the expected word goes through the same
        // translation.
        EXPECT_EQ(seat->levelLabel->getString(),
                  LanguageManager::getInstance()->getStringForKey(c.shownUnderTheName));
        // Just under the name.
        EXPECT_LT(seat->levelLabel->getBoundingBox().getMaxY(),
                  seat->nameLabel->getBoundingBox().getMinY() + 0.5f);
#endif
    }
}

TEST_F(MainMenuTest, TheAutoPilotMatchPlaysAtMediumAndShowsNoLevel) {
    // A stored level that differs from the expected Medium shows that the auto-pilot match does
    // not use the player's setting.
    store().setStringForKey("COMPUTER_LEVEL", "HARD");
    freshMenu();
    // No search is running here, so the request must start the match from a plain menu as well.
    javaCallback("Java_com_vessik_ParseX_notifAutoPilot", "[]");
    advance(1.0 / 60);
    EXPECT_TRUE(shared()->isAutoPilot);
    EXPECT_EQ(shared()->computerLevel, quintara::rules::ComputerLevel::Medium);
#ifdef MENU_TEST_HAS_GAMEPLAY
    advance(0.6);
    ASSERT_NE(KXGameplay::getInstance(), nullptr);
    const Player* seat = KXGameplay::getInstance()->computerSeat;
    // Either way of showing nothing is accepted: no label at all, or one that is hidden.
    EXPECT_TRUE(seat->levelLabel == nullptr || !seat->levelLabel->isVisible());
#endif
}

TEST_F(MainMenuTest, DistributeCardsRemovesTheSearchOverlayOnTheNextFrame) {
    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture(kPlayBox));
    advance(0.5);
    ASSERT_TRUE(tapPicture(kPlayOnline));
    javaCallback("Java_com_vessik_KXMultiplayerBridge_distributeCards", "[]");
    // The callback only schedules the work; the overlay is still there until the next frame has
    // run.
    EXPECT_NE(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr);
    advance(1.0 / 60);
    EXPECT_EQ(menu->getChildByTag(KXMainMenu::kOnlineLoadingTag), nullptr);
#ifdef MENU_TEST_HAS_GAMEPLAY
    advance(0.6);
    EXPECT_EQ(runningScreen(), "KXGameplay");
#endif
}

TEST_F(MainMenuTest, RoomsAnswerBuildsOnePictureRowPerRoom) {
    // The outer list holds the callback's arguments and the inner one the rooms, so "[[]]" is one
    // argument with no rooms in it. Within a room '^' separates fields and '|' sets a player apart
    // from the room, which makes the first case two rooms, Fun and Work.
    struct Case {
        const char* rooms;
        size_t count;
    };
    for (const Case c :
         {Case{R"([["Fun^r1|Omar^g1^yes^i1^http://x/1.png", "Work^r2"]])", 2}, Case{"[[]]", 0}}) {
        // Cleared in every round, so that finding it set at the end shows this answer set it, also
        // when the answer held no rooms.
        shared()->reloadRoomsAfterImages = false;
        KXMainMenu* menu = freshMenu();
        ASSERT_TRUE(tapPicture(kPrivateBox));
        EXPECT_FALSE(shared()->isProRoom);
        auto calls = javaCalls();
        auto rooms = std::find_if(calls.begin(), calls.end(),
                                  [](auto& k) { return k.method == "getRoomsOfPlayer"; });
        ASSERT_NE(rooms, calls.end());
        EXPECT_EQ(rooms->argsJson, "[false]");
        ASSERT_NE(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr);

        javaCallback("Java_com_vessik_ParseX_setRoomNameAndIds", c.rooms);
        // The two steps lie on either side of the wait: after 0.05 s the overlay must still be
        // there, and after 0.15 s in all it must be gone.
        advance(0.05);
        EXPECT_NE(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr)
            << "the answer waits 0.1 s";
        advance(0.1);
        EXPECT_EQ(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr);
        ASSERT_EQ(shared()->roomsPlayerSprites.size(), c.count);
        for (auto& row : shared()->roomsPlayerSprites) {
            // A row always has six pictures, however many players the room names: Fun lists one
            // and Work none, yet both are filled up with the same picture.
            ASSERT_EQ(row.size(), 6u);
            for (qe::Sprite* s : row) {
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->getPictureName(), "sir.png");
            }
        }
        EXPECT_TRUE(shared()->reloadRoomsAfterImages) << c.count << " rooms";
    }
}

TEST_F(MainMenuTest, RoomsAnswerThatTheMenuDidNotAskForIsIgnored) {
    KXMainMenu* menu = freshMenu();
    ASSERT_TRUE(tapPicture(kPrivateBox));
    javaCallback("Java_com_vessik_ParseX_setRoomNameAndIds", R"([["A^r1"]])");
    advance(0.2);
    // One room gives one row. The rooms screen follows only later, which is why more time passes
    // before the scene is checked.
    ASSERT_EQ(shared()->roomsPlayerSprites.size(), 1u);
    advance(0.5);
    EXPECT_EQ(runningScreen(), "PrivateRooms");

    // Back on a menu that asked for nothing: a second answer changes nothing.
    menu = freshMenu();
    // The row from the first answer is still held. The second answer names three rooms, so taking
    // it in by mistake would change the count from 1 to 3.
    const size_t rows = shared()->roomsPlayerSprites.size();
    shared()->reloadRoomsAfterImages = false;
    ASSERT_EQ(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr);
    javaCallback("Java_com_vessik_ParseX_setRoomNameAndIds", R"([["A^r1", "B^r2", "C^r3"]])");
    advance(0.2);
    EXPECT_EQ(shared()->roomsPlayerSprites.size(), rows);
    EXPECT_FALSE(shared()->reloadRoomsAfterImages);
    EXPECT_EQ(runningScreen(), "KXMainMenu");
}

TEST_F(MainMenuTest, ReopeningTheRoomsAsksAgainWhenTheMenuIsBuilt) {
    struct Case {
        bool pro;
        int xp;
        const char* arg;
    };
    for (const Case c : {Case{false, 0, "[false]"}, Case{true, 80, "[true]"}}) {
        // 80 points are above the limit of 50, so the professional rooms can be asked for again;
        // the private rooms need none.
        store().setIntegerForKey("xp", c.xp);
        shared()->reopenPrivateRooms = true;
        shared()->isProRoom = c.pro;
        javaCalls();
        auto& d = qe::Director::getInstance();
        // The scene is replaced directly because freshMenu() would drop the very calls this test
        // looks for.
        d.replaceScene(KXMainMenu::scene());
        auto calls = javaCalls();
        auto rooms = std::find_if(calls.begin(), calls.end(),
                                  [](auto& k) { return k.method == "getRoomsOfPlayer"; });
        ASSERT_NE(rooms, calls.end()) << c.pro;
        EXPECT_EQ(rooms->argsJson, c.arg);
        // The flag works once: building the menu uses it up, so the next menu does not open the
        // rooms again.
        EXPECT_FALSE(shared()->reopenPrivateRooms);
        EXPECT_NE(KXMainMenu::getInstance()->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr);
        advance(0.1);
    }
}

TEST_F(MainMenuTest, InvitationBadgeShowsTheCountAndTheButtonSwings) {
    KXMainMenu* menu = freshMenu();
    ASSERT_NE(menu->inviteCounter, nullptr);
    EXPECT_FALSE(menu->inviteCounter->isVisible());

    // Each string is one invitation and only their number matters for the badge.
    javaCallback("Java_com_vessik_ParseX_setAllInvitersData",
                 R"([["Omar|a|b|u", "Noor|c|d|u", "Karim|e|f|u"]])");
    EXPECT_TRUE(menu->inviteCounter->isVisible());
    EXPECT_EQ(menu->inviteCountLabel->getString(), "3");
    // A second answer restarts the swing rather than adding one.
    javaCallback("Java_com_vessik_ParseX_setAllInvitersData", R"([["Omar|a|b|u", "Noor|c|d|u"]])");
    EXPECT_EQ(menu->inviteCountLabel->getString(), "2");
    // A second swing on top of the first would show up here as two running actions.
    EXPECT_EQ(menu->invitationButton->getNumberOfRunningActions(), 1u);
    advance(0.6);
    // 0.6 s after the restart the button should be near its 30 degree turn, which also shows that
    // the next answer interrupts a real swing.
    EXPECT_NEAR(menu->invitationButton->getRotation(), 30, 1);

    // An empty list must stop the swing and also turn the button back to 0; stopping alone would
    // leave it tilted at about 30 degrees.
    javaCallback("Java_com_vessik_ParseX_setAllInvitersData", "[[]]");
    EXPECT_FALSE(menu->inviteCounter->isVisible());
    EXPECT_EQ(menu->invitationButton->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(menu->invitationButton->getRotation(), 0);
}

TEST_F(MainMenuTest, BuildingAsksForInvitationsAndReadsTheZoomMode) {
    store().setStringForKey("MODE_SELECTED", "ZoomTwo");
    // Both values start out different from what building the menu should leave behind, so a step
    // that is skipped cannot pass by chance.
    shared()->zoomFocus.clear();
    shared()->isAutoPilot = true;
    javaCalls();
    auto& d = qe::Director::getInstance();
    // Done without freshMenu(), which would take the calls made while the menu is being built
    // before they could be counted.
    d.replaceScene(KXMainMenu::scene());
    auto methods = javaMethods();
    EXPECT_EQ(count(methods, "getInvitationsOfPlayer"), 1);
    EXPECT_EQ(count(methods, "googleEvent"), 1);
    EXPECT_EQ(shared()->zoomType, "ZoomTwo");
    EXPECT_EQ(shared()->zoomFocus, "TableZoom");
    EXPECT_FALSE(shared()->isAutoPilot);
    advance(0.1);
}

TEST_F(MainMenuTest, BackKeyEndsTheApplication) {
    freshMenu();
    // Makes sure that the end request seen below comes from the key and was not left over.
    ASSERT_FALSE(qe::Director::getInstance().isEndRequested());
    ASSERT_TRUE(command(R"({"cmd":"key","key":"back"})")["ok"].GetBool());
    EXPECT_TRUE(qe::Director::getInstance().isEndRequested());
    freshMenu(0.1);  // starts the director again
}

TEST_F(MainMenuTest, TipsShowOneAtATimeAndATouchHidesThem) {
    KXMainMenu* menu = freshMenu();
    ASSERT_NE(menu->coinsTip, nullptr);
    ASSERT_NE(menu->xpTip, nullptr);
    // The handlers are called directly and without a sender. The second call has to hide the tip
    // that the first one opened.
    menu->statusbarXpClicked(nullptr);
    menu->statusbarCoinClicked(nullptr);
    EXPECT_TRUE(menu->coinsTip->isVisible());
    EXPECT_FALSE(menu->xpTip->isVisible());
    // The tip is visible at once but starts at scale 0 and grows to screenScale within the 0.3 s
    // that follow.
    EXPECT_EQ(menu->coinsTip->getScale(), 0);
    advance(0.3);
    EXPECT_FLOAT_EQ(menu->coinsTip->getScale(), shared()->screenScale);

    // An empty spot between the boxes.
    const qe::Vec2 a = centreOf(menu->playBox), b = centreOf(menu->privateRoomsBox);
    // Halfway between two neighbouring boxes and at their height, so the touch lands on the menu
    // and on no box.
    tapAt((a.x + b.x) / 2, a.y);
    EXPECT_FALSE(menu->coinsTip->isVisible());
    EXPECT_FALSE(menu->xpTip->isVisible());
}

TEST_F(MainMenuTest, BoxesFlyInAndLandTogetherInTheirColumns) {
    // With no settling time the flight can be followed from its start; the default wait would show
    // only the landed boxes.
    KXMainMenu* menu = freshMenu(0);
    // Column centres counted in fifths of the visible width: 0.65 / 5 is 0.13, so on a width of
    // 1000 the first box lands at 130 and the others at 375, 625 and 870.
    const float fifths[4] = {0.65f, 1.875f, 3.125f, 4.35f};
    qe::MenuItemSprite* boxes[4] = {menu->playBox, menu->privateRoomsBox, menu->proRoomsBox,
                                    menu->storeBox};
    const qe::Vec2 origin = qe::Director::getInstance().getVisibleOrigin();
    const float width = qe::Director::getInstance().getVisibleSize().width;
    advance(0.1);
    for (auto* box : boxes)
        EXPECT_LT(box->getBoundingBox().getMaxY(), origin.y)
            << "a box is on show before it flies in";
    // Brings the time to 2.0 s; the next step stops at 2.15 s, just before the jump, and the one
    // after at 2.65 s, just past its end at 2.6 s.
    advance(1.9);
    // Every box waits at the centre until 2.2 s, then jumps for 0.4 s.
    advance(0.15);
    for (auto* box : boxes) EXPECT_NEAR(box->getPositionX(), origin.x + width / 2, 0.5);
    advance(0.5);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(boxes[i]->getPositionX(), origin.x + fifths[i] / 5 * width, 0.01) << i;
    // The top buttons that drop in are back in their row.
    EXPECT_FLOAT_EQ(menu->leaderboardButton->getPositionY(), menu->settingsButton->getPositionY());
    EXPECT_FLOAT_EQ(menu->championshipButton->getPositionY(), menu->settingsButton->getPositionY());
    EXPECT_EQ(menu->leaderboardButton->getTag(), KXMainMenu::kLeaderboardTag);
}

TEST_F(MainMenuTest, PlayerPictureReadyRewritesTheStatusBar) {
    KXMainMenu* menu = freshMenu();
    // Stored while the menu is already on show, so the labels still hold the old zeros until the
    // callback has them written again.
    store().setIntegerForKey("coins", 75);
    store().setIntegerForKey("xp", 9);
    javaCallback("Java_com_vessik_ParseX_userDataReady", "[]");
    // The status bar is checked one frame after the callback, which leaves room for work put off
    // to the next frame.
    advance(1.0 / 60);
    ASSERT_NE(menu->statusBar, nullptr);
    EXPECT_EQ(menu->statusBar->coinsLabel->getString(), "75");
    EXPECT_EQ(menu->statusBar->xpLabel->getString(), "9");
}
