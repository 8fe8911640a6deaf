// The invitation center: no invitations, declining the last one (the menu's badge goes),
// accepting (private or professional rooms open as the backend says), and the photos.
#include "RoomsFixture.h"
#include "game/rooms/InvitationCenter.h"
#include "game/screens/RoundPhoto.h"

using namespace rooms_testing;

namespace {

// Drives the center through the menu's own button and checks the three things it touches: the
// shared invitation list, the menu's badge and the calls recorded for the Java side. openCenter
// builds a fresh menu, delivers the records and drains the earlier calls, so later argsOf checks
// see just what the test's own taps caused. Rows are reached through the table's cells, and time
// is advanced by hand to step over the center's delays.
class InvitationCenterTest : public RoomsTest {
  protected:
    // The center as the menu's button opens it, with `invitations` delivered before.
    InvitationCenter* openCenter(const std::vector<std::string>& invitations) {
        menu = freshMenu();
        EXPECT_TRUE(callback("setAllInvitersData", listArgs(invitations)));
        // Reading the calls also empties the record, so those made while the menu was built can't
        // be taken for the center's.
        javaCalls();
        if (!menu || !tapNode(menu->invitationButton)) return nullptr;
        return InvitationCenter::getInstance();
    }
    static bool loading(const InvitationCenter* c) {
        return c->getChildByTag(InvitationCenter::kLoadingTag) != nullptr;
    }
    static qe::Node* rowButton(InvitationCenter* c, ssize_t row, int tag) {
        qe::TableViewCell* cell = c->tableView->cellAtIndex(row);
        if (!cell || cell->getChildren().empty()) return nullptr;
        // The buttons hang in a Menu one level below the cell's first child. The search ends at
        // the first Menu, whether or not it holds the tag.
        for (qe::Node* part : cell->getChildren()[0]->getChildren())
            if (auto* menu = dynamic_cast<qe::Menu*>(part)) return menu->getChildByTag(tag);
        return nullptr;
    }
    KXMainMenu* menu = nullptr;
    PhotoServer photos{std::string(QUINTARA_ASSETS) + "/i77/playEnviornment/computerDummy.png"};
};

TEST_F(InvitationCenterTest, NoInvitationsShowTheNoticeAndTheOverlayGoesAfterASecond) {
    InvitationCenter* center = openCenter({});
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->getParent(), menu);
    EXPECT_EQ(center->getLocalZOrder(), KXMainMenu::kOpenedLayerZ);
    EXPECT_TRUE(textOnShow(text("No Invitations Available")));
    EXPECT_TRUE(textOnShow(text("Invitation Center")));
    EXPECT_TRUE(loading(center));
    // With no photos to wait for, the overlay runs on time alone: still there at 0.9 s, gone at
    // 1.1 s.
    advance(0.9);
    EXPECT_TRUE(loading(center));
    advance(0.2);
    EXPECT_FALSE(loading(center));
    auto tracked = argsOf(javaCalls(), "googleEvent");
    // Other events may be tracked as well, so the screen's entry is searched for and not compared
    // with the whole list.
    EXPECT_NE(std::find(tracked.begin(), tracked.end(),
                        R"(["LEADERBOARD_SCREEN","android","Screen","Invitation Screen"])"),
              tracked.end());
    ASSERT_TRUE(tapPicture(text("UI/back.png")));
    EXPECT_EQ(InvitationCenter::getInstance(), nullptr);
}

TEST_F(InvitationCenterTest, DecliningTheLastInvitationHidesTheBadge) {
    InvitationCenter* center = openCenter({"Omar|a|b|" + photos.url("/photo/1.png")});
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(menu->inviteCounter->isVisible());
    EXPECT_FALSE(textOnShow(text("No Invitations Available")));
    // With an invitation the overlay waits for the photo and not for a fixed second, so the sprite
    // can be checked once it has gone.
    ASSERT_TRUE(waitFor([&] { return !loading(center); }));
    ASSERT_EQ(center->photos.size(), 1u);
    ASSERT_TRUE(center->photos[0].sprite);
    EXPECT_TRUE(textOnShow("Omar"));

    ASSERT_TRUE(tapNode(rowButton(center, 0, InvitationCenter::kDeclineTag)));
    // The record splits at the bars: "Omar|a|b|..." sends its second and third fields, then the
    // answer and the row, here 0.
    EXPECT_EQ(argsOf(javaCalls(), "updateInvitaionsOfPlayerAndIsPrivateRoom"),
              (std::vector<std::string>{R"(["a","b","canceled",0])"}));
    EXPECT_TRUE(shared()->allInvitersData.empty());
    EXPECT_FALSE(menu->inviteCounter->isVisible());
    EXPECT_EQ(menu->invitationButton->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(loading(center));
    EXPECT_TRUE(textOnShow(text("No Invitations Available")));
    // Longer than the two seconds after which accepting opens the rooms, so an opening started by
    // mistake would show here.
    advance(2.5);
    EXPECT_EQ(InvitationCenter::getInstance(), center) << "declining opens nothing";
}

TEST_F(InvitationCenterTest, AcceptingOpensTheRoomsOfTheKindTheBackendNames) {
    struct Case {
        bool privateRoom;
        // The backend says whether the room is private, while getRoomsOfPlayer is asked whether to
        // list professional ones, so the value turns round: false gives [true].
        const char* asked;
    };
    store().setIntegerForKey("xp", 80);
    for (const Case c : {Case{false, "[true]"}, Case{true, "[false]"}}) {
        answer("updateInvitaionsOfPlayerAndIsPrivateRoom", c.privateRoom ? "true" : "false");
        InvitationCenter* center = openCenter(
            {"Omar|a|b|" + photos.url("/photo/1.png"), "Noor|c|d|" + photos.url("/missing.png")});
        ASSERT_NE(center, nullptr);
        ASSERT_TRUE(waitFor([&] { return !loading(center); })) << "a failed photo counts too";
        EXPECT_FALSE(center->photos[1].sprite);
        ASSERT_TRUE(tapNode(rowButton(center, 1, InvitationCenter::kAcceptTag)));
        EXPECT_EQ(argsOf(javaCalls(), "updateInvitaionsOfPlayerAndIsPrivateRoom"),
                  (std::vector<std::string>{R"(["c","d","accepted",1])"}));
        // One of two invitations is used up, so the badge stays and counts the other.
        EXPECT_EQ(shared()->allInvitersData.size(), 1u);
        EXPECT_EQ(menu->inviteCountLabel->getString(), "1");
        EXPECT_TRUE(menu->inviteCounter->isVisible());
        EXPECT_TRUE(loading(center));
        // The rooms are asked for between 1.9 s and 2.1 s after the tap; until then the center
        // stays under its overlay.
        advance(1.9);
        EXPECT_TRUE(argsOf(javaCalls(), "getRoomsOfPlayer").empty());
        advance(0.2);
        EXPECT_EQ(argsOf(javaCalls(), "getRoomsOfPlayer"), (std::vector<std::string>{c.asked}));
        EXPECT_EQ(shared()->isProRoom, !c.privateRoom);
        EXPECT_EQ(InvitationCenter::getInstance(), nullptr);
        // The center is gone, and the menu now shows its own overlay while the rooms are on their
        // way.
        EXPECT_NE(menu->getChildByTag(KXMainMenu::kRoomsLoadingTag), nullptr);
    }
}

}  // namespace
