// The player picker: opened for an empty room and for an existing one (its invitees left out
// of the offer), moving players between the lists, the invite-count rules, inviting and the
// way back to the rooms, and searching.
#include "RoomsFixture.h"
#include "game/rooms/PRPlayerSelection.h"
#include "game/rooms/PlayerSeletionLayer.h"
#include "game/rooms/RoomSettings.h"
#include "game/rooms/SearchPlayerForRoom.h"

using namespace rooms_testing;

namespace {

// Follows a player's record from the offered panel to the selected one and on to the backend.
// openForEmptyRoom plays the path up to the open picker: touch a room, answer the request with a
// list, then send the notification. From there touchFirstRow moves players, and the tests compare
// the two panels with the shared lists behind them, which have to stay in step. Message boxes and
// Java calls are drained after a step, so what is found belongs to the step just made.
class RoomPickerTest : public RoomsTest {
  protected:
    // The picker as an empty room's touch opens it, offering `offer`.
    static PlayerSeletionLayer* openForEmptyRoom(const std::vector<std::string>& offer) {
        // Neither room has members, so a touch leads to the picker and not to a match. The second
        // is touched, so that its index 1 can't be mistaken for a default of 0.
        PrivateRooms* rooms = openRooms({"Mine^r0", "New^r1"});
        if (!rooms) return nullptr;
        tapNode(rooms->tableView->cellAtIndex(1));
        const auto calls = javaCalls();
        EXPECT_EQ(argsOf(calls, "getAllPlayersFromParse").size(), 1u);
        EXPECT_NE(rooms->getChildByTag(PrivateRooms::kPlayersLoadingTag), nullptr);
        EXPECT_EQ(shared()->selectedRoomId, "r1");
        EXPECT_EQ(shared()->selectedRoomIndex, 1);
        // The names go first and the notification second: the notification ends the wait and the
        // picker shows the list delivered before it.
        EXPECT_TRUE(callback("setAllPlayersNameAndIds", listArgs(offer)));
        EXPECT_TRUE(callback("notifGetAllPlayersFromParse"));
        advance(0.1);
        EXPECT_EQ(rooms->getChildByTag(PrivateRooms::kPlayersLoadingTag), nullptr);
        // Null when the picker did not open, which the callers have to check.
        return PlayerSeletionLayer::getInstance();
    }
    // Builds "P0|id0", "P1|id1" and so on; the part after the bar is what inviting sends.
    static std::vector<std::string> players(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back("P" + std::to_string(i) + "|id" + std::to_string(i));
        return out;
    }
    // Touches the first row of a panel and lets the other panel reload.
    static void touchFirstRow(PRPlayerSelection* panel) {
        // A failed ASSERT leaves just this helper, which therefore has to return void; the calling
        // test goes on.
        ASSERT_NE(panel, nullptr);
        // Row 0 serves for any number of moves, since the next player moves up once the first has
        // left.
        ASSERT_TRUE(tapNode(panel->tableView->cellAtIndex(0)));
        advance(0.05);
    }
};

TEST_F(RoomPickerTest, TheFourthSelectedIsToldAtOnceTheFifthIsInvited) {
    // Seven, so that two are still offered after five have been selected.
    PlayerSeletionLayer* picker = openForEmptyRoom(players(7));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(textOnShow(text("PLAYER PICKER")));
    for (int selected = 1; selected <= 5; ++selected) {
        touchFirstRow(picker->offeredPanel);
        // Drained in each round, so a box counts for the touch that raised it. The fourth touch
        // raises one and the fifth, which makes the number valid again, raises none.
        const auto shown = qe::drainMessageBoxes();
        if (selected == 4) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, text("You can't add 4 Player"));
            EXPECT_EQ(shown[0].title, text("add or decrease 1"));
        } else {
            EXPECT_TRUE(shown.empty()) << selected;
        }
        EXPECT_EQ(picker->selectedPanel->players.size(), static_cast<size_t>(selected));
        EXPECT_EQ(picker->offeredPanel->players.size(), static_cast<size_t>(7 - selected));
    }
    EXPECT_EQ(shared()->allPlayersNameAndIds, (std::vector<std::string>{"P5|id5", "P6|id6"}));
    ASSERT_TRUE(tapPicture(text("UI/invite_Btm.png")));
    // The ids are joined with a ^ after each, the last one included, then come the room's id and
    // its index in the list.
    EXPECT_EQ(argsOf(javaCalls(), "addInviInRoom"),
              (std::vector<std::string>{R"(["id0^id1^id2^id3^id4^","r1",1])"}));
    // The selection is emptied on sending, while the overlay stays up for the backend's
    // confirmation.
    EXPECT_TRUE(shared()->selectedPlayers.empty());
    EXPECT_NE(picker->getChildByTag(PlayerSeletionLayer::kLoadingTag), nullptr);

    // Confirmed: two seconds later the main menu opens the rooms again.
    ASSERT_TRUE(callback("notifInviteesSend"));
    advance(1.9);
    EXPECT_EQ(runningScreen(), "PrivateRooms");
    advance(0.2);
    EXPECT_EQ(argsOf(javaCalls(), "getRoomsOfPlayer"), (std::vector<std::string>{"[false]"}));
    // The flag asks the main menu to reopen the rooms and has to be taken back once that is done.
    EXPECT_FALSE(shared()->reopenPrivateRooms);
    EXPECT_TRUE(shared()->roomsPlayerSprites.empty());
}

