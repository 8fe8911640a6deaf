// The rooms screen: the empty list, the creator's buttons, opening a room's match (roster,
// turn, ids, the stored match), a list shown in place, an expired room renewed or not, the
// member photos (asked once per game-service id, none without an address, the time-out), the
// create-room pop-up and the room settings.
#include "RoomsFixture.h"
#include "engine/net/HttpClient.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/rooms/MatchReplay.h"
#include "game/rooms/RoomSettings.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/RoundPhoto.h"
#include "game/screens/ScreenKit.h"

using namespace rooms_testing;

namespace {

// Drives the rooms screen as a player and the backend would and checks three things: what is on
// show, what the shared state holds and which calls reached the Java side. A test opens the screen
// with a list of records, taps or delivers a callback, runs frames, then reads the results.
// Reading the Java calls or the message boxes also empties them, so each check sees only what came
// since the last one, and the order of the reads matters. Scripted answers and shared flags last
// from one loop pass to the next and are put back by hand.
class RoomsScreenTest : public RoomsTest {};

// Gives nullptr when the screen, its table, the row or the row's background is missing, so a test
// can assert on the part itself. A nullptr therefore does not tell a missing part from a missing
// row.
qe::Node* cellPart(PrivateRooms* rooms, ssize_t row, int tag) {
    qe::TableViewCell* cell =
        rooms && rooms->tableView ? rooms->tableView->cellAtIndex(row) : nullptr;
    qe::Node* background = cell ? cell->getChildByTag(PrivateRooms::kBackgroundTag) : nullptr;
    return background ? background->getChildByTag(tag) : nullptr;
}
// The buttons sit one level deeper than the other parts, inside the row's menu. A button that a
// player may not use is still there but invisible, which is why the tests check for nullptr first
// and for visibility after.
qe::Node* cellButton(PrivateRooms* rooms, ssize_t row, int tag) {
    qe::Node* menu = cellPart(rooms, row, PrivateRooms::kButtonsTag);
    return menu ? menu->getChildByTag(tag) : nullptr;
}
// Seats count from 1 in the order of the record: in "A^r0|Sam...|Noor...|Omar..." seat 2 is Noor.
// The photo is looked up inside the frame of that seat, so callers ask again after the rows were
// rebuilt.
qe::Sprite* seatPhoto(PrivateRooms* rooms, ssize_t row, int seat) {
    return roundphoto::photoOf(cellPart(rooms, row, PrivateRooms::kFrameTag + seat));
}

TEST_F(RoomsScreenTest, AnEmptyListShowsOnlyTheNoticeAndTheCreateButton) {
    PrivateRooms* rooms = openRooms({});
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(runningScreen(), "PrivateRooms");
    EXPECT_TRUE(textOnShow(text("You don't have rooms,Click create Button to add one")));
    EXPECT_TRUE(textOnShow(text("Private Rooms")));
    EXPECT_TRUE(pictureOnShow("UI/create-room.png"));
    EXPECT_FALSE(pictureOnShow("UI/roomCell.png"));
    EXPECT_FALSE(pictureOnShow("UI/startMatch.png"));
    EXPECT_FALSE(pictureOnShow("UI/room_settings_btn.png"));
    EXPECT_FALSE(pictureOnShow("UI/newRoomPopUp.png")) << "the pop-up waits for the button";

    // The same empty list opened through the professional button, to show that the heading follows
    // the way in and not the list.
    rooms = openRooms({}, true);
    ASSERT_NE(rooms, nullptr);
    EXPECT_TRUE(textOnShow(text("Professional Rooms")));
}

// The local player g1 is third in the second room, so Omar, the first member, is its creator. Noor
// has not accepted, which leaves Omar, Sam and Lina to play. Both passes open the same room, once
// with a stored match and once without.
TEST_F(RoomsScreenTest, OnlyTheCreatorHasButtonsButAnyMemberOpensTheMatch) {
    for (bool matchExists : {true, false}) {
        PrivateRooms* rooms = openRooms(
            {"Mine^r0|" + member("Sam", "g1", true) + "|" + member("Noor", "g2", true),
             "Theirs^r1|" + member("Omar", "g5", true) + "|" + member("Noor", "g2", false) + "|" +
                 member("Sam", "g1", true) + "|" + member("Lina", "g4", true)});
        ASSERT_NE(rooms, nullptr);
        EXPECT_FALSE(textOnShow(text("You don't have rooms,Click create Button to add one")));
        for (int tag : {PrivateRooms::kStartTag, PrivateRooms::kSettingsTag}) {
            ASSERT_NE(cellButton(rooms, 0, tag), nullptr);
            EXPECT_TRUE(cellButton(rooms, 0, tag)->isVisible()) << tag;
            ASSERT_NE(cellButton(rooms, 1, tag), nullptr);
            EXPECT_FALSE(cellButton(rooms, 1, tag)->isVisible()) << tag;
        }
        // Accepted members' names stand out.
        auto* noor = dynamic_cast<qe::Label*>(cellPart(rooms, 1, PrivateRooms::kNameTag + 2));
        auto* omar = dynamic_cast<qe::Label*>(cellPart(rooms, 1, PrivateRooms::kNameTag + 1));
        ASSERT_TRUE(noor && omar);
        EXPECT_EQ(omar->getColor(), (qe::Color3B{255, 192, 40}));
        EXPECT_NE(noor->getColor(), (qe::Color3B{255, 192, 40}));

        answer("checkIfMatchExist", matchExists ? "true" : "false");
        // A value no seat of this match can have, so the 1 expected below must have been set by
        // opening the room: Sam is second of the three who play, counted from 0.
        KXMultiplayerBridge::shared()->myTurn = 7;
        ASSERT_TRUE(tapNode(rooms->tableView->cellAtIndex(1)));
        EXPECT_FALSE(shared()->isMaster);
        EXPECT_FALSE(shared()->isRoomCreator);
        // The two lists are filtered differently. The invitation ids take in Noor, who has not
        // accepted, but leave out the creator Omar; the player ids below take in Omar and leave
        // out Noor. The local player is in neither.
        EXPECT_EQ(shared()->roomOpponentIds, (std::vector<std::string>{"ig2", "ig4"}));
        EXPECT_EQ(shared()->roomPlayerIds, (std::vector<std::string>{"g5", "g4"}));
        EXPECT_EQ(shared()->roomPlayerNames, (std::vector<std::string>{"Omar", "Lina"}));
        EXPECT_EQ(shared()->roomPlayerTextures.size(), 2u);
        EXPECT_EQ(KXMultiplayerBridge::shared()->myTurn, 1);
        EXPECT_EQ(KXMultiplayerBridge::shared()->playerNames,
                  (std::vector<std::string>{"Omar", "Sam", "Lina"}));
        EXPECT_EQ(shared()->matchRoomId, "r1");
        EXPECT_EQ(shared()->matchRoomIndex, 1);
        EXPECT_EQ(shared()->selectedRoomId, "r1");
        EXPECT_EQ(shared()->gameMode, "online");
        EXPECT_TRUE(shared()->isRoomMatch);
        EXPECT_EQ(shared()->roomMatchExists, matchExists);
        EXPECT_EQ(shared()->playersMode, "threeplayers");
        EXPECT_EQ(shared()->numberOfPlayers, 3);
        // openRooms emptied the recorded calls after the list was built, so the single
        // checkIfMatchExist here comes from the touch and not from drawing the rows.
        const auto calls = javaCalls();
        EXPECT_EQ(argsOf(calls, "clearArrays").size(), 1u);
        EXPECT_EQ(argsOf(calls, "checkIfMatchExist"), (std::vector<std::string>{R"(["r1",1])"}));
        EXPECT_EQ(argsOf(calls, "getSoundsOfPlayer").size(), 1u);
        // A stored match is fetched only when the Java side says there is one; otherwise the room
        // opens without this call.
        EXPECT_EQ(argsOf(calls, "getMatch"), matchExists ? std::vector<std::string>{R"(["r1",1])"}
                                                         : std::vector<std::string>{});
        // A second touch while the match is on its way asks for nothing more.
        tapNode(rooms->tableView->cellAtIndex(1));
        EXPECT_TRUE(argsOf(javaCalls(), "getMatch").empty());
        // The change of scene is delayed: it must not have happened after 0.45 seconds and must
        // have after 0.95.
        advance(0.45);
        EXPECT_EQ(runningScreen(), "PrivateRooms");
        advance(0.5);
        EXPECT_EQ(runningScreen(), "KXGameplay");
        // The fixture's clearShared does not touch this flag, so it would carry over into the next
        // pass and the next test.
        shared()->isRoomMatch = false;
    }
}

// Every member may watch the room's finished matches; a room nobody else is in has none, and
// its creator still reaches its settings.
TEST_F(RoomsScreenTest, AnyMemberOpensTheFinishedMatchesOfARoom) {
    // "Alone^r0" has a title and an id but no members and still counts as the local player's own
    // room. In the second room Sam is a plain member, so a visible replays button there shows that
    // it does not depend on being the creator.
    PrivateRooms* rooms = openRooms(
        {"Alone^r0", "Theirs^r1|" + member("Omar", "g5", true) + "|" + member("Sam", "g1", true)});
    ASSERT_NE(rooms, nullptr);
    ASSERT_NE(cellButton(rooms, 0, PrivateRooms::kReplaysTag), nullptr);
    EXPECT_FALSE(cellButton(rooms, 0, PrivateRooms::kReplaysTag)->isVisible());
    // Its creator, alone in it, still reaches its settings; there is nothing to start.
    EXPECT_TRUE(cellButton(rooms, 0, PrivateRooms::kSettingsTag)->isVisible());
    EXPECT_FALSE(cellButton(rooms, 0, PrivateRooms::kStartTag)->isVisible());
    qe::Node* replays = cellButton(rooms, 1, PrivateRooms::kReplaysTag);
    ASSERT_NE(replays, nullptr);
    EXPECT_TRUE(replays->isVisible());
    // Empties the calls made so far, so that the next check sees only what the button asks for.
    javaCalls();
    ASSERT_TRUE(tapNode(replays));
    EXPECT_EQ(argsOf(javaCalls(), "getFinishedMatches"), (std::vector<std::string>{R"(["r1"])"}));
    const auto& children = rooms->getChildren();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                            [](qe::Node* n) { return dynamic_cast<MatchReplay*>(n) != nullptr; }));
    EXPECT_EQ(runningScreen(), "PrivateRooms") << "the match does not start";
}

