/*
 * Builds the settings layer and carries what the player changes on it to the places that need it.
 * init puts up the back button, the touch blocker and the title, then buildBoard reads the saved
 * choices and sets the controls on the board to match. From then on the handlers take over: they
 * write to the key-value store and, for sound, to the shared data and the audio engine as well.
 * The switches' side texts are made in two steps, queued by makeSwitch and drawn by buildBoard
 * once the switches have their places. Sub-screens open as children of this layer.
 */
#include "game/screens/SettingScene.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Transition.h"
#include "engine/widgets/ControlSlider.h"
#include "engine/widgets/ControlSwitch.h"
#include "game/online/KXWrapper.h"
#include "game/screens/AboutScreen.h"
#include "game/screens/GameRules.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/Referrer.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

SettingScene* gInstance = nullptr;

constexpr const char* kMusicFile = "sounds/bgMusic.mp3";
constexpr float kRowLabelSize = 12;

// Board rows, in fractions of the board's height, and the two button rows.
constexpr float kEffectsRow = 0.885f;
// The five setting rows go down in equal steps of 0.115, from 0.885 to 0.425, so an extra row
// means new steps for all of them.
constexpr float kMusicRow = 0.77f;
constexpr float kVolumeRow = 0.655f;
constexpr float kLanguageRow = 0.54f;
constexpr float kLevelRow = 0.425f;
constexpr float kUpperButtons = 0.27f;
constexpr float kLowerButtons = 0.11f;
// Where the row texts start and where the switches and the slider stand (English; mirrored
// for Arabic).
constexpr float kLabelX = 0.07f;
constexpr float kSwitchX = 0.70f;
constexpr float kSliderX = 0.62f;
// Arabic row texts run longer: the controls keep further from them.
constexpr float kSwitchXArabic = 0.66f;
// The Arabic values too are measured from the side where reading starts. x() in buildBoard turns
// them round: 0.66 ends up 0.34 of the width from the left edge.
constexpr float kSliderXArabic = 0.64f;
constexpr float kLabelXArabic = 0.05f;
// The three levels stand this far apart about the switches' column, easiest first in the
// reading direction; the chosen one is gold, the others dimmed.
constexpr float kLevelSpacing = 0.19f;
constexpr float kLevelTextSize = 12;
constexpr qe::Color3B kUnchosen{150, 130, 100};
// The position in this table is also the index into levelItems and the offset from kFirstLevelTag,
// so the order here must match both. levelItems has room for three entries.
constexpr quintara::rules::ComputerLevel kLevels[] = {quintara::rules::ComputerLevel::Easy,
                                                      quintara::rules::ComputerLevel::Medium,
                                                      quintara::rules::ComputerLevel::Hard};

}  // namespace

SettingScene* SettingScene::create() {
    return qe::createAutoreleased<SettingScene>();
}

qe::Scene* SettingScene::scene() {
    qe::Scene* s = qe::Scene::create();
    // If the layer cannot be made, the caller still gets a scene, just without the layer.
    if (SettingScene* layer = SettingScene::create()) s->addChild(layer);
    return s;
}

SettingScene* SettingScene::getInstance() {
    return gInstance;
}

SettingScene::~SettingScene() {
    // A newer settings layer may have registered itself before this one is destroyed; its pointer
    // must survive, so it is cleared only by the layer it points to.
    if (gInstance == this) gInstance = nullptr;
}

