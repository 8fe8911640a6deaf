// The drop-down notice: the slide, the self-removal with autoHide, and the text's side.
#include "game/progress/Notification.h"

#include "FrontEndFixture.h"

using namespace frontend_testing;

namespace {

// Drops notices onto a new main menu and checks where they rest, when they leave the tree, and how
// their label is placed. The drop helper keeps the starting point in top before the slide begins,
// and the slide tests move time on with advance and measure against a starting height. Language
// and screen shape are set before a notice is created, since its label and scale are checked as
// they stand on creation.
class NotificationTest : public FrontEndTest {
  protected:
    // A notice dropped the way the match drops it: at the top centre of the visible area.
    Notification* drop(const std::string& text, bool autoHide) {
        KXMainMenu* menu = freshMenu(0.1);
        Notification* n = Notification::create(text, autoHide);
        // EXPECT with a plain return, because the ASSERT macros return no value and so compile
        // only in void functions.
        EXPECT_NE(n, nullptr);
        if (!n) return nullptr;
        auto& d = qe::Director::getInstance();
        top = {d.getVisibleOrigin().x + d.getVisibleSize().width / 2,
               d.getVisibleOrigin().y + d.getVisibleSize().height};
        n->popupPos(top);
        menu->addChild(n, 100002);
        // Started last, so the times in the tests count from the return of drop.
        n->animation();
        return n;
    }
    qe::Vec2 top;
};

}  // namespace

TEST_F(NotificationTest, AutoHideSlidesOutAndIsGoneThreeSecondsAfterItStarts) {
    Notification* n = drop("Left!", true);
    ASSERT_NE(n, nullptr);
    // Holds a reference past the removal, so that getParent can still be asked at the end.
    qe::RefPtr<Notification> keep(n);
    const float height = n->getContentSize().height;
    // Anchored at its bottom edge, the notice starts just above the visible area. With a height of
    // 100 it comes to rest with 90 showing and 10 still above the edge.
    EXPECT_EQ(n->getAnchorPoint(), qe::Vec2(0.5f, 0));
    advance(0.55);
    EXPECT_NEAR(n->getPositionY(), top.y - 0.9f * height, 1e-3) << "down by 0.9 of its height";
    // 0.55 + 2.35 is 2.9 s, just short of the removal; the next step takes it to 3.05 s.
    advance(2.35);
    EXPECT_NE(n->getParent(), nullptr) << "gone before 3 s";
    EXPECT_NEAR(n->getPositionY(), top.y, 1e-3) << "back up by then";
    advance(0.15);
    EXPECT_EQ(n->getParent(), nullptr);
}

TEST_F(NotificationTest, WithoutAutoHideItStaysWhereItCameToRest) {
    Notification* n = drop("Left!", false);
    ASSERT_NE(n, nullptr);
    advance(10);
    ASSERT_EQ(n->getParent(), KXMainMenu::getInstance());
    EXPECT_NEAR(n->getPositionY(), top.y - 0.9f * n->getContentSize().height, 1e-3);
    // With no action left running, nothing is waiting to move or remove it later.
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(NotificationTest, TextSideFollowsTheLanguage) {
    struct Case {
        bool arabic;
        float x, anchor;
    };
    // The two rows mirror each other: text starts at 0.2 of the width and runs right, or ends at
    // 0.8 and runs left.
    for (const Case c : {Case{false, 0.2f, 0}, Case{true, 0.8f, 1}}) {
        store().setBoolForKey("LANGUAGE", c.arabic);
        Notification* n = drop("You Win", true);
        ASSERT_NE(n, nullptr);
        ASSERT_NE(n->textLabel, nullptr);
        EXPECT_EQ(n->textLabel->getString(), "You Win");
        EXPECT_EQ(n->textLabel->isSystemFont(), c.arabic);
        EXPECT_EQ(n->textLabel->getFontSize(), 15)
            << "the notice's label is not enlarged for Arabic";
        EXPECT_NEAR(n->textLabel->getPositionX(), c.x * n->getContentSize().width, 1e-3);
        EXPECT_NEAR(n->textLabel->getPositionY(), n->getContentSize().height / 2, 1e-3);
        EXPECT_EQ(n->textLabel->getAnchorPoint(), qe::Vec2(c.anchor, 0.5f));
    }
}

TEST_F(NotificationTest, LongTextIsShrunkIntoThePicture) {
    Notification* n = drop(std::string(120, 'W'), true);
    ASSERT_NE(n, nullptr);
    // The content size leaves out the node's own scale, so the drawn width is the product of the
    // two.
    const float shown = n->textLabel->getContentSize().width * n->textLabel->getScaleX();
    EXPECT_LE(n->textLabel->getPositionX() + shown, n->getContentSize().width);
    Notification* s = drop("Left!", true);
    // Text that already fits keeps its full size.
    EXPECT_EQ(s->textLabel->getScaleX(), 1);
}

TEST_F(NotificationTest, NarrowScreensShowTheWholePicture) {
    auto& d = qe::Director::getInstance();
    const qe::Size frame = d.getFrameSize();
    const qe::Size design = d.getWinSize();
    // A 4:3 screen shows less than the picture's width.
    d.setFrameSize(1024, 768);
    d.setDesignResolutionSize(design.width, design.height, qe::ResolutionPolicy::NO_BORDER);
    Notification* n = drop("Left!", true);
    const float visible = d.getVisibleSize().width;
    // The frame is put back before the first ASSERT, because a failed one returns at once and
    // would leave the 4:3 screen to later tests.
    d.setFrameSize(frame.width, frame.height);
    d.setDesignResolutionSize(design.width, design.height, qe::ResolutionPolicy::NO_BORDER);
    ASSERT_NE(n, nullptr);
    ASSERT_GT(n->getContentSize().width, visible)
        << "the picture fits a 4:3 screen; nothing to check";
    // The bounding box includes the scale that the content size above leaves out, so the picture
    // is wider than the screen but drawn exactly as wide.
    EXPECT_NEAR(n->getBoundingBox().size.width, visible, 1e-3);
    const float start = n->getPositionY();
    advance(0.55);
    EXPECT_NEAR(start - n->getPositionY(), 0.9f * n->getBoundingBox().size.height, 1e-3);
}