// A list the backend sends (its answer to the request an acceptance makes, or one that follows
// another member's change) is shown in place: the screen, its open pop-up and its photos stay,
// and a room whose match has started says so.
TEST_F(RoomsScreenTest, AListThatComesIsShownInPlaceAndADealStartsTheMatch) {
    // The pass runs for private and for professional rooms, because the request for a new list has
    // to carry the kind of rooms on show: [false] or [true].
    PhotoServer photos{std::string(QUINTARA_ASSETS) + "/i77/playEnviornment/computerDummy.png"};
    for (bool pro : {false, true}) {
        PrivateRooms* rooms = openRooms({"Mine^r0|" + member("Sam", "g1", true)}, pro);
        ASSERT_NE(rooms, nullptr);
        EXPECT_FALSE(textOnShow(text("Match started")));
        // The pop-up is opened before the list arrives so that it can be seen to survive the
        // update.
        ASSERT_TRUE(tapPicture("UI/create-room.png"));
        ASSERT_TRUE(callback("notifInviteAccpted"));
        advance(0.1);
        EXPECT_EQ(runningScreen(), "PrivateRooms");
        EXPECT_EQ(argsOf(javaCalls(), "getRoomsOfPlayer"),
                  (std::vector<std::string>{pro ? "[true]" : "[false]"}));

        // Set before the list is delivered, since the rows ask for the match while they are built.
        answer("checkIfMatchExist", "true");
        // The new list changes two things at once: a room without members goes in front, which
        // moves "Mine" from row 0 to row 1, and Noor joins with a photo that is not loaded yet.
        ASSERT_TRUE(callback(
            "setRoomNameAndIds",
            listArgs({"Alone^r9", "Mine^r0|" + member("Sam", "g1", true) + "|" +
                                      member("Noor", "g2", true, photos.url("/photo/2.png"))})));
        advance(0.1);
        EXPECT_EQ(PrivateRooms::getInstance(), rooms) << "the same screen";
        EXPECT_TRUE(pictureOnShow("UI/newRoomPopUp.png")) << "the pop-up stays open";
        EXPECT_EQ(rooms->getChildByTag(PrivateRooms::kPictureLoadingTag), nullptr)
            << "a new member's photo comes without the overlay";
        EXPECT_TRUE(textOnShow("Noor"));
        EXPECT_EQ(shared()->roomsPlayerSprites.size(), 2u);
        // Only the room with members has a match to show.
        EXPECT_EQ(cellPart(rooms, 0, PrivateRooms::kMatchStartedTag), nullptr);
        auto* started =
            dynamic_cast<qe::Label*>(cellPart(rooms, 1, PrivateRooms::kMatchStartedTag));
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->getString(), text("Match started"));
        // The seat is looked up on each round because the rows may be rebuilt meanwhile. Waiting
        // for the cache entry also matters for the comparison below, where the index operator
        // would otherwise add an empty entry for g2.
        ASSERT_TRUE(
            waitFor([&] { return seatPhoto(rooms, 1, 2) && shared()->imageCache.count("g2"); }));
        advance(0.1);
        EXPECT_EQ(seatPhoto(rooms, 1, 2)->getTexture(), shared()->imageCache["g2"]);
        rooms->doNothing(nullptr);
        // Without this the professional pass would open with "Match started" already on its row
        // and fail its first check.
        answer("checkIfMatchExist", "false");
    }
    ASSERT_NE(openRooms({}), nullptr);
    // The command is written out because callback() puts the ParseX prefix before the name, and
    // this callback belongs to the multiplayer bridge. The list is empty here, so the deal alone
    // brings up the game, without a room being touched.
    ASSERT_TRUE(
        command(
            R"({"cmd":"java.callback","name":"Java_com_vessik_KXMultiplayerBridge_distributeCards","args":[]})")
            ["ok"]
                .GetBool());
    advance(0.7);
    EXPECT_EQ(runningScreen(), "KXGameplay");
}