bool SettingScene::init() {
    if (!qe::Layer::init()) return false;
    KXWrapper::shared()->trackEvent("SETTINGS_SCREEN", "android", "Screen", "Settings Screen");
    // Set after the base init has succeeded, so a layer that fails there is never handed out by
    // getInstance.
    gInstance = this;

    const float scale = screenScale();
    const qe::Vec2 o = origin();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    // Back, above the sub-screens.
    const std::string back = localized("UI/back.png");
    backButton = ui->nodeButtonItemSprite(back, back, "", scale, scale, 0, 0,
                                          [this](qe::Ref* s) { gotoMainMenuBtnCliked(s); });
    if (backButton) {
        const qe::Size sz = backButton->getContentSize();
        // The content size is unscaled, hence the factor. A 100 by 60 picture at scale 0.5 gets
        // its position 25 from the left edge and 15 below the top.
        backButton->setPosition(o.x + sz.width * scale / 2, top() - sz.height * scale / 2);
        qe::Menu* menu = qe::Menu::create(backButton);
        // With the menu at the origin, the button's position counts directly in the layer's
        // coordinates; init relies on this below when it compares the button's right edge with the
        // icon's place.
        menu->setPosition(0, 0);
        addChild(menu, kBackMenuZ);
    }

    // The touch blocker, the icon and the title.
    const char* background = "settings_background.png";
    if (auto* blocker = ui->nodeButtonItemSprite(background, background, background, 1, 1, mid.x,
                                                 mid.y, [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu);
    }
    // Made before the icon because the icon's place depends on the title's width. Its own position
    // is set by placeTitle at the end.
    titleLabel = ui->nodeLabel(localized("Settings"), kGold, kBold, 16, 0, 0);
    settingsIcon = ui->nodeSprite("UI/settings_btm.png", scale, scale, mid.x, top());
    if (settingsIcon) {
        const float iconHeight = settingsIcon->getContentSize().height * scale;
        // The icon and the title together stand about the centre line, with room on the left
        // for the about screen's longer title beside the back button.
        const float titleWidth = titleLabel ? titleLabel->getContentSize().width : 0;
        // placeTitle(0.8) later puts the title 0.8 of its width left of the icon, so 0.4 to the
        // right here balances the pair. With the centre at 240 and a title 100 wide, the icon
        // stands at 280 and the title at 200.
        float iconX = mid.x + 0.4f * titleWidth;
        // This label is never added to the layer; it just measures the longer title that
        // feedbackBtnClicked will show.
        if (qe::Label* about =
                ui->nodeLabel(localized("Design and development"), kGold, kBold, 16, 0, 0)) {
            const float backRight = backButton ? backButton->getBoundingBox().getMaxX() : o.x;
            // The about title is centred 0.65 of its width left of the icon and reaches another
            // 0.5 to the left, which makes 1.15; the 4 is the gap to the back button. With the
            // button ending at 50 and a title 200 wide, the icon needs at least 284, and the title
            // then starts at 54. Change 1.15 together with the 0.65 in feedbackBtnClicked.
            iconX = std::max(iconX, backRight + 4 + 1.15f * about->getContentSize().width);
        }
        settingsIcon->setPosition(iconX, top() - 0.6f * iconHeight);
        addChild(settingsIcon, 1);
    }
    if (titleLabel) {
        addChild(titleLabel, 1);
        // Has to follow the icon's final setPosition, since the title is placed relative to it.
        placeTitle(0.8f);
    }

    buildBoard();
    return true;
}

void SettingScene::placeTitle(float factor) {
    if (!titleLabel) return;
    // Without an icon the title is placed from the centre line, 20 below the top, still moved left
    // by the factor.
    const qe::Vec2 at =
        settingsIcon ? settingsIcon->getPosition() : qe::Vec2{centre().x, top() - 20};
    titleLabel->setPosition(at.x - factor * titleLabel->getContentSize().width, at.y);
}

void SettingScene::restoreTitle() {
    if (!titleLabel) return;
    // The text is changed first because placeTitle measures the width of whatever the label holds
    // at that moment.
    titleLabel->setString(localized("Settings"));
    placeTitle(0.8f);
}

// Makes a switch in its saved state and queues its two side texts. The caller still has to place
// it and add it to the board.
qe::ControlSwitch* SettingScene::makeSwitch(int tag, bool on, const char* offText,
                                            const char* onText, float textSize) {
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    qe::Sprite* mask = qe::Sprite::create("UI/mask.png");
    qe::Sprite* onSprite = qe::Sprite::create("UI/toggleON.png");
    qe::Sprite* offSprite = qe::Sprite::create("UI/toggleOFF.png");
    qe::Sprite* thumb = qe::Sprite::create("UI/settings_sound_indcator.png");
    // The switch's own labels stay empty: its two states are named beside it.
    qe::Label* onLabel = ui->nodeLabel("", kGold, kBold, textSize, 0, 0);
    qe::Label* offLabel = ui->nodeLabel("", kGold, kBold, textSize, 0, 0);
    qe::ControlSwitch* sw =
        qe::ControlSwitch::create(mask, onSprite, offSprite, thumb, onLabel, offLabel);
    // Leaving before the push below keeps null controls out of sideLabels_, whose entries
    // buildBoard uses without a check.
    if (!sw) return nullptr;
    sw->setTag(tag);
    // The saved state is set before the handler is attached, so restoring it cannot run
    // valueChanged. For the language switch that would replace the scene while the board is still
    // being built.
    sw->setOn(on);
    sw->addTargetWithActionForControlEvents(
        [this](qe::Ref* s, qe::Control::EventType e) { valueChanged(s, e); },
        qe::Control::EventType::VALUE_CHANGED);
    // The texts wait here because they are placed against the switch's box, which is not final
    // until buildBoard has positioned it. Just the pointers are kept, so the strings must outlive
    // the queue; the callers pass literals.
    sideLabels_.push_back({sw, offText, onText, textSize});
    return sw;
}

void SettingScene::buildBoard() {
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    KXSharedData* shared = KXSharedData::getSharedInstance();

    board = ui->nodeSprite("settings_board.png", scale, scale, mid.x, mid.y);
    if (!board) {
        // A sprite without a picture stands in, so the rows and controls below still have a parent
        // at the same place and scale.
        board = qe::Sprite::create();
        board->setPosition(mid);
        board->setScale(scale);
    }
    addChild(board, 2);
    // Everything on the board is laid out in its own unscaled units, and the board's scale then
    // applies to its children; that is why the buttons and icons below are made at scale 1. On a
    // board 400 wide at scale 0.5, a switch at 0.70 sits at 280 and is drawn 140 from the board's
    // left edge.
    const float w = board->getContentSize().width;
    const float h = board->getContentSize().height;
    const bool rtl = arabic();
    // Turns a fraction from the reading side into an x on the board. At a width of 400, the
    // English label start 0.07 gives 28, and the Arabic 0.05 gives 380.
    auto x = [&](float fraction) { return (rtl ? 1 - fraction : fraction) * w; };

    // Row texts, anchored on the side they start from.
    auto rowLabel = [&](const char* key, float size, float row) -> qe::Label* {
        qe::Label* l = ui->nodeLabel(localized(key), kGold, kBold, size,
                                     x(rtl ? kLabelXArabic : kLabelX), row * h);
        if (!l) return nullptr;
        l->setAnchorPoint({rtl ? 1.f : 0.f, 0.5f});
        board->addChild(l, 1);
        return l;
    };
    // The trailing blanks are part of the keys passed to localized, so they cannot be trimmed here
    // alone.
    effectsLabel = rowLabel("Sound Effects ", kRowLabelSize, kEffectsRow);
    musicLabel = rowLabel("Background Music ", kRowLabelSize, kMusicRow);
    volumeLabel = rowLabel("Volume ", kRowLabelSize, kVolumeRow);
    englishLabel = rowLabel("English", 13, kLanguageRow);
    levelLabel = rowLabel("Computer Level ", kRowLabelSize, kLevelRow);

    // The four buttons, two by two.
    qe::Menu* buttons = qe::Menu::create();
    buttons->setPosition(0, 0);
    auto button = [&](const char* key, float bx, float by,
                      void (SettingScene::*handler)(qe::Ref*)) -> qe::MenuItem* {
        const std::string picture = localized(key);
        // The click callback outlives this call, so it copies the handler pointer, while the
        // enclosing lambda can borrow its surroundings by reference.
        qe::MenuItemSprite* b =
            ui->nodeButtonItemSprite(picture, picture, "", 1, 1, x(bx), by * h,
                                     [this, handler](qe::Ref* s) { (this->*handler)(s); });
        if (b) buttons->addChild(b);
        return b;
    };
    // The columns pass through x() as well, so in Arabic the game rules and about buttons change
    // sides with share and referrer. A button that cannot be made leaves its member null and the
    // others in place.
    gameRulesButton =
        button("UI/game-rules.png", 0.27f, kUpperButtons, &SettingScene::gameRulesBtnClicked);
    shareButton = button("UI/share.png", 0.73f, kUpperButtons, &SettingScene::shareBtnClicked);
    aboutButton =
        button("UI/feedback.png", 0.27f, kLowerButtons, &SettingScene::feedbackBtnClicked);
    referrerButton =
        button("UI/referrer.png", 0.73f, kLowerButtons, &SettingScene::referrerBtnClicked);
    board->addChild(buttons, 1);

    // The volume slider between the mute and sound icons.
    soundSettings = qe::ControlSlider::create("UI/settings_sound_bar.png", " ",
                                              "UI/settings_sound_indcator.png");
    if (soundSettings) {
        soundSettings->setMinimumValue(0);
        soundSettings->setMaximumValue(1);
        // Adding 0.5 rounds to the nearest whole percent: a volume of 0.756 shows as 76, where
        // plain truncation would give 75.
        soundSettings->setPercent(static_cast<int>(shared->volume * 100 + 0.5f));
        qe::log("percent in slider: %f", static_cast<double>(shared->volume * 100));
        soundSettings->setPosition(x(rtl ? kSliderXArabic : kSliderX), kVolumeRow * h);
        // Attached after setPercent, so showing the saved volume does not count as a change and
        // write it back.
        soundSettings->addTargetWithActionForControlEvents(
            [this](qe::Ref* s, qe::Control::EventType e) { sliderEvent(s, e); },
            qe::Control::EventType::VALUE_CHANGED);
        board->addChild(soundSettings, 2);
        // Clear of the thumb at either end of the bar.
        const qe::Sprite* thumb = soundSettings->getThumb();
        const float half = soundSettings->getContentSize().width / 2 +
                           (thumb ? thumb->getContentSize().width / 2 : 0);
        const qe::Vec2 at = soundSettings->getPosition();
        for (auto [picture, side] :
             {std::pair{"UI/sound.png", 1.f}, std::pair{"UI/mute.png", -1.f}}) {
            qe::Sprite* icon = ui->nodeSprite(picture, 1, 1, 0, at.y);
            if (!icon) continue;
            // half is how far the thumb reaches at the end of the bar. With a bar of 100, a thumb
            // of 20 and an icon of 20, the icon's centre is 60 + 11 = 71 from the slider's centre,
            // which leaves 1 between icon and thumb. The side is not mirrored: mute stands on the
            // left in both languages.
            icon->setPositionX(at.x + side * (half + 0.55f * icon->getContentSize().width));
            board->addChild(icon, 2);
        }
    }

    effectsSwitch =
        makeSwitch(kEffectsSwitchTag, store.getBoolForKey("SOUND_EFFECTS"), "Off", "ON", 10);
    musicSwitch = makeSwitch(kMusicSwitchTag, store.getBoolForKey("BG_MUSIC"), "Off", "ON", 10);
    languageSwitch =
        makeSwitch(kLanguageSwitchTag, store.getBoolForKey("LANGUAGE"), "English", "Arabic", 13);
    const std::pair<qe::ControlSwitch*, float> rows[] = {
        {effectsSwitch, kEffectsRow}, {musicSwitch, kMusicRow}, {languageSwitch, kLanguageRow}};
    for (auto [sw, row] : rows) {
        if (!sw) continue;
        sw->setPosition(x(rtl ? kSwitchXArabic : kSwitchX), row * h);
        board->addChild(sw, 2);
    }
    // "Off" left of each switch and "ON" right of it ("English" and "Arabic" for the language).
    for (const SideLabels& side : sideLabels_) {
        // The switches have been placed by now, and the texts share their parent, so the box can
        // be used as it is. For a box from 260 to 300, the left text ends at 256 and the right one
        // starts at 304.
        const qe::Rect box = side.control->getBoundingBox();
        constexpr float gap = 4;
        if (qe::Label* l = ui->nodeLabel(localized(side.left), kGold, kBold, side.size,
                                         box.getMinX() - gap, box.getMidY())) {
            l->setAnchorPoint({1, 0.5f});
            board->addChild(l, 2);
        }
        if (qe::Label* l = ui->nodeLabel(localized(side.right), kGold, kBold, side.size,
                                         box.getMaxX() + gap, box.getMidY())) {
            l->setAnchorPoint({0, 0.5f});
            board->addChild(l, 2);
        }
    }
    // The queue serves this one pass; emptying it leaves no control pointers behind.
    sideLabels_.clear();

    // The computer's level: three texts, the stored one marked.
    qe::Menu* levels = qe::Menu::create();
    levels->setPosition(0, 0);
    const float column = rtl ? kSwitchXArabic : kSwitchX;
    // With no level stored yet, the default key "EASY" is used.
    const quintara::rules::ComputerLevel stored =
        quintara::rules::computerLevelFromKey(store.getStringForKey("COMPUTER_LEVEL", "EASY"));
    for (std::size_t k = 0; k < std::size(kLevels); ++k) {
        const std::string name(quintara::rules::computerLevelName(kLevels[k]));
        qe::Label* text = ui->nodeLabel(localized(name), kGold, kBold, kLevelTextSize, 0, 0);
        // The slot in levelItems then stays null, which markLevel allows for.
        if (!text) continue;
        qe::MenuItemLabel* item =
            qe::MenuItemLabel::create(text, [this](qe::Ref* sender) { levelChosen(sender); });
        // levelChosen subtracts kFirstLevelTag again to find the level.
        item->setTag(kFirstLevelTag + static_cast<int>(k));
        // k - 1 gives -1, 0 and 1, so the middle level stands in the switches' column. In English
        // the fractions are 0.51, 0.70 and 0.89. In Arabic 0.47, 0.66 and 0.85 are mirrored to
        // 0.53, 0.34 and 0.15, so the easiest is on the right.
        item->setPosition(x(column + (static_cast<float>(k) - 1) * kLevelSpacing), kLevelRow * h);
        levels->addChild(item);
        levelItems[k] = item;
    }
    board->addChild(levels, 2);
    markLevel(stored);
}

// Recolours all the texts rather than just the new choice, so the previous one is dimmed without
// having to be remembered.
void SettingScene::markLevel(quintara::rules::ComputerLevel level) {
    for (std::size_t k = 0; k < std::size(kLevels); ++k) {
        if (!levelItems[k]) continue;
        if (qe::Node* text = levelItems[k]->getLabel())
            text->setColor(kLevels[k] == level ? kGold : kUnchosen);
    }
}

void SettingScene::levelChosen(qe::Ref* sender) {
    auto* item = dynamic_cast<qe::MenuItem*>(sender);
    if (!item) return;
    // Tag 41, for example, gives 1, which is Medium. A tag outside the table is dropped before
    // anything is stored or heard.
    const int k = item->getTag() - kFirstLevelTag;
    if (k < 0 || k >= static_cast<int>(std::size(kLevels))) return;
    click();
    const quintara::rules::ComputerLevel level = kLevels[k];
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    // What is stored is the level's key, the form computerLevelFromKey reads in buildBoard, not
    // the name shown on the screen.
    store.setStringForKey("COMPUTER_LEVEL", std::string(quintara::rules::computerLevelKey(level)));
    store.flush();
    markLevel(level);
}

// ---- handlers -------------------------------------------------------------------------------

void SettingScene::gotoMainMenuBtnCliked(qe::Ref*) {
    click();
    // Kept as the last step: once the layer is removed, its members must not be touched.
    removeSafely(this);
}

void SettingScene::sliderEvent(qe::Ref* sender, qe::Control::EventType event) {
    if (event != qe::Control::EventType::VALUE_CHANGED) return;
    auto* slider = dynamic_cast<qe::ControlSlider*>(sender);
    if (!slider) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // The inverse of the conversion in buildBoard: 76 percent becomes 0.76, so a volume set here
    // is in whole hundredths.
    shared->volume = static_cast<float>(slider->getPercent()) / 100;
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    store.setFloatForKey("0", shared->volume);
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    audio.setEffectsVolume(shared->volume);
    audio.setBackgroundMusicVolume(shared->volume);
    store.flush();
}

// Shared by the three switches; the tag given in makeSwitch decides which setting changes, and an
// unknown tag stores nothing.
void SettingScene::valueChanged(qe::Ref* sender, qe::Control::EventType event) {
    if (event != qe::Control::EventType::VALUE_CHANGED) return;
    auto* sw = dynamic_cast<qe::ControlSwitch*>(sender);
    if (!sw) return;
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    KXSharedData* shared = KXSharedData::getSharedInstance();
    if (!store.getBoolForKey("SOUND_EFFECTS")) qe::AudioEngine::getInstance().playEffect(kButton1);

    const bool on = sw->isOn();
    switch (sw->getTag()) {
        case kMusicSwitchTag:
            store.setBoolForKey("BG_MUSIC", on);
            shared->bgMusicOn = on;
            if (on)
                qe::AudioEngine::getInstance().playBackgroundMusic(kMusicFile, true);
            else
                qe::AudioEngine::getInstance().stopBackgroundMusic();
            store.flush();
            break;
        case kEffectsSwitchTag:
            store.setBoolForKey("SOUND_EFFECTS", on);
            shared->soundEffectsOn = on;
            store.flush();
            break;
        case kLanguageSwitchTag:
            store.setBoolForKey("LANGUAGE", on);
            store.flush();
            // Comes before KXMainMenu::scene(), because screens look up their localized texts and
            // pictures while they are being built.
            LanguageManager::getInstance()->updateLanguage();
            // Every screen is built again in the new language, whichever scene was on show.
            qe::Director::getInstance().replaceScene(
                qe::TransitionSlideInL::create(0.5, KXMainMenu::scene()));
            break;
        default:
            break;
    }
}

void SettingScene::gameRulesBtnClicked(qe::Ref*) {
    click();
    if (GameRules* rules = GameRules::create()) addChild(rules, kSubScreenZ);
    qe::log("GAMERULES");
}

void SettingScene::shareBtnClicked(qe::Ref*) {
    click();
    KXWrapper::shared()->socialShare();
}

void SettingScene::feedbackBtnClicked(qe::Ref*) {
    click();
    if (titleLabel) {
        titleLabel->setString(localized("Design and development"));
        // 0.65 instead of 0.8 keeps this longer title clear of the back button, in the room init
        // reserved for it. restoreTitle brings back the usual text and distance.
        placeTitle(0.65f);
    }
    if (AboutUs* about = AboutUs::create()) addChild(about, kSubScreenZ);
}

void SettingScene::referrerBtnClicked(qe::Ref*) {
    click();
    // Unlike the about screen, this one leaves the title as it is, so there is nothing to restore
    // when it closes.
    if (Referrer* referrer = Referrer::create()) addChild(referrer, kSubScreenZ);
}
