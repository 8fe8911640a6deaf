// The controls of the match: the status bar with the profile button, the top and player
// buttons, and the screens they open.
#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/media/Audio.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXWrapper.h"
#include "game/progress/PlayerProfile.h"
#include "game/progress/SoundShop.h"
#include "game/progress/StatusBar.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/HelpLayer.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/SettingScene.h"

namespace {

constexpr int kControlsZ = 3;
// From here down the z values rank children of this node, while kControlsZ ranks children of
// boardLayer. Help opens above the settings and the leave question, and the profile lies above all
// the other screens listed here.
constexpr int kLeavePopUpZ = 10002;
constexpr int kSettingsZ = 10002;
constexpr int kHelpZ = 10004;
constexpr int kVoiceZ = 100001;
constexpr int kProfileZ = 120000;
constexpr const char* kClick = "sounds/button2.mp3";
constexpr float kButtonScale = 0.9f;

// Where the controls stand, as fractions of the table layer's size.
constexpr float kTopButtonsX = 0.955f;
// Indexed by row in buildButtons, so the order must match the item list of the loop there.
constexpr float kTopButtonsY[] = {0.9f, 0.77f, 0.64f};  // exit, settings, help
constexpr float kPlayerButtonsY = 0.075f;
constexpr float kCheatX = 0.17f;
constexpr float kVoiceX = 0.065f;
constexpr float kPhotoAt = 0.13f;  // the photo's centre on the status bar, of its width

// The scale at which the table fills its normal place; backBtn puts boardLayer back to it.
float screenScale() {
    return KXSharedData::getSharedInstance()->screenScale;
}

// `x` of the table layer moved just far enough that an item `halfWidth` wide each side stays
// inside the visible area (on a 4:3 screen the table is wider than the screen).
float keepVisible(qe::Node* table, float x, float halfWidth) {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    // The limits are worked out in table units, because the item is placed in the table's space
    // and the table may be scaled or moved. `halfWidth` has to be in table units too.
    const float left = table->convertToNodeSpace(origin).x + halfWidth;
    const float right =
        table->convertToNodeSpace({origin.x + visible.width, origin.y}).x - halfWidth;
    // Example: the visible area covers 60 to 420 of a table 480 wide and halfWidth is 20, so the
    // limits are 80 and 400. A wanted x of 0.955 * 480 = 458.4 becomes 400. std::clamp needs left
    // <= right, so the item must be narrower than the visible area.
    return std::clamp(x, left, right);
}

// The same picture serves the normal and the pressed state. The result can be null, so callers
// test it before placing the item.
qe::MenuItemImage* button(const char* picture, qe::MenuCallback cb) {
    auto* item = qe::MenuItemImage::create(picture, picture, std::move(cb));
    if (item) item->setScale(kButtonScale);
    return item;
}

}  // namespace

void KXGameplay::buildStatusBar() {
    const float scale = screenScale();
    statusBar = StatusBar::create();
    // The bar is laid out in screen points like the main menu's; undo the table's scale so
    // that it looks the same, and put its origin on the visible area's.
    statusBar->setScale(1 / scale);
    // The bar itself cancels the table's scale, and its sprite gets it back. With a scale of 2 the
    // bar nets 2 * 0.5 = 1 on screen and the sprite nets 2.
    if (statusBar->barSprite) statusBar->barSprite->setScale(scale);
    boardLayer->addChild(statusBar, kControlsZ);
    // Measured only after addChild, since the conversion to world space goes through the parent.
    // The gap between where screen point (0, 0) lies on the table and where the bar's own (0, 0)
    // lies now is added to the position.
    const qe::Vec2 wanted = boardLayer->convertToNodeSpace({0, 0});
    const qe::Vec2 now = boardLayer->convertToNodeSpace(statusBar->convertToWorldSpace({0, 0}));
    statusBar->setPosition(statusBar->getPosition() + (wanted - now));

    auto* profile = qe::MenuItemImage::create("UI/profile_btm.png", "UI/profile_btm.png",
                                              [this](qe::Ref* s) { statusbarProfilePic(s); });
    if (profile && statusBar->barSprite) {
        // The box is in the status bar's space and includes the sprite's scale, so it must be read
        // after that scale is set. A box starting at 0 and 400 wide puts the photo's centre at x =
        // 52.
        const qe::Rect bar = statusBar->barSprite->getBoundingBox();
        profile->setScale(scale);
        profile->setPosition(bar.origin.x + kPhotoAt * bar.size.width, bar.getMidY());
        profileMenu = qe::Menu::create(profile);
        profileMenu->setPosition(0, 0);
        statusBar->addChild(profileMenu, 20);
    }
    qe::NotificationCenter::getInstance().postNotification("updateDetails", nullptr);
}