// The creator's own acceptance is not enough: one accepted member of two leaves nobody to play
// against. The player gets a message and is taken back to the main menu, and getSoundsOfPlayer,
// which opening a match asks for, is not called.
TEST_F(RoomsScreenTest, ARoomWithOneAcceptedMemberWaits) {
    PrivateRooms* rooms =
        openRooms({"Solo^r0|" + member("Sam", "g1", true) + "|" + member("Noor", "g2", false)});
    ASSERT_NE(rooms, nullptr);
    ASSERT_TRUE(tapNode(rooms->tableView->cellAtIndex(0)));
    const auto shown = qe::drainMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text("None of the players have accepted the invite yet"));
    EXPECT_EQ(shown[0].title, text("Please wait"));
    advance(0.6);
    EXPECT_EQ(runningScreen(), "KXMainMenu");
    EXPECT_TRUE(argsOf(javaCalls(), "getSoundsOfPlayer").empty());
}

// Renewing waits under the overlay for the rooms list that follows the backend's answer (a
// renewal the Java side cannot send is refused at once); the list tells through
// checkRoomExpiry whether it took, and the room opens by its id wherever the list puts it.
TEST_F(RoomsScreenTest, AnExpiredRoomOpensOnceTheRenewalIsConfirmedAndSaysWhyNot) {
    // The four ways a renewal can end. The first is decided by the answer to renewRoom itself; the
    // others depend on whether a list follows and on what checkRoomExpiry says by then.
    enum class Answer { RefusedAtOnce, Renewed, StillExpired, NeverComes };
    struct Case {
        Answer answer;
        const char* message;  // nullptr: the room opens
        const char* title;
    };
    // An empty title means that the message box is expected without one. A null message marks the
    // case where the room opens, and its title is not read.
    const Case cases[] = {
        {Answer::RefusedAtOnce, "The room could not be renewed, please try again later", ""},
        {Answer::Renewed, nullptr, nullptr},
        {Answer::StillExpired, "The room could not be renewed, please try again later", ""},
        {Answer::NeverComes, "Server Connection Failed, please try again later", "Server error"},
    };
    const std::string mine = "Mine^r0|" + member("Sam", "g1", true);
    const std::string old =
        "Old^r1|" + member("Sam", "g1", true) + "|" + member("Noor", "g2", true);
    for (const Case& c : cases) {
        const int which = static_cast<int>(c.answer);
        PrivateRooms* rooms = openRooms({mine, old});
        ASSERT_NE(rooms, nullptr);
        // Changed only after the list is on show: the touch on the row asks again and finds the
        // room expired.
        answer("checkRoomExpiry", "true");
        answer("renewRoom", c.answer == Answer::RefusedAtOnce ? "false" : "true");
        ASSERT_TRUE(tapNode(rooms->tableView->cellAtIndex(1)));
        EXPECT_TRUE(textOnShow(text("Room Expired! \n Want to renew?")));
        ASSERT_TRUE(tapPicture(text("UI/yes.png")));
        EXPECT_EQ(argsOf(javaCalls(), "renewRoom"), (std::vector<std::string>{R"(["r1",1])"}));
        if (c.answer != Answer::RefusedAtOnce) {
            EXPECT_NE(rooms->getChildByTag(PrivateRooms::kRenewLoadingTag), nullptr) << which;
            // Stops one second short of the time-out. Reading the boxes and the calls here also
            // empties them, so what is found further down came after the wait.
            advance(PrivateRooms::kRenewTimeOut - 1);
            EXPECT_TRUE(qe::drainMessageBoxes().empty()) << which << ": still waiting";
            EXPECT_TRUE(argsOf(javaCalls(), "getSoundsOfPlayer").empty()) << "nothing opens yet";
        }
        if (c.answer == Answer::Renewed) {
            // The answer has to change before the list is delivered, because the list's arrival is
            // the moment the screen asks whether the renewal took.
            answer("checkRoomExpiry", "false");
            // A room created meanwhile comes first: the renewed one opens by its id.
            ASSERT_TRUE(callback("setRoomNameAndIds", listArgs({"New^r7", mine, old})));
        } else if (c.answer == Answer::StillExpired) {
            // The same list with checkRoomExpiry still answering true: its arrival ends the wait,
            // but as a refusal.
            ASSERT_TRUE(callback("setRoomNameAndIds", listArgs({mine, old})));
        }
        // When no list comes, 1.1 seconds on top of the time-out less one ends 0.1 past the limit.
        // In the other cases the outcome is already there and needs only a few frames.
        advance(c.answer == Answer::NeverComes ? 1.1 : 0.1);
        const auto shown = qe::drainMessageBoxes();
        EXPECT_EQ(rooms->getChildByTag(PrivateRooms::kRenewLoadingTag), nullptr) << which;
        if (!c.message) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(argsOf(javaCalls(), "getSoundsOfPlayer").size(), 1u);
            EXPECT_EQ(shared()->matchRoomId, "r1");
            // The room was touched in row 1, but the list is now New, Mine, Old, so its index is
            // 2. Keeping the old row would have opened "Mine".
            EXPECT_EQ(shared()->matchRoomIndex, 2);
            EXPECT_EQ(shared()->playersMode, "twoplayers");
            advance(1);
            EXPECT_EQ(runningScreen(), "KXGameplay");
        } else {
            ASSERT_EQ(shown.size(), 1u) << which;
            EXPECT_EQ(shown[0].text, text(c.message));
            EXPECT_EQ(shown[0].title, *c.title ? text(c.title) : std::string());
            EXPECT_TRUE(argsOf(javaCalls(), "getSoundsOfPlayer").empty());
            // Time enough for a change of scene, to show that a refused renewal does not open the
            // match late.
            advance(1);
            EXPECT_EQ(runningScreen(), "PrivateRooms");
        }
        // Both are put back for the next case, which has to start with an unexpired list and
        // without a room match.
        answer("checkRoomExpiry", "false");
        shared()->isRoomMatch = false;
    }
}

