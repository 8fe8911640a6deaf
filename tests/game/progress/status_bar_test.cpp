// The status bar: counters and photo refreshed on "updateDetails", the "sir.png" fallback, and
// no refresh once the bar is gone.
#include <filesystem>

#include "FrontEndFixture.h"
#include "engine/events/NotificationCenter.h"
#include "engine/storage/FileUtils.h"
#include "engine/widgets/ClippingNode.h"
#include "game/progress/StatusBar.h"
#include "screens_test_support.h"

using namespace frontend_testing;

namespace {

// Checks that the main menu's status bar redraws its counters and photo from the store and the
// photo file, either through a posted "updateDetails" or by a direct call to updateDetails. The
// tests change the store or the file first, trigger the refresh, and read the bar at once without
// running frames, so the refresh has to be finished when the post returns. The last test makes a
// second bar to follow its observer from registration to removal.
class StatusBarTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        std::filesystem::remove(photoPath());
    }
    void TearDown() override { std::filesystem::remove(photoPath()); }
    static std::string photoPath() {
        return qe::FileUtils::getInstance().getWritablePath() + "player.png";
    }
};

// The photo in the bar's circle.
qe::Sprite* photoOf(StatusBar* bar) {
    // The clip hangs on the bar's sprite, not on the bar itself. Null comes back if it is missing,
    // is no clipping node or does not hold exactly one child.
    qe::Node* clip = bar->barSprite->getChildByTag(StatusBar::kPhotoTag);
    if (!dynamic_cast<qe::ClippingNode*>(clip) || clip->getChildrenCount() != 1) return nullptr;
    return dynamic_cast<qe::Sprite*>(clip->getChildren().front());
}

// Counts every child with the photo's tag, so that a refresh which adds a clip without removing
// the old one is noticed.
int clipsOn(qe::Node* n) {
    int clips = 0;
    for (qe::Node* c : n->getChildren()) clips += c->getTag() == StatusBar::kPhotoTag ? 1 : 0;
    return clips;
}

}  // namespace

TEST_F(StatusBarTest, UpdateDetailsRewritesTheCountersFromTheStore) {
    KXMainMenu* menu = freshMenu(0.1);
    StatusBar* bar = menu->statusBar;
    ASSERT_NE(bar, nullptr);
    // Each row differs from the one before, so that every post must change the labels.
    for (auto [coins, xp] : {std::pair{1250, 12}, std::pair{-5, 3}, std::pair{0, 0}}) {
        store().setIntegerForKey("coins", coins);
        store().setIntegerForKey("xp", xp);
        qe::NotificationCenter::getInstance().postNotification("updateDetails");
        // The plain decimal number is expected, with its sign for -5 and "0" for zero.
        EXPECT_EQ(bar->coinsLabel->getString(), std::to_string(coins));
        EXPECT_EQ(bar->xpLabel->getString(), std::to_string(xp));
    }
    // The backend's own refresh arrives through its callback.
    javaCallback("Java_com_vessik_ParseX_setUpdateCoins", "[30]");
    // The last row left the label at "0", so a "30" can only come from these two callbacks.
    javaCallback("Java_com_vessik_ParseX_notifGetUpdatedDetails", "[]");
    EXPECT_EQ(bar->coinsLabel->getString(), "30");
}

TEST_F(StatusBarTest, MissingOrUnreadablePhotoShowsSir) {
    KXMainMenu* menu = freshMenu(0.1);
    StatusBar* bar = menu->statusBar;
    ASSERT_NE(photoOf(bar), nullptr);
    EXPECT_EQ(photoOf(bar)->getPictureName(), "sir.png");

    // The file exists but cannot be decoded, so finding it is not enough to show it.
    screens_testing::writeFile(photoPath(), "not a picture at all");
    bar->updateDetails();
    ASSERT_NE(photoOf(bar), nullptr);
    EXPECT_EQ(photoOf(bar)->getPictureName(), "sir.png");
    EXPECT_EQ(clipsOn(bar->barSprite), 1);
}

