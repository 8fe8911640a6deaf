// The settings screen: the volume slider, the three switches, the language change back to the
// main menu (from the menu and from a match) and the four buttons with their sub-screens.
#include "SecondaryFixture.h"
#include "engine/storage/FileUtils.h"
#include "engine/widgets/ControlSlider.h"
#include "engine/widgets/ControlSwitch.h"
#include "game/core/KXGameplay.h"
#include "game/screens/AboutScreen.h"
#include "game/screens/GameRules.h"
#include "game/screens/Referrer.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/SettingScene.h"

using namespace secondary_testing;

namespace {

// Opens the settings over the menu or from a match, taps their controls and follows each change to
// where it must arrive: the key-value store, the shared game state, the audio engine or the Java
// calls. The records of sounds, Java calls and log lines are emptied by reading them, so tests
// read them once before the step they check. Closing a screen or changing the language takes
// effect over time, which is why an advance stands between such a tap and its checks.
class SettingsTest : public SecondaryTest {
  protected:
    // Checks that the opened layer is also the one getInstance() gives, then drops the sounds of
    // opening so that the next sounds() starts empty.
    SettingScene* openSettings() {
        SettingScene* s = open<SettingScene>("settings");
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(SettingScene::getInstance(), s);
        sounds();
        return s;
    }
    // Turns each music record into "action file", such as "stop sounds/bgMusic.mp3". Volume
    // records are left out so that they cannot disturb the exact comparisons.
    static std::vector<std::string> musicActions(const std::vector<qe::SoundRecord>& records) {
        std::vector<std::string> out;
        for (const auto& r : records)
            if (r.kind == "music" && r.action != "volume") out.push_back(r.action + " " + r.file);
        return out;
    }
    // Looks at direct children only and returns the first of type T, or null. Null is a useful
    // answer too: it shows that a sub-screen has gone.
    template <class T>
    static T* childOf(qe::Node* parent) {
        for (qe::Node* c : parent->getChildren())
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
};

TEST_F(SettingsTest, TheSliderAt37StoresAndAppliesThirtySevenHundredths) {
    SettingScene* s = openSettings();
    ASSERT_NE(s->soundSettings, nullptr);
    // The slider counts in whole percent while the store holds a fraction, so 1.0 shows as 100.
    EXPECT_EQ(s->soundSettings->getPercent(), 100);  // from the stored volume 1.0
    const qe::Rect bar = worldBox(s->soundSettings);
    // Touched slightly past 0.37 of the width, so that the percentage is 37 whether 37.1 is
    // rounded or cut off; a touch at exactly 0.37 could land just below it through float error.
    ASSERT_TRUE(tapAt({bar.getMinX() + 0.371f * bar.size.width, bar.getMidY()}));
    EXPECT_EQ(s->soundSettings->getPercent(), 37);
    // One touch has to reach four places: the store, the shared state, and the engine's effects
    // and music volumes.
    EXPECT_FLOAT_EQ(store().getFloatForKey("0"), 0.37f);
    EXPECT_FLOAT_EQ(shared()->volume, 0.37f);
    EXPECT_FLOAT_EQ(qe::AudioEngine::getInstance().getEffectsVolume(), 0.37f);
    EXPECT_FLOAT_EQ(qe::AudioEngine::getInstance().getBackgroundMusicVolume(), 0.37f);

    // A new settings layer starts where the player left it.
    s->gotoMainMenuBtnCliked(nullptr);
    // The old layer has to be gone first, because openSettings expects getInstance() to be the
    // newly opened one.
    advance(0.1);
    EXPECT_EQ(openSettings()->soundSettings->getPercent(), 37);
}

TEST_F(SettingsTest, MusicStopsAtOnceAndStartsAgainFromTheBeginning) {
    SettingScene* s = openSettings();
    ASSERT_NE(s->musicSwitch, nullptr);
    EXPECT_TRUE(s->musicSwitch->isOn());
    ASSERT_TRUE(tapNode(s->musicSwitch));
    // With true as the default, a key that was never written would fail here, so the check proves
    // that false was stored.
    EXPECT_FALSE(store().getBoolForKey("BG_MUSIC", true));
    // A stop, not a pause; together with the play below, not a resume, it means that the music
    // begins again.
    EXPECT_EQ(musicActions(sounds()), std::vector<std::string>{"stop sounds/bgMusic.mp3"});
    ASSERT_TRUE(tapNode(s->musicSwitch));
    EXPECT_TRUE(store().getBoolForKey("BG_MUSIC"));
    EXPECT_EQ(musicActions(sounds()), std::vector<std::string>{"play sounds/bgMusic.mp3"});
}

TEST_F(SettingsTest, TheEffectsSwitchIsStoredAndOnlyTurningEffectsOnClicks) {
    SettingScene* s = openSettings();
    ASSERT_NE(s->effectsSwitch, nullptr);
    ASSERT_TRUE(tapNode(s->effectsSwitch));  // on -> off: effects were on, no click
    // The default is the opposite of the expected value, so a missing key cannot pass for a stored
    // one.
    EXPECT_FALSE(store().getBoolForKey("SOUND_EFFECTS", true));
    EXPECT_TRUE(effectFiles(sounds()).empty());
    ASSERT_TRUE(tapNode(s->musicSwitch));  // with effects off, any switch clicks
    EXPECT_EQ(effectFiles(sounds()), std::vector<std::string>{"sounds/button1.mp3"});
    ASSERT_TRUE(tapNode(s->effectsSwitch));  // off -> on
    EXPECT_TRUE(store().getBoolForKey("SOUND_EFFECTS"));
    EXPECT_EQ(effectFiles(sounds()), std::vector<std::string>{"sounds/button1.mp3"});
}

TEST_F(SettingsTest, SwitchesStartFromTheStore) {
    struct Case {
        bool arabic, effects, music;
    };
    // Effects and music differ in both cases, so a switch that read the other's key would be
    // noticed.
    for (const Case c : {Case{false, true, false}, Case{true, false, true}}) {
        reset(c.arabic);
        // Written before the screen is opened, because the switches take their first position from
        // the store.
        store().setBoolForKey("SOUND_EFFECTS", c.effects);
        store().setBoolForKey("BG_MUSIC", c.music);
        SettingScene* s = openSettings();
        ASSERT_NE(s->languageSwitch, nullptr);
        EXPECT_EQ(s->languageSwitch->isOn(), c.arabic);
        EXPECT_EQ(s->effectsSwitch->isOn(), c.effects);
        EXPECT_EQ(s->musicSwitch->isOn(), c.music);
        EXPECT_EQ(s->titleLabel->getString(), text("Settings"));
    }
}

TEST_F(SettingsTest, TheLanguageSwitchEndsOnANewMainMenuInTheOtherLanguage) {
    for (const bool arabic : {false, true}) {
        reset(arabic);
        // Kept only to compare addresses. The old menu may be gone by then, so this pointer must
        // not be dereferenced after the switch.
        KXMainMenu* before = KXMainMenu::getInstance();
        SettingScene* s = openSettings();
        ASSERT_TRUE(tapNode(s->languageSwitch));
        EXPECT_EQ(store().getBoolForKey("LANGUAGE"), !arabic) << languageName(arabic);
        // The language file changes with the tap itself; only the new menu needs the time that
        // follows.
        EXPECT_EQ(LanguageManager::getInstance()->getLanguageFile(),
                  arabic ? LanguageManager::kEnglishFile : LanguageManager::kArabicFile);
        advance(1);
        KXMainMenu* after = KXMainMenu::getInstance();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before);
        // A menu object alone is not enough: it has to belong to the scene that is really running.
        EXPECT_EQ(after->getScene(), qe::Director::getInstance().getRunningScene());
        EXPECT_EQ(SettingScene::getInstance(), nullptr);
        // The new menu's pictures are those of the new language.
        EXPECT_EQ(pictureOnShow("ar/UI/play-now.png"), !arabic);
        // Both paths are checked, the new one present and the old one absent, so a leftover menu
        // in the former language would fail.
        EXPECT_EQ(pictureOnShow("UI/play-now.png"), arabic);
    }
}

TEST_F(SettingsTest, TheLanguageSwitchLeavesAMatchForTheMainMenu) {
    auto reply = command(R"({"cmd":"debug.startOfflineMatch","seed":3})");
    ASSERT_TRUE(reply["ok"].GetBool());
    advance(2.5);
    KXGameplay* game = KXGameplay::getInstance();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(tapPicture("UI/settings_btm.png"));  // the match's settings button
    SettingScene* s = SettingScene::getInstance();
    ASSERT_NE(s, nullptr);
    // The settings hang under the match here, not under the main menu.
    EXPECT_EQ(s->getParent(), game);
    EXPECT_EQ(s->getLocalZOrder(), 10002);
    ASSERT_TRUE(tapNode(s->languageSwitch));
    advance(1);
    // The match began in English, so one tap on the switch stores true.
    EXPECT_TRUE(store().getBoolForKey("LANGUAGE"));
    EXPECT_EQ(KXGameplay::getInstance(), nullptr);
    ASSERT_NE(KXMainMenu::getInstance(), nullptr);
    EXPECT_EQ(KXMainMenu::getInstance()->getScene(), qe::Director::getInstance().getRunningScene());
    EXPECT_TRUE(pictureOnShow("ar/UI/play-now.png"));
    // The match command reports failure once there is no match left to describe.
    EXPECT_EQ(command(R"({"cmd":"match"})")["ok"].GetBool(), false);
}

TEST_F(SettingsTest, ButtonsOpenTheirScreensAboveWhichTheBackButtonStays) {
    SettingScene* s = openSettings();
    // Drops earlier log lines, so that GAMERULES below can only come from this button.
    qe::drainLogLines();
    ASSERT_TRUE(tapNode(s->gameRulesButton));
    GameRules* rules = childOf<GameRules>(s);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->getLocalZOrder(), SettingScene::kSubScreenZ);
    EXPECT_TRUE(logged(qe::drainLogLines(), "GAMERULES"));
    EXPECT_EQ(effectFiles(sounds()), std::vector<std::string>{"sounds/button2.mp3"});
    // The board's buttons lie under the rules now: the back button closes both.
    ASSERT_TRUE(tapNode(s->shareButton));
    EXPECT_TRUE(argsOf(javaCalls(), "shareImage").empty());
    ASSERT_TRUE(tapNode(s->backButton));
    advance(0.1);
    EXPECT_EQ(SettingScene::getInstance(), nullptr);
    // The pictures are looked for as well, since a cleared instance pointer does not prove that
    // the nodes have left the screen.
    EXPECT_FALSE(pictureOnShow("settings_board.png"));
    EXPECT_FALSE(pictureOnShow("UI/newRoomPopUp.png"));
}