TEST_F(RoomsScreenTest, PhotosAreAskedOncePerMemberAndOnlyWithAnAddress) {
    PhotoServer photos{std::string(QUINTARA_ASSETS) + "/i77/playEnviornment/computerDummy.png"};
    // Without a picture to serve, the checks below would fail for a reason that has nothing to do
    // with the screen.
    ASSERT_TRUE(photos.hasPicture());
    PrivateRooms* rooms =
        openRooms({"A^r0|" + member("Sam", "g1", true, photos.url("/photo/1.png")) + "|" +
                       member("Noor", "g2", true, photos.url("/photo/2.png")) + "|" +
                       member("Omar", "g3", true),
                   "B^r1|" + member("Lina", "g4", true, photos.url("/photo/4.png")) + "|" +
                       member("Noor", "g2", true, photos.url("/photo/2b.png"))});
    ASSERT_NE(rooms, nullptr);
    EXPECT_NE(rooms->getChildByTag(PrivateRooms::kPictureLoadingTag), nullptr);
    // Four of the five member entries have an address, but Noor is in both rooms under the id g2,
    // so her second address is not asked: 4 - 1 = 3.
    EXPECT_EQ(rooms->requestsSent, 3);
    // Answered, the overlay goes and the screen builds itself again once with the photos.
    ASSERT_TRUE(waitFor([&] {
        return !shared()->reloadRoomsAfterImages &&
               !rooms->getChildByTag(PrivateRooms::kPictureLoadingTag);
    }));
    advance(0.5);
    ASSERT_EQ(PrivateRooms::getInstance(), rooms);
    EXPECT_EQ(rooms->requestsSent, 0) << "the rebuilt screen finds every photo cached";
    // The server's own count confirms it from the other side: /photo/2b.png is absent, and no
    // address was fetched again by the rebuild.
    const auto asked = photos.requests();
    EXPECT_EQ(asked, (std::map<std::string, int>{
                         {"/photo/1.png", 1}, {"/photo/2.png", 1}, {"/photo/4.png", 1}}));
    ASSERT_EQ(shared()->imageCache.count("g2"), 1u);
    // Row and seat of Noor in each room. One download has to fill both seats, so both are compared
    // with the one cached texture.
    for (auto [row, seat] : {std::pair{0, 2}, std::pair{1, 2}}) {
        qe::Sprite* photo = seatPhoto(rooms, row, seat);
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->getTexture(), shared()->imageCache["g2"]) << row;
    }
    ASSERT_NE(seatPhoto(rooms, 0, 3), nullptr);
    EXPECT_EQ(seatPhoto(rooms, 0, 3)->getTexture(), qe::Sprite::create("sir.png")->getTexture())
        << "no address, no photo";
    // The room has three members; the fourth frame exists in the row but is hidden.
    EXPECT_FALSE(cellPart(rooms, 0, PrivateRooms::kFrameTag + 4)->isVisible()) << "empty seat";
}

