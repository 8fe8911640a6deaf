// The player profile: the numbers read from the store, the two layout directions, the photo
// and its fallback, the name from the backend, and the back button.
#include <filesystem>

#include "FrontEndFixture.h"
#include "engine/storage/FileUtils.h"
#include "engine/widgets/ClippingNode.h"
#include "game/progress/PlayerProfile.h"
#include "screens_test_support.h"

using namespace frontend_testing;

namespace {

// Opens the player profile by tapping the status bar's photo on a new main menu, then reads its
// labels, pictures and position in the tree. What the profile shows comes from the key-value
// store, the scripted Java answer and a photo file in the writable folder, so the tests put these
// in place before calling open. The photo file outlives a test unless it is deleted, which is why
// it is removed both before and after each one.
class PlayerProfileTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        std::filesystem::remove(photoPath());
        // An empty answer as the starting point, so that a name scripted by one test is not shown
        // in the next.
        command(
            R"({"cmd":"java.answer","class":"com/vessik/ParseX","method":"getMyNameAndId","value":""})");
    }
    void TearDown() override { std::filesystem::remove(photoPath()); }
    static std::string photoPath() {
        return qe::FileUtils::getInstance().getWritablePath() + "player.png";
    }

    // Opens the profile from the status bar's photo.
    PlayerProfile* open(double settle = 0.1) {
        KXMainMenu* menu = freshMenu(settle);
        EXPECT_TRUE(tapPicture("UI/profile_btm.png"));
        PlayerProfile* profile = PlayerProfile::getInstance();
        EXPECT_NE(profile, nullptr);
        // The parent must be the menu just made, so a profile left from an earlier menu would not
        // pass. EXPECT does not stop on null, hence the guard.
        EXPECT_EQ(profile ? profile->getParent() : nullptr, menu);
        return profile;
    }
};

qe::Sprite* photoOf(PlayerProfile* p) {
    qe::Node* clip = p->photoPlaceholder->getChildByTag(PlayerProfile::kPhotoTag);
    // A missing child ends here too, since dynamic_cast of null gives null. Anything but exactly
    // one picture inside the clip counts as no photo.
    if (!dynamic_cast<qe::ClippingNode*>(clip) || clip->getChildrenCount() != 1) return nullptr;
    return dynamic_cast<qe::Sprite*>(clip->getChildren().front());
}

}  // namespace

// Doubling must stop at the int limits instead of wrapping. 1073741824 doubled is 2147483648, one
// too many, so 2147483647 is shown; 1073741823 doubled is 2147483646 and still fits. The smallest
// int is written as a subtraction because 2147483648 is not an int literal.
TEST_F(PlayerProfileTest, TwiceTheExperienceHoldsAtTheIntLimits) {
    const struct {
        int xp;
        const char* score;
    } cases[] = {{2147483647, "2147483647 "},
                 {1073741824, "2147483647 "},
                 {-2147483647 - 1, "-2147483648 "},
                 {1073741823, "2147483646 "}};
    for (const auto& c : cases) {
        // Stored before open, so each round checks a newly opened profile.
        store().setIntegerForKey("xp", c.xp);
        PlayerProfile* p = open();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->numberLabels[0], nullptr);
        EXPECT_EQ(p->numberLabels[0]->getString(), c.score) << c.xp;
    }
}

TEST_F(PlayerProfileTest, NumbersComeFromTheStoreScoreBeingTwiceTheExperience) {
    store().setIntegerForKey("xp", 12);
    store().setIntegerForKey("Win", 5);
    store().setIntegerForKey("Lose", 7);
    store().setIntegerForKey("coins", 340);
    PlayerProfile* p = open();
    ASSERT_NE(p, nullptr);
    // The order is score, wins, losses, experience, coins. The stored 12 shows up twice, doubled
    // in the first label and as it is in the fourth. Each text ends in a space.
    const char* want[5] = {"24 ", "5 ", "7 ", "12 ", "340 "};
    const float heights[5] = {0.66f, 0.6f, 0.475f, 0.34f, 0.215f};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(p->numberLabels[i], nullptr) << i;
        EXPECT_EQ(p->numberLabels[i]->getString(), want[i]) << i;
        // The heights are fractions of the panel's height, which only makes sense while the labels
        // are its direct children.
        EXPECT_EQ(p->numberLabels[i]->getParent(), p->panel) << i;
        EXPECT_NEAR(p->numberLabels[i]->getPositionY(),
                    heights[i] * p->panel->getContentSize().height, 1e-3)
            << i;
    }
    EXPECT_EQ(p->getLocalZOrder(), KXMainMenu::kOpenedLayerZ);
}