TEST_F(SettingsTest, ShareSendsTheInvitationWithTheStorePage) {
    // The answer to getPlayerID is set before the tap, so that the invitation carries a known id.
    command(
        R"({"cmd":"java.answer","class":"com/vessik/ParseX","method":"getPlayerID","value":"p-42"})");
    SettingScene* s = openSettings();
    ASSERT_TRUE(tapNode(s->shareButton));
    const auto shared = argsOf(javaCalls(), "shareImage");
    ASSERT_EQ(shared.size(), 1u);
    // Only the id, one space and the store page are compared; the wording around them is left
    // free.
    EXPECT_NE(shared[0].find("p-42 https://store.test/quintara"), std::string::npos) << shared[0];
}

TEST_F(SettingsTest, AboutChangesTheTitleAndItsCloseRestoresIt) {
    for (const bool arabic : {false, true}) {
        reset(arabic);
        SettingScene* s = openSettings();
        const float iconX = s->settingsIcon->getPositionX();
        ASSERT_TRUE(tapNode(s->aboutButton));
        AboutUs* about = childOf<AboutUs>(s);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(s->titleLabel->getString(), text("Design and development"));
        // The title is placed from the icon by a share of its own width, 0.65 here and 0.8 for the
        // settings. A title 200 wide would sit 130 or 160 to the left, so a new text needs a new
        // position.
        EXPECT_NEAR(s->titleLabel->getPositionX(),
                    iconX - 0.65f * s->titleLabel->getContentSize().width, 1e-3);
        // Drops the sound of opening, leaving the close button's click alone for the check below.
        sounds();
        ASSERT_TRUE(tapNode(about->closeButton));
        advance(0.1);
        EXPECT_EQ(childOf<AboutUs>(s), nullptr);
        EXPECT_EQ(s->titleLabel->getString(), text("Settings"));
        EXPECT_NEAR(s->titleLabel->getPositionX(),
                    iconX - 0.8f * s->titleLabel->getContentSize().width, 1e-3);
        EXPECT_EQ(effectFiles(sounds()), std::vector<std::string>{"sounds/button2.mp3"});
    }
}