// The server keeps a /hold/ address waiting until release() is called, so the download stays open
// for as long as the test wants.
TEST_F(RoomsScreenTest, PhotosStillMissingAfterThirtySecondsAreAServerError) {
    PhotoServer photos{std::string(QUINTARA_ASSETS) + "/i77/playEnviornment/computerDummy.png"};
    PrivateRooms* rooms =
        openRooms({"A^r0|" + member("Sam", "g1", true, photos.url("/hold/1.png"))});
    ASSERT_NE(rooms, nullptr);
    // openRooms has already run 0.8 seconds after the list came, so this stands at about 28.8,
    // still under the limit, and the two seconds further down bring it to about 30.8.
    advance(28);
    EXPECT_NE(rooms->getChildByTag(PrivateRooms::kPictureLoadingTag), nullptr);
    EXPECT_TRUE(qe::drainMessageBoxes().empty());
    advance(2);
    const auto shown = qe::drainMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, text("Server error"));
    EXPECT_EQ(shown[0].text, text("Server Connection Failed, please try again later"));
    advance(0.6);
    EXPECT_EQ(runningScreen(), "KXMainMenu");
    // The photo that answers after the screen is gone changes nothing.
    photos.release();
    // Waits until the server has seen the request and the client has nothing pending, so the late
    // answer has really come in before the scene is checked again.
    waitFor(
        [&] { return photos.total() > 0 && qe::HttpClient::getInstance()->pendingCount() == 0; });
    advance(0.1);
    EXPECT_EQ(runningScreen(), "KXMainMenu");
}

