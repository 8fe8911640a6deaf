// The store: its text by language, the video with the stored "lastOpened", the way into the
// voice-message shop and back, and its own back button.
#include "game/progress/Store.h"

#include "SecondaryFixture.h"
#include "game/progress/SoundShop.h"

using namespace secondary_testing;

namespace {

// Fixture for the store screen, whose taps are judged by the Java calls they cause and by the
// screens left standing.
class StoreTest : public SecondaryTest {
  protected:
    // Takes away the calls made while opening, so the lists read later begin with the tap.
    KXShopMenu* openStore() {
        auto* s = open<KXShopMenu>("store");
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(KXShopMenu::getInstance(), s);
        javaCalls();
        return s;
    }
    // Keeps the analytics events that mention SHOP_SCREEN, so that events of other screens cannot
    // disturb the exact comparisons below.
    static std::vector<std::string> shopEvents(const std::vector<services::RecordedCall>& calls) {
        std::vector<std::string> out;
        for (const auto& a : argsOf(calls, "googleEvent"))
            if (a.find("SHOP_SCREEN") != std::string::npos) out.push_back(a);
        return out;
    }
};

// The table has one row. Its label is found by tag and shows a looked-up text in Arabic but a
// constant of the class in English.
TEST_F(StoreTest, TheRowTextFollowsTheLanguage) {
    for (const bool arabic : {false, true}) {
        reset(arabic);
        KXShopMenu* s = openStore();
        qe::TableViewCell* row = s->tableView->cellAtIndex(0);
        ASSERT_NE(row, nullptr);
        auto* label = dynamic_cast<qe::Label*>(row->getChildByTag(KXShopMenu::kTextTag));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(),
                  arabic ? text("packeg3") : std::string(KXShopMenu::kEnglishText));
        EXPECT_EQ(s->numberOfCellsInTableView(s->tableView), 1);
    }
}

// The empty text is tried too: the call must still be made, with one empty argument, and not be
// left out.
TEST_F(StoreTest, TheVideoIsAskedForWithTheLastOpenedText) {
    for (const char* last : {"2026-12-22 18:04", ""}) {
        store().setStringForKey("lastOpened", last);
        openStore();
        ASSERT_TRUE(tapPicture("UI/vedio_btm.png"));
        EXPECT_EQ(argsOf(javaCalls(), "PlayVideo"),
                  std::vector<std::string>{std::string(R"([")") + last + R"("])"});
        // Starts over from a new menu, so the second round does not open a store on top of the
        // first.
        freshMenu();
    }
}

TEST_F(StoreTest, BuyOpensTheVoiceShopWhoseCloseReturnsToTheStore) {
    KXShopMenu* s = openStore();
    ASSERT_TRUE(tapPicture("UI/buy.png"));
    SoundShop* shop = SoundShop::getInstance();
    ASSERT_NE(shop, nullptr);
    // The shop is a child of the store, so closing it must uncover the same store object and not a
    // new one.
    EXPECT_EQ(shop->getParent(), s);
    EXPECT_EQ(shop->getLocalZOrder(), KXShopMenu::kSoundShopZ);
    EXPECT_EQ(shopEvents(javaCalls()),
              std::vector<std::string>{R"(["SHOP_SCREEN","android","UI","Buy sounds clicked"])"});
    ASSERT_TRUE(tapNode(shop->closeButton));
    advance(0.1);
    EXPECT_EQ(SoundShop::getInstance(), nullptr);
    EXPECT_EQ(KXShopMenu::getInstance(), s);
    EXPECT_TRUE(pictureOnShow("UI/vedio_btm.png"));
}

// The store has to disappear while the main menu stays, and the tap must report one event.
TEST_F(StoreTest, BackHasTheMainMenuRemoveTheStore) {
    openStore();
    ASSERT_TRUE(tapPicture("UI/back.png"));
    advance(0.1);
    EXPECT_EQ(KXShopMenu::getInstance(), nullptr);
    EXPECT_FALSE(pictureOnShow("UI/inapp_board.png"));
    EXPECT_EQ(shopEvents(javaCalls()),
              std::vector<std::string>{
                  R"(["SHOP_SCREEN","android","UI","Shop Screen back button clicked"])"});
    EXPECT_NE(KXMainMenu::getInstance(), nullptr);
}

}  // namespace