TEST_F(RoomPickerTest, MovingAPlayerThereAndBackPutsItLast) {
    PlayerSeletionLayer* picker = openForEmptyRoom(players(3));
    ASSERT_NE(picker, nullptr);
    touchFirstRow(picker->offeredPanel);
    EXPECT_EQ(shared()->selectedPlayers, (std::vector<std::string>{"P0|id0"}));
    touchFirstRow(picker->selectedPanel);
    EXPECT_TRUE(shared()->selectedPlayers.empty());
    // A player who returns is appended and not put back in the old place: P0 leaves the front and
    // ends behind P2.
    EXPECT_EQ(shared()->allPlayersNameAndIds,
              (std::vector<std::string>{"P1|id1", "P2|id2", "P0|id0"}));
    // The panel's copy and the shared list are compared directly, as a move has to change both.
    EXPECT_EQ(picker->offeredPanel->players, shared()->allPlayersNameAndIds);
    EXPECT_TRUE(textOnShow("P0"));

    // Cancelling sends nothing.
    touchFirstRow(picker->offeredPanel);
    ASSERT_TRUE(tapPicture(text("UI/cancel_btm.png")));
    // Cancelling also drops P0, who had just been selected again.
    EXPECT_TRUE(shared()->selectedPlayers.empty());
    EXPECT_EQ(PlayerSeletionLayer::getInstance(), nullptr);
    EXPECT_TRUE(argsOf(javaCalls(), "addInviInRoom").empty());
}

TEST_F(RoomPickerTest, InvitingRefusesNoneFourAndSixOrMore) {
    struct Case {
        int selected;
        const char* message;
    };
    // The refused counts are 0, 4, 6 and 7, which leaves one to three and five as the valid ones.
    for (const Case c :
         {Case{0, "You must add atleast one Player"}, Case{4, "You can't add 4 Player"},
          Case{6, "You can't add more than five Player"},
          Case{7, "You can't add more than five Player"}}) {
        // A new picker for each count. The refused selection is kept in the shared list, so the
        // size check below would fail if four players from one round were still there in the next.
        PlayerSeletionLayer* picker = openForEmptyRoom(players(8));
        ASSERT_NE(picker, nullptr);
        for (int i = 0; i < c.selected; ++i) touchFirstRow(picker->offeredPanel);
        // Drops the boxes raised while selecting, such as the one for the fourth player, so that
        // the one found below comes from the invite button.
        qe::drainMessageBoxes();
        ASSERT_TRUE(tapPicture(text("UI/invite_Btm.png")));
        const auto shown = qe::drainMessageBoxes();
        ASSERT_EQ(shown.size(), 1u) << c.selected;
        EXPECT_EQ(shown[0].text, text(c.message)) << c.selected;
        EXPECT_TRUE(argsOf(javaCalls(), "addInviInRoom").empty()) << c.selected;
        // A refusal keeps the selection, so the player can correct the number and need not start
        // again.
        EXPECT_EQ(shared()->selectedPlayers.size(), static_cast<size_t>(c.selected));
        EXPECT_EQ(picker->getChildByTag(PlayerSeletionLayer::kLoadingTag), nullptr);
    }
}