// The two cases lie on either side of the price: 999 coins are refused and 1000 are enough. Both
// type fifteen letters, of which the last, O, is dropped.
TEST_F(RoomsScreenTest, CreatingARoomTakesFourteenCharactersAndAThousandCoins) {
    struct Case {
        int coins;
        bool sent;
    };
    for (const Case c : {Case{999, false}, Case{1000, true}}) {
        store().setIntegerForKey("coins", c.coins);
        // Left over on purpose, to see that opening the pop-up starts with no players chosen.
        shared()->selectedPlayers = {"left|over"};
        PrivateRooms* rooms = openRooms({});
        ASSERT_NE(rooms, nullptr);
        ASSERT_TRUE(tapPicture("UI/create-room.png"));
        EXPECT_TRUE(pictureOnShow("UI/newRoomPopUp.png"));
        EXPECT_TRUE(shared()->selectedPlayers.empty());
        ASSERT_TRUE(tapNode(rooms->titleBox));
        ASSERT_TRUE(type("ABCDEFGHIJKLMNO\n"));
        EXPECT_EQ(rooms->titleBox->getText(), "ABCDEFGHIJKLMN");
        EXPECT_EQ(rooms->roomTitle, "ABCDEFGHIJKLMN");
        ASSERT_TRUE(tapPicture("UI/save-room.png"));
        // The pop-up closes and its title box is emptied whether the room is sent or refused.
        EXPECT_FALSE(pictureOnShow("UI/newRoomPopUp.png"));
        EXPECT_EQ(rooms->titleBox->getText(), "");
        const auto calls = javaCalls();
        const auto shown = qe::drainMessageBoxes();
        if (c.sent) {
            EXPECT_EQ(argsOf(calls, "createRoom"),
                      (std::vector<std::string>{R"(["ABCDEFGHIJKLMN^123",false])"}));
            // The price goes out as a change to the balance, hence the minus sign. It is sent
            // together with the request, before the backend's list confirms the room.
            EXPECT_EQ(argsOf(calls, "updateCoins"), (std::vector<std::string>{"[-1000]"}));
            EXPECT_EQ(argsOf(calls, "setCounterReason"), (std::vector<std::string>{R"(["room"])"}));
            // The overlay stays until a rooms list arrives, which is what ends the wait for the
            // new room.
            EXPECT_NE(rooms->getChildByTag(PrivateRooms::kCreateLoadingTag), nullptr);
            EXPECT_TRUE(shown.empty());
            // The backend's new list rebuilds the screen.
            ASSERT_TRUE(callback("setRoomNameAndIds",
                                 listArgs({"ABCDEFGHIJKLMN^r9|" + member("Sam", "g1", true)})));
            advance(0.1);
            ASSERT_NE(PrivateRooms::getInstance(), nullptr);
            EXPECT_EQ(PrivateRooms::getInstance()->getChildByTag(PrivateRooms::kCreateLoadingTag),
                      nullptr);
            EXPECT_TRUE(textOnShow("ABCDEFGHIJKLMN"));
        } else {
            // With too few coins neither the room nor the charge may reach the Java side.
            EXPECT_TRUE(argsOf(calls, "createRoom").empty());
            EXPECT_TRUE(argsOf(calls, "updateCoins").empty());
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].title, text("Ooops!"));
            EXPECT_EQ(shown[0].text,
                      screenkit::fillIn(text("You do not have enough coins , you need %s coins"),
                                        {"1000"}));
            EXPECT_TRUE(textOnShow(text("You don't have rooms,Click create Button to add one")));
        }
    }
}