TEST_F(PlayerProfileTest, LayoutFollowsTheLanguage) {
    struct Case {
        bool arabic;
        const char* panel;
        float photoX, numbersX, numbersAnchor, titleAnchor;
    };
    // Photo and numbers change sides: 0.82 and 0.18 add up to 1, as do 0.35 and 0.65, and the
    // numbers' anchor flips so that they grow away from their edge. The title's anchors, 0.7 and
    // 0.5, are not mirror images.
    for (const Case c : {Case{false, "UI/popUpSprite1.png", 0.82f, 0.35f, 0, 0.7f},
                         Case{true, "UI/popUpSprite2.png", 0.18f, 0.65f, 1, 0.5f}}) {
        store().setBoolForKey("LANGUAGE", c.arabic);
        // Called after the key is written and before the profile opens, because the expected title
        // is looked up through the same manager.
        LanguageManager::getInstance()->updateLanguage();
        PlayerProfile* p = open();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->panel->getPictureName(), c.panel);
        const float width = p->panel->getContentSize().width;
        EXPECT_NEAR(p->photoPlaceholder->getPositionX(), c.photoX * width, 1e-3) << c.arabic;
        for (qe::Label* n : p->numberLabels) {
            ASSERT_NE(n, nullptr);
            EXPECT_NEAR(n->getPositionX(), c.numbersX * width, 1e-3) << c.arabic;
            EXPECT_EQ(n->getAnchorPoint().x, c.numbersAnchor) << c.arabic;
            EXPECT_EQ(n->isSystemFont(), c.arabic);
        }
        ASSERT_NE(p->titleLabel, nullptr);
        EXPECT_EQ(p->titleLabel->getAnchorPoint().x, c.titleAnchor);
        EXPECT_EQ(p->titleLabel->getString(),
                  LanguageManager::getInstance()->getStringForKey("Profile"));
    }
}

TEST_F(PlayerProfileTest, MissingPhotoShowsSirAndTheNoPhotoPicture) {
    PlayerProfile* p = open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->noPhotoPicture, nullptr);
    EXPECT_TRUE(p->noPhotoPicture->isVisible());
    ASSERT_NE(photoOf(p), nullptr);
    EXPECT_EQ(photoOf(p)->getPictureName(), "sir.png");
}

TEST_F(PlayerProfileTest, PhotoFromTheWritableFolderFillsTheCircle) {
    // The file has to exist before open, which is when the profile looks for it.
    screens_testing::writePng(photoPath(), 90, 90);
    PlayerProfile* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->noPhotoPicture->isVisible());
    qe::Sprite* photo = photoOf(p);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->getName(), photoPath());
    // The circle: radius 0.3 of the placeholder, at its centre; the photo covers it exactly.
    const qe::Size holder = p->photoPlaceholder->getContentSize();
    const qe::Rect box = photo->getBoundingBox();
    // The diameter is twice the radius, 0.6 of the width. For a placeholder 200 wide the photo is
    // 120 wide, and its centre may be up to 4 off the middle.
    EXPECT_NEAR(box.size.width, 0.6f * holder.width, 1e-3);
    EXPECT_NEAR(box.getMidX(), holder.width / 2, 0.02f * holder.width);
    EXPECT_NEAR(box.getMidY(), holder.height / 2, 0.02f * holder.height);
    // Drawing it again replaces the clipped photo.
    p->playerImage(photoPath());
    // Counts the tagged children, because photoOf looks at one clip and would not notice a second.
    int clips = 0;
    for (qe::Node* c : p->photoPlaceholder->getChildren())
        clips += c->getTag() == PlayerProfile::kPhotoTag;
    EXPECT_EQ(clips, 1);
}

TEST_F(PlayerProfileTest, NameIsTheFirstFieldOfTheBackendsNameAndId) {
    struct Case {
        const char* answer;
        const char* shown;
    };
    // The name is what stands before the first "^", with a space on each side. Without a "^" the
    // whole answer is the name, and an empty answer leaves just the two spaces.
    for (const Case c : {Case{"Layla^p-9", " Layla "}, Case{"Omar", " Omar "}, Case{"", "  "}}) {
        command(
            std::string(
                R"({"cmd":"java.answer","class":"com/vessik/ParseX","method":"getMyNameAndId","value":")") +
            c.answer + R"("})");
        PlayerProfile* p = open();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->nameLabel, nullptr);
        EXPECT_EQ(p->nameLabel->getString(), c.shown) << c.answer;
    }
}

TEST_F(PlayerProfileTest, ProfileSwallowsTouchesUntilItsBackButton) {
    PlayerProfile* p = open(3);
    ASSERT_NE(p, nullptr);
    KXMainMenu* menu = KXMainMenu::getInstance();
    const qe::Vec2 box = centreOf(menu->playBox);
    tapAt(box.x, box.y);
    EXPECT_EQ(menu->popUpPanel, nullptr) << "a touch went through the profile";
    ASSERT_TRUE(tapPicture("UI/back.png"));
    EXPECT_EQ(p->getParent(), nullptr);
    // The same point now opens the panel, which shows that the first tap was stopped by the
    // profile and did not simply miss the box.
    tapAt(box.x, box.y);
    EXPECT_NE(menu->popUpPanel, nullptr);
}