TEST_F(StatusBarTest, UpdateDetailsReloadsARewrittenPhoto) {
    KXMainMenu* menu = freshMenu(0.1);
    StatusBar* bar = menu->statusBar;
    // Both pictures go to the same path. A texture cached under that path would still be 40 pixels
    // wide in the second round, where 64 is expected.
    for (int side : {40, 64}) {
        screens_testing::writePng(photoPath(), side, side);
        qe::NotificationCenter::getInstance().postNotification("updateDetails");
        qe::Sprite* photo = photoOf(bar);
        ASSERT_NE(photo, nullptr) << side;
        EXPECT_EQ(photo->getName(), photoPath());
        ASSERT_NE(photo->getTexture(), nullptr);
        EXPECT_EQ(photo->getTexture()->getPixelsWide(), side)
            << "the photo on show is not the file's";
        // Drawn the size of the circle, whatever the file's size.
        qe::Sprite* reference =
            qe::Sprite::create("playEnviornment/player_unavailable_StatusBar.png");
        ASSERT_NE(reference, nullptr);
        // The scale makes up for the file's size. If the circle's picture were 80 wide, the 40
        // pixel photo would be drawn at scale 2 and the 64 pixel one at 1.25.
        EXPECT_NEAR(photo->getContentSize().width * photo->getScaleX(),
                    reference->getContentSize().width, 1e-3);
        EXPECT_EQ(clipsOn(bar->barSprite), 1) << "redrawing keeps one clipped photo";
    }
}

TEST_F(StatusBarTest, PhotoFillsTheCircleOnTheBar) {
    KXMainMenu* menu = freshMenu(0.1);
    StatusBar* bar = menu->statusBar;
    auto* clip =
        dynamic_cast<qe::ClippingNode*>(bar->barSprite->getChildByTag(StatusBar::kPhotoTag));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getLocalZOrder(), 100);
    const qe::Size barSize = bar->barSprite->getContentSize();
    const qe::Vec2 centre = clip->getStencil()->getPosition();
    // The circle's centre is a fraction of the bar's size: on a bar of 200 by 100 it lies at (26,
    // 51).
    EXPECT_NEAR(centre.x, 0.13f * barSize.width, 1e-3);
    EXPECT_NEAR(centre.y, 0.51f * barSize.height, 1e-3);
    qe::Sprite* photo = photoOf(bar);
    ASSERT_NE(photo, nullptr);
    // Stencil and photo both belong to the clip, so their positions can be compared without
    // conversion.
    const qe::Rect box = photo->getBoundingBox();
    EXPECT_NEAR(box.getMidX(), centre.x, 1e-3);
    EXPECT_NEAR(box.getMidY(), centre.y, 1e-3);
}

TEST_F(StatusBarTest, AGoneBarNoLongerObservesUpdateDetails) {
    freshMenu(0.1);
    auto& centre = qe::NotificationCenter::getInstance();
    // Taken after the menu is up, so the count already includes the observer of the menu's own
    // bar.
    const size_t before = centre.observerCount();
    {
        qe::RefPtr<StatusBar> bar(StatusBar::create());
        // The newest bar takes over as the instance, although the menu's bar is still alive.
        EXPECT_EQ(StatusBar::getInstance(), bar.get());
        EXPECT_TRUE(centre.hasObserver(bar.get(), "updateDetails"));
        EXPECT_EQ(centre.observerCount(), before + 1);
        // Without this frame the pool's reference would keep the bar alive past the block, and its
        // observer would still be counted below.
        advance(1.0 / 60);  // the pool lets go of it
    }
    EXPECT_EQ(centre.observerCount(), before);
    // The instance is cleared and does not go back to the menu's bar, which is why that bar is
    // reached through the menu below.
    EXPECT_EQ(StatusBar::getInstance(), nullptr);
    store().setIntegerForKey("coins", 3);
    centre.postNotification("updateDetails");  // reaches no destroyed bar
    // The menu's bar still gets the post, so only the destroyed bar's observer was removed.
    EXPECT_EQ(KXMainMenu::getInstance()->statusBar->coinsLabel->getString(), "3");
}