TEST_F(RoomsScreenTest, AnEmptyTitleIsRefusedInThePopUp) {
    // Plenty of coins, so the refusal can only come from the empty title.
    store().setIntegerForKey("coins", 5000);
    PrivateRooms* rooms = openRooms({});
    ASSERT_NE(rooms, nullptr);
    ASSERT_TRUE(tapPicture("UI/create-room.png"));
    ASSERT_TRUE(tapPicture("UI/save-room.png"));
    EXPECT_TRUE(textOnShow(text("you can't leave the\n room title empty")));
    // The message takes the place of the entry: the save button and the title box are hidden, and
    // an OK button leads back to them.
    EXPECT_FALSE(pictureOnShow("UI/save-room.png"));
    EXPECT_FALSE(rooms->titleBox->isVisible());
    EXPECT_TRUE(argsOf(javaCalls(), "createRoom").empty());
    // A touch on the panel keeps the pop-up; OK gives the title back.
    ASSERT_TRUE(tapNode(rooms->popUpPanel));
    EXPECT_TRUE(pictureOnShow("UI/newRoomPopUp.png"));
    ASSERT_TRUE(tapPicture("UI/ok.png"));
    EXPECT_TRUE(textOnShow(text("Enter a room title")));
    EXPECT_TRUE(pictureOnShow("UI/save-room.png"));
    EXPECT_FALSE(pictureOnShow("UI/ok.png"));
    // A touch beside the panel closes it.
    const qe::Vec2 corner = qe::Director::getInstance().getVisibleOrigin();
    // Five units in from the corner of the visible area, which lies outside the panel.
    tapAt({corner.x + 5, corner.y + 5});
    EXPECT_FALSE(pictureOnShow("UI/newRoomPopUp.png"));
}

