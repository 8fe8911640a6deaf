/*
 * Checks the helper that builds labels, buttons, sprites and frame animations, using small PNG
 * files written to a temporary folder. A test asks the shared helper for a node, then reads back
 * its picture, scale, position and colour, or drives it by hand with activate(), setEnabled() or
 * step(), so no scene or main loop has to run. A missing main picture must give null. The nodes
 * are autoreleased and have no owner in the tests, so they are used only until TearDown() resets
 * the director.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "game/screens/KXResouceHelper.h"
#include "screens_test_support.h"

namespace {

using screens_testing::TempDir;
using screens_testing::writePng;

// The tint expected on a selected picture that is only a copy of the normal one; kWhite means no
// tint.
constexpr qe::Color3B kGrey{128, 128, 128};
constexpr qe::Color3B kWhite{255, 255, 255};

class ResourceHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qe::KeyValueStore::getInstance().open(storeDir.path());
        auto& files = qe::FileUtils::getInstance();
        files.setAssetRoot(assets.path());
        files.setSearchPaths({});
        // Each test has its own asset folder but reuses the same file names, so textures cached by
        // an earlier test must not be found again.
        qe::TextureCache::getInstance().removeAll();
        for (const char* name : {"btn.png", "btn_on.png", "btn_off.png"})
            writePng(assets.file(name), 40, 20);
        // Width and height differ, so swapping them would show in the content size.
        writePng(assets.file("bg.png"), 64, 32);
        // Twice the side of the 16-pixel coins, which lets a test tell whether a frame took its
        // size from the sprite or from its own picture.
        writePng(assets.file("spin.png"), 32, 32);
        for (const char* name : {"coin1.png", "coin2.png", "coin3.png"})
            writePng(assets.file(name), 16, 16);
        qe::drainLogLines();
    }
    void TearDown() override {
        qe::Director::getInstance().reset();  // drains the autoreleased nodes
        qe::TextureCache::getInstance().removeAll();
    }

    KXResouceHelper* helper() { return KXResouceHelper::getSharedInstance(); }

    TempDir assets, storeDir;
};

std::string frameName(qe::Sprite* sprite) {
    return sprite->getSpriteFrame() ? sprite->getSpriteFrame()->getFileName()
                                    : std::string("<none>");
}

TEST_F(ResourceHelperTest, SharedInstanceIsOne) {
    ASSERT_NE(helper(), nullptr);
    EXPECT_EQ(KXResouceHelper::getSharedInstance(), helper());
}

TEST_F(ResourceHelperTest, LabelRendererAndSizeFollowTheLanguageFlag) {
    struct Case {
        bool arabic;
        float askedSize;
        bool systemFont;
        float madeSize;
    };
    // English keeps the asked size and Arabic gets a tenth more: 20 becomes 22, and 14 becomes
    // 15.4 narrowed to float.
    const Case cases[] = {
        {false, 20, false, 20},
        {true, 20, true, 22},
        {false, 14, false, 14},
        // computed in double and narrowed: differs from 14.f * 1.1f in the last bit
        {true, 14, true, static_cast<float>(14.0 * 1.1)},
    };
    // Guards the last row: if both ways of computing gave the same float, that row could not tell
    // double arithmetic from float arithmetic.
    ASSERT_NE(static_cast<float>(14.0 * 1.1), 14.f * 1.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.arabic ? "Arabic " : "English ") << c.askedSize);
        // The flag changes between rounds while the helper stays the same, so it has to be looked
        // up for each label.
        qe::KeyValueStore::getInstance().setBoolForKey("LANGUAGE", c.arabic);
        qe::Label* label = helper()->nodeLabel("Settings", qe::Color3B{10, 20, 30},
                                               "fonts/TheSans-Bold.ttf", c.askedSize, 12, 34);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isSystemFont(), c.systemFont);
        EXPECT_EQ(label->getFontSize(), c.madeSize);
        EXPECT_EQ(label->getFontName(), "fonts/TheSans-Bold.ttf");
        EXPECT_EQ(label->getString(), "Settings");
        EXPECT_EQ(label->getPosition(), qe::Vec2(12, 34));
        EXPECT_EQ(label->getColor(), (qe::Color3B{10, 20, 30}));
        EXPECT_EQ(label->getHorizontalAlignment(), qe::TextHAlignment::LEFT);
        EXPECT_EQ(label->getDimensions(), qe::Size());
        // The helper attaches the label to nothing; adding it to a scene is left to the caller.
        EXPECT_EQ(label->getParent(), nullptr);
    }
}

TEST_F(ResourceHelperTest, PictureButtonIsScaledPlacedAndCallsBack) {
    qe::Ref* pressedBy = nullptr;
    // The numbers are scale x, scale y, x and y, all different so that a mixed-up argument shows.
    qe::MenuItemImage* button = helper()->nodeButton("btn.png", "btn_on.png", 0.5f, 0.75f, 100, 60,
                                                     [&](qe::Ref* sender) { pressedBy = sender; });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getNormalImage()->getPictureName(), "btn.png");
    ASSERT_NE(button->getSelectedImage(), nullptr);
    EXPECT_EQ(button->getSelectedImage()->getPictureName(), "btn_on.png");
    EXPECT_EQ(button->getScaleX(), 0.5f);
    EXPECT_EQ(button->getScaleY(), 0.75f);
    EXPECT_EQ(button->getPosition(), qe::Vec2(100, 60));
    button->activate();
    EXPECT_EQ(pressedBy, button);

    // The pressed picture exists here, so the null result comes from the missing normal picture
    // alone.
    EXPECT_EQ(helper()->nodeButton("missing.png", "btn_on.png", 1, 1, 0, 0, nullptr), nullptr);
}

TEST_F(ResourceHelperTest, SpriteButtonImages) {
    struct Case {
        const char* name;
        std::string pressed, disabled;
        std::string selectedPicture;
        qe::Color3B selectedColor;
    };
    const Case cases[] = {
        {"no pressed, no disabled picture", "", "", "btn.png", kGrey},
        {"all three pictures", "btn_on.png", "btn_off.png", "btn_on.png", kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        qe::MenuItemSprite* button = helper()->nodeButtonItemSprite(
            "btn.png", c.pressed, c.disabled, 2, 3, 50, 40, [&](qe::Ref*) { ++calls; });
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getScaleX(), 2.f);
        EXPECT_EQ(button->getScaleY(), 3.f);
        EXPECT_EQ(button->getPosition(), qe::Vec2(50, 40));
        qe::Node* normal = button->getNormalImage();
        qe::Node* selected = button->getSelectedImage();
        ASSERT_NE(selected, nullptr);
        // The selected image must be a node of its own even when it shows the same picture, or its
        // grey tint would colour the normal image too.
        EXPECT_NE(selected, normal);
        EXPECT_EQ(normal->getPictureName(), "btn.png");
        EXPECT_EQ(normal->getColor(), kWhite);
        EXPECT_EQ(selected->getPictureName(), c.selectedPicture);
        EXPECT_EQ(selected->getColor(), c.selectedColor);

        button->selected();
        EXPECT_TRUE(selected->isVisible());
        EXPECT_FALSE(normal->isVisible());
        // Goes back to the normal image first, so the visibility checks that follow concern only
        // the disabled state.
        button->unselected();

        button->setEnabled(false);
        // Without a disabled picture the button goes on showing its normal image; with one, that
        // picture takes its place.
        if (c.disabled.empty()) {
            EXPECT_EQ(button->getDisabledImage(), nullptr);
            EXPECT_TRUE(normal->isVisible());
        } else {
            ASSERT_NE(button->getDisabledImage(), nullptr);
            EXPECT_EQ(button->getDisabledImage()->getPictureName(), c.disabled);
            EXPECT_TRUE(button->getDisabledImage()->isVisible());
            EXPECT_FALSE(normal->isVisible());
        }
        button->setEnabled(true);
        button->activate();
        // Exactly one call also shows that selecting, unselecting and switching the enabled state
        // do not run the callback.
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(helper()->nodeButtonItemSprite("missing.png", "", "", 1, 1, 0, 0, nullptr), nullptr);
}

TEST_F(ResourceHelperTest, SpriteAndBackgroundArePlacedThenScaled) {
    using Make = qe::Sprite* (KXResouceHelper::*)(const std::string&, float, float, float, float);
    // Both methods have the same signature, so one member pointer holds them to the same
    // expectations.
    for (Make make : {&KXResouceHelper::nodeSprite, &KXResouceHelper::nodeBackGround}) {
        qe::Sprite* sprite = (helper()->*make)("bg.png", 0.5f, 2.f, 12, 34);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getPictureName(), "bg.png");
        // The content size stays that of the picture: the scale of 0.5 by 2 is kept separately and
        // does not turn it into 32 by 64.
        EXPECT_EQ(sprite->getContentSize(), qe::Size(64, 32));
        EXPECT_EQ(sprite->getPosition(), qe::Vec2(12, 34));
        EXPECT_EQ(sprite->getScaleX(), 0.5f);
        EXPECT_EQ(sprite->getScaleY(), 2.f);
        EXPECT_EQ(sprite->getParent(), nullptr);
        EXPECT_EQ((helper()->*make)("missing.png", 1, 1, 0, 0), nullptr);
    }
}

TEST_F(ResourceHelperTest, AnimationOfOneFrame) {
    qe::Sprite* sprite = qe::Sprite::create("spin.png");
    ASSERT_NE(sprite, nullptr);
    // The arguments after the prefix are first and last frame number, seconds per frame and
    // whether to stop running actions. Frames 1 to 1 at 0.25 seconds last 0.25 in all, a value
    // float holds exactly.
    qe::Sequence* action = helper()->nodeAnimation(sprite, "coin", 1, 1, 0.25f, false);
    ASSERT_NE(action, nullptr);
    EXPECT_DOUBLE_EQ(action->getDuration(), 0.25);
    action->startWithTarget(sprite);
    action->step(0.1);
    EXPECT_EQ(frameName(sprite), "coin1.png");
    EXPECT_EQ(sprite->getSpriteFrame()->getRect().size,
              qe::Size(32, 32));  // the sprite's size, not the frame's
    EXPECT_EQ(sprite->getSpriteFrame()->getRect().origin, qe::Vec2(0, 0));
}

TEST_F(ResourceHelperTest, AnimationPlaysTheFramesInOrderOnce) {
    qe::Sprite* sprite = qe::Sprite::create("spin.png");
    ASSERT_NE(sprite, nullptr);
    qe::Sequence* action = helper()->nodeAnimation(sprite, "coin", 1, 3, 0.1f, false);
    ASSERT_NE(action, nullptr);
    // 0.1f is slightly more than 0.1, so three frames do not add up to exactly 0.3 and a tolerance
    // is needed.
    EXPECT_NEAR(action->getDuration(), 0.3, 1e-6);
    action->startWithTarget(sprite);
    std::vector<std::string> shown;
    // The steps add up to 0.05, 0.15 and 0.25 seconds, the middle of each 0.1-second frame, so
    // rounding cannot move a check into the next frame.
    for (double dt : {0.05, 0.1, 0.1}) {
        action->step(dt);
        shown.push_back(frameName(sprite));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"coin1.png", "coin2.png", "coin3.png"}));
    // Brings the sum to 0.35 seconds, past the end of the third frame.
    action->step(0.1);
    EXPECT_TRUE(action->isDone());
}

TEST_F(ResourceHelperTest, AnimationWithoutFramesIsNoneAndLogged) {
    qe::Sprite* sprite = qe::Sprite::create("spin.png");
    ASSERT_NE(sprite, nullptr);
    struct Case {
        const char* name;
        qe::Sprite* target;
        const char* prefix;
        int first, last;
    };
    const Case cases[] = {
        {"last below first", sprite, "coin", 2, 1},
        {"no such pictures", sprite, "nothing", 1, 2},
        {"no sprite", nullptr, "coin", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stop flag is true, so the row without a sprite also covers a request to stop the
        // actions of nothing.
        EXPECT_EQ(helper()->nodeAnimation(c.target, c.prefix, c.first, c.last, 0.1f, true),
                  nullptr);
        auto lines = qe::drainLogLines();
        // Counts only this exact text, so other lines, for instance about pictures that cannot be
        // loaded, do not matter.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Animation Array is NULL"), 1);
    }
}

TEST_F(ResourceHelperTest, AnimationStopsTheSpritesActionsOnlyWhenAsked) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        qe::Sprite* sprite = qe::Sprite::create("spin.png");
        ASSERT_NE(sprite, nullptr);
        sprite->runAction(qe::DelayTime::create(5));
        ASSERT_EQ(sprite->getNumberOfRunningActions(), 1u);
        ASSERT_NE(helper()->nodeAnimation(sprite, "coin", 1, 2, 0.1f, stop), nullptr);
        // The helper returns the action without running it: the count is the old delay alone or
        // nothing, never 2.
        EXPECT_EQ(sprite->getNumberOfRunningActions(), stop ? 0u : 1u);
        sprite->stopAllActions();
    }
}

}  // namespace