TEST_F(SettingsTest, TheLevelRowMarksTheStoredLevelAndStoresATappedOneAtOnce) {
    constexpr qe::Color3B kGold{255, 192, 40};
    struct Case {
        bool arabic;
        const char* stored;
        std::size_t marked;  // Easy 0, Medium 1, Hard 2
    };
    // The stored word must match exactly: "Hard" is not "HARD", so it is not recognised and the
    // row marks Easy.
    for (const Case c : {Case{false, "MEDIUM", 1}, Case{true, "HARD", 2}, Case{false, "Hard", 0}}) {
        reset(c.arabic);
        store().setStringForKey("COMPUTER_LEVEL", c.stored);
        const quintara::rules::ComputerLevel before = shared()->computerLevel;
        SettingScene* s = openSettings();
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_NE(s->levelItems[k], nullptr);
            // Comparing the two conditions covers both sides at once: the marked level is gold and
            // the other two are not.
            EXPECT_EQ(s->levelItems[k]->getLabel()->getColor() == kGold, k == c.marked)
                << c.stored << " " << k;
        }
        // getLabel() gives a general node, which has to be a Label before its text can be read.
        auto* easyText = dynamic_cast<qe::Label*>(s->levelItems[0]->getLabel());
        ASSERT_NE(easyText, nullptr);
        EXPECT_EQ(easyText->getString(), text("Easy"));
        // Easiest first in the reading direction, all on the far side from the row's text.
        const float easy = worldBox(s->levelItems[0]).getMidX();
        const float hard = worldBox(s->levelItems[2]).getMidX();
        const float label = worldBox(s->levelLabel).getMidX();
        // The row is mirrored in Arabic, so Easy lies left of Hard in English and right of it in
        // Arabic.
        EXPECT_EQ(easy < hard, !c.arabic) << languageName(c.arabic);
        EXPECT_EQ(label < std::min(easy, hard), !c.arabic) << languageName(c.arabic);

        // Easy is tapped first because one case already starts at HARD; going there directly would
        // not prove that the tap stored anything.
        ASSERT_TRUE(tapNode(s->levelItems[0]));
        EXPECT_EQ(store().getStringForKey("COMPUTER_LEVEL"), "EASY");
        ASSERT_TRUE(tapNode(s->levelItems[2]));
        EXPECT_EQ(store().getStringForKey("COMPUTER_LEVEL"), "HARD");
        EXPECT_EQ(s->levelItems[2]->getLabel()->getColor(), kGold);
        EXPECT_NE(s->levelItems[0]->getLabel()->getColor(), kGold);
        // Flushed at once; a match on show keeps the level it started with.
        const std::string saved = qe::FileUtils::getInstance().getStringFromFile(
            qe::FileUtils::getInstance().getWritablePath() + "keyvalue.xml");
        // Read from the file on disk, since the store in memory would show the new level even if
        // it had not been written out.
        EXPECT_NE(saved.find("HARD"), std::string::npos);
        EXPECT_EQ(shared()->computerLevel, before);
    }
}

TEST_F(SettingsTest, TheReferrerButtonOpensTheReferrerScreen) {
    SettingScene* s = openSettings();
    ASSERT_TRUE(tapNode(s->referrerButton));
    Referrer* r = childOf<Referrer>(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Referrer::getInstance(), r);
    EXPECT_EQ(r->getLocalZOrder(), SettingScene::kSubScreenZ);
    // Once filled in, the localised title must name 750 coins, and it must really be on show.
    EXPECT_TRUE(
        textOnShow(screenkit::fillIn(text("Enter referrer code to win %s coins"), {"750"})));
}

}  // namespace