// The settings allow one character more than the create pop-up. "Mine" has 4, so 11 of the 12
// typed ones fit and the B is dropped.
TEST_F(RoomsScreenTest, SettingsRenameWithFifteenCharactersDeleteAndRefuseInvitesToAMatch) {
    const std::string record = "Mine^r0|" + member("Sam", "g1", true) + "|" +
                               member("Noor", "g2", false) + "|" + member("Lina", "g4", false);
    PrivateRooms* rooms = openRooms({record});
    ASSERT_NE(rooms, nullptr);
    ASSERT_TRUE(tapNode(cellButton(rooms, 0, PrivateRooms::kSettingsTag)));
    RoomSettings* settings = RoomSettings::getInstance();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(shared()->isEditingRoomSettings);
    // The members other than the creator, as name and invitation id, are loaded as the chosen
    // players while the settings are open.
    EXPECT_EQ(shared()->selectedPlayers, (std::vector<std::string>{"Noor|ig2", "Lina|ig4"}));
    EXPECT_EQ(settings->titleBox->getText(), "Mine");
    ASSERT_TRUE(tapNode(settings->titleBox));
    ASSERT_TRUE(type("0123456789AB\n"));
    EXPECT_EQ(settings->roomTitle, "Mine0123456789A");
    javaCalls();
    ASSERT_TRUE(tapPicture("UI/save-room.png"));
    EXPECT_EQ(argsOf(javaCalls(), "updateRoomOfPlayer"),
              (std::vector<std::string>{R"(["r0","Mine0123456789A",0])"}));
    // The stored record changes at once, without waiting for a new list. The 19 characters are the
    // 15 of the title and the four of "^r0|", so the id is seen to stay in place.
    EXPECT_EQ(shared()->roomNameAndIds[0].substr(0, 19), "Mine0123456789A^r0|");
    EXPECT_EQ(RoomSettings::getInstance(), nullptr);
    EXPECT_FALSE(shared()->isEditingRoomSettings);
    auto* title = dynamic_cast<qe::Label*>(cellPart(rooms, 0, PrivateRooms::kTitleTag));
    ASSERT_NE(title, nullptr);
    // Only the start of the title is compared, so a row that shortens a long title passes as well.
    EXPECT_EQ(title->getString().substr(0, 4), "Mine");

    // A room with a match takes no more invitations.
    answer("checkIfMatchExist", "true");
    ASSERT_TRUE(tapNode(cellButton(rooms, 0, PrivateRooms::kSettingsTag)));
    // Unlike the first time, the editing flag stays off, because the room now has a match. The
    // settings still open, and only the invitations are refused.
    EXPECT_FALSE(shared()->isEditingRoomSettings);
    ASSERT_TRUE(tapPicture("UI/add_invites.png"));
    const auto shown = qe::drainMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text("You can't add more invites in existing match"));
    EXPECT_TRUE(argsOf(javaCalls(), "getAllPlayersFromParse").empty());

    // Deleting the only room, confirmed.
    ASSERT_TRUE(tapPicture("UI/delete-room.png"));
    EXPECT_TRUE(textOnShow(text("Are you sure you want \n to delete room ?")));
    ASSERT_TRUE(tapPicture(text("UI/yes.png")));
    // The call carries the room's id and its index. The stored list and the sprites are emptied
    // with it, and the screen goes back to the notice for an empty list.
    EXPECT_EQ(argsOf(javaCalls(), "deleteRoomOfPlayer"), (std::vector<std::string>{R"(["r0",0])"}));
    EXPECT_TRUE(shared()->roomNameAndIds.empty());
    EXPECT_TRUE(shared()->roomsPlayerSprites.empty());
    EXPECT_EQ(RoomSettings::getInstance(), nullptr);
    EXPECT_TRUE(textOnShow(text("You don't have rooms,Click create Button to add one")));
}

// A rooms list that comes while the settings are open may move their room: they stay open and
// act on their room by its id.
TEST_F(RoomsScreenTest, TheSettingsKeepTheirRoomWhenANewListMovesIt) {
    const std::string mine =
        "Mine^r0|" + member("Sam", "g1", true) + "|" + member("Noor", "g2", false);
    const std::string other =
        "Other^r5|" + member("Omar", "g5", true) + "|" + member("Sam", "g1", true);
    PrivateRooms* rooms = openRooms({mine});
    ASSERT_NE(rooms, nullptr);
    ASSERT_TRUE(tapNode(cellButton(rooms, 0, PrivateRooms::kSettingsTag)));
    // Puts another room first while the settings are open, so r0 moves from index 0 to 1.
    ASSERT_TRUE(callback("setRoomNameAndIds", listArgs({other, mine})));
    advance(0.1);
    ASSERT_NE(RoomSettings::getInstance(), nullptr) << "the settings stay open";
    javaCalls();
    ASSERT_TRUE(tapPicture("UI/delete-room.png"));
    ASSERT_TRUE(tapPicture(text("UI/yes.png")));
    // The id is still r0 and the index is the new one. An index kept from the opening would have
    // deleted "Other", which the next check finds to be the one room left.
    EXPECT_EQ(argsOf(javaCalls(), "deleteRoomOfPlayer"), (std::vector<std::string>{R"(["r0",1])"}));
    EXPECT_EQ(shared()->roomNameAndIds, std::vector<std::string>{other});
    EXPECT_TRUE(textOnShow("Other"));
}

}  // namespace