TEST_F(RoomPickerTest, AnExistingRoomsInviteesAreNotOfferedAgain) {
    PrivateRooms* rooms =
        openRooms({"Mine^r0|" + member("Sam", "g1", true) + "|A^gA^no^17|B^gB^no^23"});
    ASSERT_NE(rooms, nullptr);
    qe::Node* menu = rooms->tableView->cellAtIndex(0)
                         ->getChildByTag(PrivateRooms::kBackgroundTag)
                         ->getChildByTag(PrivateRooms::kButtonsTag);
    ASSERT_TRUE(tapNode(menu->getChildByTag(PrivateRooms::kSettingsTag)));
    // An invitee's text is made of the name and the fourth sub-field: "A^gA^no^17" becomes "A|17".
    // Sam, who created the room, is not among them.
    EXPECT_EQ(shared()->selectedPlayers, (std::vector<std::string>{"A|17", "B|23"}));
    ASSERT_TRUE(tapPicture("UI/add_invites.png"));
    EXPECT_EQ(argsOf(javaCalls(), "getAllPlayersFromParse").size(), 1u);
    ASSERT_NE(RoomSettings::getInstance(), nullptr);
    EXPECT_NE(RoomSettings::getInstance()->getChildByTag(RoomSettings::kLoadingTag), nullptr);

    // "A|17|x" begins like the invitee "A|17" but is another text, so it has to stay in the offer.
    ASSERT_TRUE(callback("setAllPlayersNameAndIds", listArgs({"A|17", "C|5", "A|17|x", "B|23"})));
    ASSERT_TRUE(callback("notifGetAllPlayersFromParse"));
    advance(0.1);
    EXPECT_EQ(PlayerSeletionLayer::getInstance(), nullptr) << "the settings open it 0.2 s later";
    advance(0.2);
    PlayerSeletionLayer* picker = PlayerSeletionLayer::getInstance();
    ASSERT_NE(picker, nullptr);
    // The picker takes the place of the settings, and the editing flag goes with them.
    EXPECT_EQ(RoomSettings::getInstance(), nullptr);
    EXPECT_FALSE(shared()->isEditingRoomSettings);
    EXPECT_EQ(picker->offeredPanel->players, (std::vector<std::string>{"C|5", "A|17|x"}));
    // Those invited earlier start out on the selected side.
    EXPECT_EQ(picker->selectedPanel->players, (std::vector<std::string>{"A|17", "B|23"}));
}

TEST_F(RoomPickerTest, SearchingReplacesTheOfferWithoutThePlayersSelected) {
    store().setIntegerForKey("xp", 12);
    PlayerSeletionLayer* picker = openForEmptyRoom(players(3));
    ASSERT_NE(picker, nullptr);
    touchFirstRow(picker->offeredPanel);  // P0 selected
    ASSERT_NE(picker->searchBox, nullptr);
    ASSERT_TRUE(tapNode(picker->searchBox->box));
    // Seventeen letters are typed and fifteen are sent, so p and q are lost; the line break
    // submits. The 12 in the request is the stored xp.
    ASSERT_TRUE(type("abcdefghijklmnopq\n"));
    EXPECT_EQ(argsOf(javaCalls(), "getKeywordPlayersFromParse"),
              (std::vector<std::string>{R"(["abcdefghijklmno","false",12])"}));
    EXPECT_NE(picker->getChildByTag(PlayerSeletionLayer::kLoadingTag), nullptr);
    // P0 comes back in the result although already selected, and has to be filtered out or it
    // would stand in both panels.
    ASSERT_TRUE(callback("setAllPlayersNameAndIds", listArgs({"P0|id0", "Q|q1", "R|r1"})));
    ASSERT_TRUE(callback("notifGetKeywordPlayersFromParse"));
    advance(0.1);
    EXPECT_EQ(picker->getChildByTag(PlayerSeletionLayer::kLoadingTag), nullptr);
    EXPECT_EQ(picker->offeredPanel->players, (std::vector<std::string>{"Q|q1", "R|r1"}));
    // A new search replaces the offer and leaves the selection alone.
    EXPECT_EQ(picker->selectedPanel->players, (std::vector<std::string>{"P0|id0"}));
}

}  // namespace