void KXGameplay::buildButtons() {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    auto* exitItem = button("UI/exit_btm.png", [this](qe::Ref* s) { backBtn(s); });
    auto* settingsItem = button("UI/settings_btm.png", [this](qe::Ref* s) { settignBtn(s); });
    auto* helpItem = button("UI/help_btm.png", [this](qe::Ref* s) { helpBtn(s); });
    topButtons = qe::Menu::create();
    topButtons->setPosition(0, 0);
    int row = 0;
    // Same order as kTopButtonsY, from the top down.
    for (qe::MenuItem* item : {exitItem, settingsItem, helpItem}) {
        if (item) {
            // Half the width plus a tenth of it as margin: a picture 100 wide at button scale 0.9
            // is 90 wide, which gives 54, or 9 units of air beyond its edge.
            const float half = 0.6f * item->getBoundingBox().size.width;
            item->setPosition(keepVisible(boardLayer, kTopButtonsX * boardWidth, half),
                              kTopButtonsY[row] * boardHeight);
            topButtons->addChild(item);
        }
        // Counted even when an item could not be created, so the remaining buttons keep their own
        // heights.
        ++row;
    }
    boardLayer->addChild(topButtons, kControlsZ);

    voiceButton = button("UI/voice_btm.png", [this](qe::Ref* s) { voicMsgBtn(s); });
    auto* cheatItem = button("UI/msg_btm.png", [this](qe::Ref* s) { one_eye_jack_cheat(s); });
    auto* hintItem = button("UI/nextmove_btm.png", [this](qe::Ref* s) { nextMoveBtn(s); });
    playerButtons = qe::Menu::create();
    playerButtons->setPosition(0, 0);
    if (voiceButton) {
        const float half = 0.6f * voiceButton->getBoundingBox().size.width;
        voiceButton->setPosition(keepVisible(boardLayer, kVoiceX * boardWidth, half),
                                 kPlayerButtonsY * boardHeight);
        // Offline the button shows only on autopilot. It joins the menu either way, so its
        // visibility can change later without building it again.
        voiceButton->setVisible(isOnline() || shared->isAutoPilot);
        playerButtons->addChild(voiceButton);
    }
    if (cheatItem) {
        cheatItem->setPosition(kCheatX * boardWidth, kPlayerButtonsY * boardHeight);
        playerButtons->addChild(cheatItem);
        // The hint stands relative to the cheat button: with that at x = 81.6 and 50 wide, the
        // hint goes to 81.6 + 55 = 136.6.
        if (hintItem)
            hintItem->setPosition(
                cheatItem->getPositionX() + cheatItem->getBoundingBox().size.width * 1.1f,
                kPlayerButtonsY * boardHeight);
    }
    if (hintItem) playerButtons->addChild(hintItem);
    boardLayer->addChild(playerButtons, kControlsZ);
}

// The profile button needs no entry of its own: its menu is a child of statusBar and disappears
// with it.
void KXGameplay::hideAllButtons() {
    for (qe::Node* n : {static_cast<qe::Node*>(topButtons), static_cast<qe::Node*>(playerButtons),
                        static_cast<qe::Node*>(statusBar)})
        if (n) n->setVisible(false);
}

void KXGameplay::backBtn(qe::Ref*) {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    // Must come before the scale and position are set, or a zoom still running would overwrite
    // them on the next frame.
    stopZoomActions();
    boardLayer->setScale(screenScale());
    // The visible area need not start at 0: an origin of (0, 20) with a size of 480 x 280 gives
    // the centre (240, 160).
    boardLayer->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    playSound(kClick);
    // A stored true takes the text from LanguageManager, whose key has no line break; otherwise
    // the literal is used, which carries its own.
    const bool arabic = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    const std::string text = arabic ? LanguageManager::getInstance()->getStringForKey(
                                          "Are you sure you want to leave the board ?")
                                    : std::string("Are you sure you want \n to leave the board ?");
    if (CustomPopUP* popUp = CustomPopUP::create(text, "GamePlay")) addChild(popUp, kLeavePopUpZ);
}

// Unlike helpBtn, this stops no actions or callbacks itself, so the match's clock is not paused
// here.
void KXGameplay::settignBtn(qe::Ref*) {
    resetTable();
    playSound(kClick);
    qe::log("SETTINGS");
    if (SettingScene* settings = SettingScene::create()) addChild(settings, kSettingsZ);
}

void KXGameplay::helpBtn(qe::Ref*) {
    hideAllButtons();
    resetTable();
    playSound(kClick);
    zoomOut();
    // Only an offline match is paused. Online, the callbacks and actions run on beneath the help
    // layer.
    if (!isOnline()) {
        // The help layer's close button schedules `tick` and `countDown` again.
        stopAllActions();
        // Not limited to `tick` and `countDown`: any other callback pending on this node is
        // dropped as well.
        unscheduleAllCallbacks();
    }
    if (HelpLayer* help = HelpLayer::create()) addChild(help, kHelpZ);
}

void KXGameplay::voicMsgBtn(qe::Ref*) {
    playSound(kClick);
    qe::Node* screen = nullptr;
    // With no voice messages bought yet there is nothing to choose from, so the shop opens instead
    // of the list of bought sounds.
    if (KXSharedData::getSharedInstance()->purchasedVoiceMessages.empty()) {
        screen = SoundShop::create();
    } else {
        screen = PurchasedSounds::create();
    }
    if (screen) addChild(screen, kVoiceZ);
}

void KXGameplay::statusbarProfilePic(qe::Ref*) {
    if (PlayerProfile* profile = PlayerProfile::create()) {
        profile->setPosition(0, 0);
        addChild(profile, kProfileZ);
    }
}
