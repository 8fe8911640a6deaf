// The settings' sub-screens: the scrolling rules and the tutorial video, the about screen's
// links, and the referrer code form.
#include "SecondaryFixture.h"
#include "engine/widgets/EditBox.h"
#include "game/screens/AboutScreen.h"
#include "game/screens/GameRules.h"
#include "game/screens/Referrer.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/SettingScene.h"

using namespace secondary_testing;

namespace {

// Drives the settings' sub-screens as a player would, by touches, typing and fed-in backend
// answers, and checks the nodes, the Java calls and the sounds that result. Reading javaCalls() or
// sounds() also empties the record, so openSub reads both once after opening and a test then sees
// only what it caused itself. Answers from the backend come in as java.callback commands, and time
// has to advance before their effect is checked.
class SubScreenTest : public SecondaryTest {
  protected:
    // The referrer screen's title with the reward filled in.
    static std::string invitation(int coins) {
        return screenkit::fillIn(text("Enter referrer code to win %s coins"),
                                 {std::to_string(coins)});
    }
    // T must be the type that the named screen really has. A failed open is only recorded here,
    // because the ASSERT macros cannot be used in a function that returns a value, so the caller
    // still gets the null pointer.
    template <class T>
    T* openSub(const char* name) {
        T* screen = open<T>(name);
        EXPECT_NE(screen, nullptr) << name;
        javaCalls();
        sounds();
        return screen;
    }
    // Sends one touch with id 1 through the command interface, moving in eight equal steps with a
    // frame after each. A drag of 60 points therefore moves 7.5 points per frame instead of
    // jumping to its end.
    static void drag(qe::Vec2 from, qe::Vec2 to) {
        auto touch = [](const char* phase, qe::Vec2 p) {
            command(std::string(R"({"cmd":"touch","phase":")") + phase + R"(","id":1,"x":)" +
                    std::to_string(p.x) + R"(,"y":)" + std::to_string(p.y) + "}");
        };
        touch("began", from);
        // The cast keeps the division in floating point; with integers i / 8 would be 0 until the
        // last step. At i = 8 the point is exactly `to`, so the touch ends where it last moved.
        for (int i = 1; i <= 8; ++i) {
            touch("moved", from + (to - from) * (static_cast<float>(i) / 8));
            advance(1.0 / 60);
        }
        touch("ended", to);
    }
};

TEST_F(SubScreenTest, TheRulesScrollInAViewOfAFifthOfThePictureInEitherLanguage) {
    for (const bool arabic : {false, true}) {
        reset(arabic);
        auto* rules = openSub<GameRules>("rules");
        ASSERT_NE(rules->scrollView, nullptr);
        ASSERT_NE(rules->rulesPicture, nullptr);
        EXPECT_EQ(rules->rulesPicture->getPictureName(),
                  arabic ? "ar/UI/gameruletext.png" : "UI/gameruletext.png");
        // Measured from the English picture in both passes, so the Arabic screen has to keep to
        // the same view and content size.
        const qe::Size picture = qe::Sprite::create("UI/gameruletext.png")->getContentSize();
        EXPECT_FLOAT_EQ(rules->scrollView->getViewSize().width, picture.width);
        EXPECT_FLOAT_EQ(rules->scrollView->getViewSize().height, 0.185f * picture.height);
        EXPECT_EQ(rules->scrollView->getContentSize(), picture);
        // 2.7 views of 0.185 picture heights are 0.4995 of the picture, so the position is
        // practically half its height.
        EXPECT_NEAR(rules->rulesPicture->getPositionY(),
                    2.7f * rules->scrollView->getViewSize().height, 1e-3);
        EXPECT_EQ(rules->titleLabel->getString(), text("Game Rules"));
        // It opens at the start of the rules and scrolls down when dragged up.
        const float start = rules->scrollView->getContentOffset().y;
        // The start of the rules is the lowest offset, so reading on raises y; that is why the
        // drag goes upwards.
        EXPECT_FLOAT_EQ(start, rules->scrollView->minContainerOffset().y);
        const qe::Vec2 c = centreOf(rules->scrollView);
        drag(c, c + qe::Vec2{0, 60});
        advance(1);
        // Only 20 of the 60 points are asked for: enough to prove the direction and a real
        // movement without fixing the exact distance.
        EXPECT_GT(rules->scrollView->getContentOffset().y, start + 20);
    }
}

TEST_F(SubScreenTest, TheVideoButtonAsksForTheTutorial) {
    openSub<GameRules>("rules");
    ASSERT_TRUE(tapPicture("UI/show_video_tutorial.png"));
    EXPECT_EQ(argsOf(javaCalls(), "playTutorialVideo"), std::vector<std::string>{"[]"});
}

TEST_F(SubScreenTest, EachAboutLinkOpensItsDeploymentAddress) {
    openSub<AboutUs>("about");
    const std::pair<const char*, const char*> links[] = {
        {"UI/about_snapchat_icon.png", "https://quintara.example/snapchat"},
        {"UI/about_instagram_icon.png", "https://quintara.example/instagram"},
        {"UI/about_twitter_icon.png", "https://maker.test/twitter"},
        {"UI/about_facebook_icon.png", "https://maker.test/facebook"},
        {"UI/about_pellar_logo.png", "https://maker.test/"}};
    for (auto [picture, address] : links) {
        ASSERT_TRUE(tapPicture(picture)) << picture;
        // Comparing the whole list also proves that a tap makes a single openURL call with the
        // address as its one argument.
        EXPECT_EQ(argsOf(javaCalls(), "openURL"),
                  std::vector<std::string>{std::string(R"([")") + address + R"("])"})
            << picture;
    }
}

TEST_F(SubScreenTest, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* address;
        bool opened;
    };
    // The scheme decides, whatever its case: HTTP in capitals passes, while other schemes and an
    // empty address are refused.
    for (const Case c : {Case{"https://maker.test/a", true}, Case{"HTTP://maker.test/b", true},
                         Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                         Case{"", false}, Case{"intent://maker.test#Intent;end", false}}) {
        EXPECT_EQ(AboutUs::openLink(c.address), c.opened) << c.address;
        // The return value alone would not show that a refused address stayed away from the Java
        // side.
        EXPECT_EQ(argsOf(javaCalls(), "openURL").size(), c.opened ? 1u : 0u) << c.address;
    }
}

TEST_F(SubScreenTest, SendingAnEmptyCodeExplainsAndOkRestoresTheForm) {
    for (const bool arabic : {false, true}) {
        reset(arabic);
        auto* r = openSub<Referrer>("referrer");
        ASSERT_TRUE(tapNode(r->sendButton));
        // The empty code has to be caught before the bridge is called.
        EXPECT_TRUE(argsOf(javaCalls(), "useRefererCode").empty());
        EXPECT_EQ(r->titleLabel->getString(), text("you can't send\n empty field"));
        EXPECT_FALSE(r->editBox->isVisible());
        EXPECT_FALSE(r->sendMenu->isVisible());
        ASSERT_NE(r->okMenu, nullptr);
        EXPECT_TRUE(r->okMenu->isVisible());
        EXPECT_EQ(effectFiles(sounds()), std::vector<std::string>{"sounds/button2.mp3"});
        // The picture's path itself goes through text(), so each language finds its own OK button.
        ASSERT_TRUE(tapPicture(text("UI/ok.png")));
        EXPECT_EQ(r->titleLabel->getString(), invitation(750));
        EXPECT_TRUE(r->editBox->isVisible());
        EXPECT_TRUE(r->sendButton->isVisible());
        EXPECT_FALSE(r->okMenu->isVisible());
        EXPECT_EQ(Referrer::getInstance(), r);
    }
}

TEST_F(SubScreenTest, ACodeCountsOnceEditingEndsAndTheScreenClosesOnceTheBackendTakesIt) {
    auto* r = openSub<Referrer>("referrer");
    // Taken before editing starts, since the panel rises by a fifth of the visible height while
    // the box has the keyboard.
    const float restY = r->panel->getPositionY();
    ASSERT_TRUE(tapNode(r->editBox));
    advance(0.3);
    EXPECT_NEAR(r->panel->getPositionY(),
                restY + 0.2f * qe::Director::getInstance().getVisibleSize().height, 1e-3);
    ASSERT_TRUE(type("FRIEND-CODE-1234567890"));  // 22 characters: the box keeps 15
    EXPECT_EQ(r->editBox->getText(), "FRIEND-CODE-123");
    EXPECT_TRUE(r->code.empty());   // not delivered yet
    r->sendButtonClicked(nullptr);  // as if sent while the keyboard is still up
    EXPECT_TRUE(argsOf(javaCalls(), "useRefererCode").empty());
    // The code was still empty, so the send was answered like an empty field; OK brings the form
    // back before editing goes on.
    r->OKBtnClicked(nullptr);
    ASSERT_TRUE(type("\n"));  // the done key
    advance(0.3);
    // Ending the edit is what copies the box's text into code, and it also lets the panel down
    // again.
    EXPECT_EQ(r->code, "FRIEND-CODE-123");
    EXPECT_NEAR(r->panel->getPositionY(), restY, 1e-3);
    ASSERT_TRUE(tapNode(r->sendButton));
    EXPECT_EQ(argsOf(javaCalls(), "useRefererCode"),
              std::vector<std::string>{R"(["FRIEND-CODE-123"])"});
    // It waits for the backend's answer; a refusal is told and the form comes back.
    advance(0.1);
    EXPECT_EQ(Referrer::getInstance(), r);
    EXPECT_EQ(r->titleLabel->getString(), text("Please wait"));
    EXPECT_FALSE(r->sendMenu->isVisible());
    // The first argument names the request being answered, the second is the reason's code and the
    // third the backend's own sentence.
    command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_requestRefused",)"
            R"("args":["referrer","referrer-unknown","No player has this referrer code."]})");
    advance(0.1);
    const auto boxes = qe::drainMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text("No player has this referrer code"));
    EXPECT_EQ(Referrer::getInstance(), r);
    EXPECT_EQ(r->titleLabel->getString(), invitation(750));
    EXPECT_TRUE(r->editBox->isVisible());
    EXPECT_TRUE(r->sendMenu->isVisible());
    // Another request's answer is not this screen's.
    ASSERT_TRUE(tapNode(r->sendButton));
    // Nothing was typed again, so this also shows that the refusal left the code in place.
    EXPECT_EQ(argsOf(javaCalls(), "useRefererCode").size(), 1u);
    command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_requestAccepted",)"
            R"("args":["voice-buy"]})");
    advance(0.1);
    EXPECT_EQ(Referrer::getInstance(), r);
    command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_requestAccepted",)"
            R"("args":["referrer"]})");
    advance(0.1);
    // Only the acceptance that names "referrer" closes the screen; the one for "voice-buy" just
    // before left it open.
    EXPECT_EQ(Referrer::getInstance(), nullptr);
    EXPECT_NE(SettingScene::getInstance(), nullptr);  // the settings stay
}

}  // namespace
