// The rooms screens in both languages at the gallery's screen size (part of secondary_gallery,
// which parses --screen and --out): the rooms list with rooms and without and with started
// matches, the create-room pop-up, the room settings, the player picker and the invitation
// center with invitations and without, each checked for texts and buttons that leave the screen
// or cover each other.
#include "../secondary/TidyChecks.h"
#include "RoomsFixture.h"
#include "game/rooms/InvitationCenter.h"
#include "game/rooms/PRPlayerSelection.h"
#include "game/rooms/PlayerSeletionLayer.h"
#include "game/rooms/RoomSettings.h"

using namespace rooms_testing;
using namespace tidy_checks;

namespace {

// Brings up the rooms screens through taps, button handlers and backend callbacks, and hands each
// to the tidy checks, in both languages. The bool parameter goes to the reset and into the name of
// the shots. roomsWithPhotos opens the list and waits for its downloads, so that a shot does not
// catch seats still loading. The scripted answers outlive a screen, so a test that changes one
// puts it back before it opens the next.
class RoomsGalleryTest : public RoomsTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The shared state and the local id are set once more behind the language reset: the first
    // room of someRooms has its creator's buttons only while the script answers g1.
    void SetUp() override {
        RoomsTest::SetUp();
        reset(GetParam());
        clearShared();
        answer("getGCenterID", std::string("\"") + kLocalId + "\"");
    }
    // This method hides the free function of the same name, so the call inside has to be
    // qualified.
    void capture(qe::Node* screen, const std::string& name) {
        tidy_checks::capture(screen, shotName(GetParam(), name), 0.5);
    }
    std::string photo(int i) const { return photos.url("/photo/" + std::to_string(i) + ".png"); }
    // Three rooms: the local player's own with six members, one of another creator, one empty.
    std::vector<std::string> someRooms() const {
        // The creator comes first in a record. Lina's part reads Lina^g4^yes^ig4, without an
        // address, so one seat stays without a photo.
        return {"Friday Night Cards^r0|" + member("Sam", "g1", true, photo(1)) + "|" +
                    member("Noor Al-Rashid", "g2", true, photo(2)) + "|" +
                    member("Omar", "g3", false, photo(3)) + "|" + member("Lina", "g4", true) + "|" +
                    member("Yusuf Abdulrahman", "g5", false, photo(5)) + "|" +
                    member("Maya", "g6", true, photo(6)),
                "غرفة الأصدقاء^r1|" + member("Karim", "g7", true, photo(7)) + "|" +
                    member("Sam", "g1", true, photo(1)),
                "ABCDEFGHIJKLMN^r2"};
    }
    // The instance is looked up afresh on each round and for the result, since the screen may be
    // replaced during the wait. A wait that runs out is not reported here.
    PrivateRooms* roomsWithPhotos() {
        openRooms(someRooms());
        waitFor([] {
            PrivateRooms* r = PrivateRooms::getInstance();
            return r && !shared()->reloadRoomsAfterImages &&
                   !r->getChildByTag(PrivateRooms::kPictureLoadingTag);
        });
        return PrivateRooms::getInstance();
    }
    // As a member the server exists before SetUp and outlasts TearDown, so no screen is left with
    // a dead address.
    PhotoServer photos{std::string(QUINTARA_ASSETS) + "/i77/playEnviornment/computerDummy.png"};
};

TEST_P(RoomsGalleryTest, RoomsScreens) {
    capture(openRooms({}), "rooms-empty");

    PrivateRooms* rooms = roomsWithPhotos();
    capture(rooms, "rooms-list");
    // The rooms' matches started: each room with members says so beside its buttons.
    answer("checkIfMatchExist", "true");
    ASSERT_TRUE(callback("setRoomNameAndIds", listArgs(someRooms())));
    advance(0.1);
    capture(rooms, "rooms-list-started");
    answer("checkIfMatchExist", "false");

    ASSERT_TRUE(tapPicture(text("UI/create-room.png")));
    ASSERT_TRUE(tapNode(rooms->titleBox));
    // The line break is held back until after the shot, which shows the title still being edited.
    ASSERT_TRUE(type("My new room"));
    capture(rooms, "rooms-create");
    ASSERT_TRUE(type("\n"));
    rooms->saveRoomButtonClicked(nullptr);

    rooms = roomsWithPhotos();
    // With the title emptied, saving ends in the refusal that the next shot needs.
    rooms->roomTitle.clear();
    rooms->createRoomsBtnClicked(nullptr);
    rooms->saveRoomButtonClicked(nullptr);
    capture(rooms, "rooms-create-empty-title");
    rooms->doNothing(nullptr);

    qe::Node* settings = rooms->tableView->cellAtIndex(0)
                             ->getChildByTag(PrivateRooms::kBackgroundTag)
                             ->getChildByTag(PrivateRooms::kButtonsTag)
                             ->getChildByTag(PrivateRooms::kSettingsTag);
    ASSERT_TRUE(tapNode(settings));
    capture(RoomSettings::getInstance(), "rooms-settings");
}

TEST_P(RoomsGalleryTest, PlayerPicker) {
    PrivateRooms* rooms = openRooms({"Mine^r0"});
    ASSERT_NE(rooms, nullptr);
    // The room has no members, so a touch on its row leads to the player picker and not to a
    // match.
    ASSERT_TRUE(tapNode(rooms->tableView->cellAtIndex(0)));
    std::vector<std::string> offer;
    for (const char* name : {"Layla", "Omar Abdulrahman Al-Haddad of Alexandria", "Sam", "نور",
                             "Yusuf", "Maya", "Karim", "Zaid", "Rania"})
        offer.push_back(std::string(name) + "|id-" + name);
    // The names are delivered first; the notification after them opens the picker on what is
    // stored.
    ASSERT_TRUE(callback("setAllPlayersNameAndIds", listArgs(offer)));
    ASSERT_TRUE(callback("notifGetAllPlayersFromParse"));
    advance(0.1);
    PlayerSeletionLayer* picker = PlayerSeletionLayer::getInstance();
    ASSERT_NE(picker, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(tapNode(picker->offeredPanel->tableView->cellAtIndex(0)));
        advance(0.05);
    }
    capture(picker, "rooms-picker");
}

TEST_P(RoomsGalleryTest, InvitationCenter) {
    KXMainMenu* menu = freshMenu();
    menu->invitationBtnClicked(nullptr);
    advance(1.1);
    capture(InvitationCenter::getInstance(), "invitations-empty");

    menu = freshMenu();
    // The invitations have to be stored before the center is opened, because it reads them for its
    // rows and photos.
    ASSERT_TRUE(callback("setAllInvitersData",
                         listArgs({"Omar|a|b|" + photo(1),
                                   "Noor Abdulrahman Al-Haddad of Alexandria|c|d|" + photo(2),
                                   "كريم|e|f|" + photo(3)})));
    menu->invitationBtnClicked(nullptr);
    InvitationCenter* center = InvitationCenter::getInstance();
    ASSERT_NE(center, nullptr);
    waitFor([&] { return !center->getChildByTag(InvitationCenter::kLoadingTag); });
    capture(center, "invitations");
}

INSTANTIATE_TEST_SUITE_P(Languages, RoomsGalleryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return languageName(p.param);
                         });

}  // namespace
