/*
 * Builds the main menu and leads from it into a match, the rooms screen or one of the layers
 * opened above it. init builds the background, the status bar, four boxes and a row of top buttons
 * once, and records the resting places of the moving nodes; onEnter plays their entry from those
 * records and onExit puts them back. Most notifications only schedule a function, which later
 * removes the loading overlay and replaces the scene. Settings of the coming match travel through
 * KXSharedData, so they are written before the scene is replaced. The play choice and the message
 * share one pair of pop-up pointers, so one closes the other.
 */
#include "game/screens/KXMainMenu.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/EventDispatcher.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Transition.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseX_Android.h"
#include "game/progress/Leaderboard.h"
#include "game/progress/PlayerProfile.h"
#include "game/progress/StatusBar.h"
#include "game/progress/Store.h"
#include "game/rooms/InvitationCenter.h"
#include "game/rooms/PrivateRooms.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/SelectMode.h"
#include "game/screens/SettingScene.h"

#if __has_include("game/core/KXGameplay.h")
#include "game/core/KXGameplay.h"
// Defined only when the gameplay header is there. Both newMatchScene and matchCanStart test it, so
// the menu still builds and runs without a match scene.
#define QUINTARA_HAS_GAMEPLAY 1
#endif

namespace {

// The menu whose init ran last. A new menu can be built while the old one is still alive, so the
// destructor clears this only when it still points at the menu being destroyed.
KXMainMenu* gInstance = nullptr;

constexpr const char* kCategory = "MAIN_MENU_SCREEN";
constexpr const char* kBold = "fonts/TheSans-Bold.ttf";
constexpr const char* kBlockerPicture = "UI/disabledSprite.png";
constexpr const char* kPanelPicture = "UI/popUpSprite.png";
constexpr const char* kButton1 = "sounds/button1.mp3";
constexpr const char* kButton2 = "sounds/button2.mp3";
constexpr qe::Color3B kTitleBrown{127, 53, 12};
constexpr qe::Color3B kMessageBrown{127, 53, 14};
constexpr qe::Color3B kYellow{255, 255, 0};

// Keys of the work the observers schedule.
constexpr const char* kStartMultiplayer = "startMultiplayer";
constexpr const char* kStartAutoPilot = "startAutoPoilet";
constexpr const char* kPrivateRoomEnter = "privateRoomEnter";
constexpr const char* kUpdatePlayerImage = "updatePlayerImage";

// Where the four boxes stand, in fifths of the visible width, and their height.
constexpr float kBoxColumns[4] = {0.65f, 1.875f, 3.125f, 4.35f};
// A fraction of the visible height, measured upwards from its bottom edge.
constexpr float kBoxRow = 0.43f;
// Box entry: first wait, then the wait at the centre; all four jump to their places together.
constexpr float kBoxFirstWait[4] = {0.5f, 0.8f, 1.1f, 1.4f};
// For each box the two waits add up to 1.9 seconds: 0.5 + 1.4, 0.8 + 1.1, 1.1 + 0.8, 1.4 + 0.5.
// With the 0.3 second flight all boxes start their jump at 2.2 seconds; a change to one table
// needs the matching change in the other.
constexpr float kBoxCentreWait[4] = {1.4f, 1.1f, 0.8f, 0.5f};
// Degrees of the four relative turns. They add up to zero (15, -13, 13, 0 as running sums), so a
// box ends each round upright and does not drift while the wiggle repeats.
constexpr float kBoxWiggle[4] = {15, -28, 26, -13};

// Used for texts and for picture paths alike: a picture with words in it is looked up by its path,
// which gives the path for the current language.
std::string localized(const char* key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}
float screenScale() {
    return KXSharedData::getSharedInstance()->screenScale;
}
qe::Vec2 visibleOrigin() {
    return qe::Director::getInstance().getVisibleOrigin();
}
qe::Size visibleSize() {
    return qe::Director::getInstance().getVisibleSize();
}
qe::Vec2 visibleCentre() {
    const qe::Vec2 o = visibleOrigin();
    const qe::Size s = visibleSize();
    return {o.x + s.width / 2, o.y + s.height / 2};
}

// The match scene, or nullptr in a build without it.
qe::Scene* newMatchScene() {
#ifdef QUINTARA_HAS_GAMEPLAY
    return KXGameplay::scene();
#else
    // replaceWithMatch leaves the running scene in place when it gets nullptr.
    qe::log("KXMainMenu: this build has no gameplay scene; staying on the menu");
    return nullptr;
#endif
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

qe::Scene* KXMainMenu::scene() {
    qe::log("KXMainMenu::scene Running");
    qe::Scene* s = qe::Scene::create();
    // The menu must be a direct child of the scene: privateRoomEnter compares getParent() with the
    // running scene to tell whether a transition is still going on.
    s->addChild(KXMainMenu::create());
    return s;
}

KXMainMenu* KXMainMenu::create() {
    return qe::createAutoreleased<KXMainMenu>();
}
KXMainMenu* KXMainMenu::getInstance() {
    return gInstance;
}

KXMainMenu::~KXMainMenu() {
    // The children go while the fields of this class still exist; the base class destructors run
    // only after those fields are destroyed.
    removeAllChildren();
    // The observers hold a plain `this`, so one left behind would be called on a destroyed menu.
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    if (gInstance == this) gInstance = nullptr;
}

bool KXMainMenu::init() {
    KXWrapper::shared()->trackEvent(kCategory, "android", "Mainmenu", "Mainmenu screen");
    qe::log("KXMainMenu::KXMainMenu() Running");
    KXMultiplayerBridge::shared()->delegate = this;

    // Observers and gInstance are set only after this check, so neither points at a menu whose
    // base class failed to start.
    if (!qe::Layer::init()) return false;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // startAutoPoilet sets this for a single match; a new menu takes it back.
    shared->isAutoPilot = false;
    qe::NotificationCenter& centre = qe::NotificationCenter::getInstance();
    // Of the five handlers, updateIfInvite changes the screen at once. The other four only
    // schedule a function, so their work runs outside the posting of the notification.
    centre.addObserver(
        this, [this](qe::Ref* o) { removeAndInit(o); }, "DISTRIBUTE_CARDS");
    centre.addObserver(
        this, [this](qe::Ref* o) { autoPilot(o); }, "AUTO_POILET");
    centre.addObserver(
        this, [this](qe::Ref* o) { privateRooms(o); }, "NOTIF_All_PRIVATE_ROOM_NAME_IDS");
    centre.addObserver(
        this, [this](qe::Ref* o) { updateIfInvite(o); }, "NOTIF_INVITAIONS");
    centre.addObserver(
        this, [this](qe::Ref* o) { updateImg(o); }, "NOTIF_IMAGE_READY");
    gInstance = this;

    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    shared->zoomFocus = "TableZoom";
    // Pinch zoom applies until the player has stored a choice.
    shared->zoomType = store.getStringForKey("MODE_SELECTED", "ZOOM_PINCH");
    qe::log("SHARED->zoomType = %s", shared->zoomType.c_str());

    // A touch that reaches this listener hides the open tip. Returning false leaves the touch
    // unclaimed, so it can still go on to other listeners.
    auto* touches = qe::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [this](qe::Touch*, qe::Event*) {
        closeAllPopUP();
        return false;
    };
    qe::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touches,
                                                                                            this);

    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    audio.setEffectsVolume(shared->volume);
    if (store.getBoolForKey("BG_MUSIC")) audio.playBackgroundMusic("sounds/bgMusic.mp3", true);

    const float scale = screenScale();
    const qe::Vec2 origin = visibleOrigin();
    const qe::Size visible = visibleSize();
    const qe::Vec2 middle = visibleCentre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    if (qe::Sprite* bg = ui->nodeBackGround("main_bg.png", 1, 1, middle.x, middle.y)) {
        // On screens wider than the bands the background rises so that the word mark at its
        // bottom (0.14 of its height) stays on screen.
        const float height = bg->getContentSize().height;
        // For a 320 high screen with its origin at 0, a 400 high picture gives max(160, 148) and
        // stays centred. A 500 high one gives max(160, 184): its bottom lies at 184 - 250 = -66
        // and the word mark, 70 above that, ends up 4 above the screen's edge.
        bg->setPositionY(std::max(middle.y, origin.y + 4 + (0.5f - 0.14f) * height));
        addChild(bg);
    }

    statusBarPlaceholder =
        ui->nodeSprite(localized("UI/statue_bar.png"), scale, scale, origin.x, origin.y);
    if (statusBarPlaceholder) {
        // Where the status bar shows its picture.
        const qe::Size bar = statusBarPlaceholder->getContentSize();
        statusBarPlaceholder->setPosition(origin.x + bar.width / 2,
                                          origin.y + visible.height - 0.57f * bar.height);
        // Stays hidden and serves as a measure: gameMenu and statusbarCalls read its position and
        // height to line up the top buttons, the hot spots and the tips.
        statusBarPlaceholder->setVisible(false);
        addChild(statusBarPlaceholder);
    }
    statusBar = StatusBar::create();
    statusBar->setPosition(0, 0);
    if (statusBar->barSprite) statusBar->barSprite->setScale(scale);
    addChild(statusBar, 2);
    centre.postNotification("updateDetails");

    // Both calls read statusBarPlaceholder, so they come after it has been placed.
    gameMenu();
    statusbarCalls();

    auto* keys = qe::EventListenerKeyboard::create();
    // The back key ends the application from the menu, on release.
    keys->onKeyReleased = [](qe::KeyCode key, qe::Event*) {
        if (key == qe::KeyCode::KEY_BACK) qe::Director::getInstance().end();
    };
    qe::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys,
                                                                                            this);

    // A one-time request to go straight on to the rooms. It is cleared before the handler runs, so
    // the next menu opens normally. The handlers ignore their sender, hence nullptr, and
    // privateRoomEnter waits until this menu's own transition is over.
    if (shared->reopenPrivateRooms) {
        shared->reopenPrivateRooms = false;
        if (shared->isProRoom)
            proRoomsBtnClicked(nullptr);
        else
            privateRoomsBtnClicked(nullptr);
    }
    return true;
}

// Builds the boxes, the top row and the invitation counter. Nodes that move on entry are stored
// with their resting place in boxes_ or droppingButtons_, which onEnter, onExit and
// upperButtonAnimation rely on. A button that could not be made is skipped.
void KXMainMenu::gameMenu() {
    const float scale = screenScale();
    const qe::Vec2 origin = visibleOrigin();
    const qe::Size visible = visibleSize();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    auto button = [&](const std::string& picture, float sx, float sy,
                      void (KXMainMenu::*handler)(qe::Ref*)) {
        // Made at 0, 0: the real place depends on the row, which is worked out once all buttons of
        // it exist.
        return ui->nodeButtonItemSprite(picture, picture, "", sx, sy, 0, 0,
                                        [this, handler](qe::Ref* s) { (this->*handler)(s); });
    };

    // The four boxes in a row.
    playBox = button(localized("UI/play-now.png"), scale, scale, &KXMainMenu::playNowClicked);
    privateRoomsBox =
        button(localized("UI/private-room.png"), scale, scale, &KXMainMenu::privateRoomsBtnClicked);
    proRoomsBox =
        button(localized("UI/prof-room.png"), scale, scale, &KXMainMenu::proRoomsBtnClicked);
    storeBox = button(localized("UI/buy-coins.png"), scale, scale, &KXMainMenu::shopBtnClicked);
    qe::MenuItemSprite* boxes[4] = {playBox, privateRoomsBox, proRoomsBox, storeBox};
    qe::Menu* boxMenu = qe::Menu::create();
    boxMenu->setPosition(0, 0);
    boxes_.clear();
    // In Arabic the boxes read from the right: "play now" first on the right.
    const bool rtl = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    for (int i = 0; i < 4; ++i) {
        if (!boxes[i]) continue;
        // The column table is symmetrical, so mirroring reuses the same four places: "play now"
        // goes from 0.65 to 5 - 0.65 = 4.35, that is from 0.13 to 0.87 of the width.
        const float column = rtl ? 5 - kBoxColumns[i] : kBoxColumns[i];
        const qe::Vec2 place{origin.x + column / 5 * visible.width,
                             origin.y + kBoxRow * visible.height};
        boxes[i]->setPosition(place);
        boxMenu->addChild(boxes[i], 3);
        // The stored place, not the node's current position, is the box's home: during the entry
        // the node is elsewhere.
        boxes_.push_back({boxes[i], place});
    }
    addChild(boxMenu, 8);

    // The six top buttons in a row that ends at the right edge, level with the status bar.
    modeButton = button("UI/modes_icon.png", scale, scale, &KXMainMenu::modeBtnClicked);
    settingsButton = button("UI/settings_btm.png", scale, scale, &KXMainMenu::settingsBtnClicked);
    invitationButton =
        button("UI/invtation_btm.png", scale, scale, &KXMainMenu::invitationBtnClicked);
    emailButton = button("UI/email.png", scale, scale, &KXMainMenu::sendEmailClicked);
    leaderboardButton =
        button("UI/achievements_icon.png", scale, scale, &KXMainMenu::leaderboardClicked);
    championshipButton =
        button(localized("UI/championship.png"), scale, scale, &KXMainMenu::championshipsClicked);
    if (leaderboardButton) leaderboardButton->setTag(kLeaderboardTag);
    qe::MenuItemSprite* top[6] = {modeButton,  settingsButton,    invitationButton,
                                  emailButton, leaderboardButton, championshipButton};
    const float gap = 6 * scale;
    // Each button adds its scaled width and one gap, so a gap also remains at the right edge. At
    // scale 1, six buttons 40 wide give 6 * 46 = 276; on a 480 wide screen the row starts at 204
    // and its last button ends at 474.
    float rowWidth = 0;
    for (auto* b : top)
        if (b) rowWidth += b->getContentSize().width * scale + gap;
    const float barHeight =
        statusBarPlaceholder ? statusBarPlaceholder->getContentSize().height : 30;
    // The same 0.57 of the bar's height places statusBarPlaceholder in init. The two must agree
    // for the buttons to stay level with the bar.
    const float rowY = origin.y + visible.height - 0.57f * barHeight;
    float x = origin.x + visible.width - rowWidth;
    qe::Menu* topMenu = qe::Menu::create();
    topMenu->setPosition(0, 0);
    droppingButtons_.clear();
    for (auto* b : top) {
        if (!b) continue;
        const float w = b->getContentSize().width * scale;
        b->setPosition(x + w / 2, rowY);
        x += w + gap;
        topMenu->addChild(b, 3);
        // These two drop in from above in onEnter; the other top buttons stand in place from the
        // start. The position is read after it has been set above.
        if (b == leaderboardButton || b == championshipButton)
            droppingButtons_.push_back({b, b->getPosition()});
    }
    addChild(topMenu, 8);

    // The invitation counter on the invitation button's upper right corner.
    const qe::Vec2 inviteAt = invitationButton ? invitationButton->getPosition() : qe::Vec2{};
    const qe::Size inviteSize = invitationButton ? invitationButton->getContentSize() : qe::Size{};
    // Measured from the button's centre, where 0.5 would be its edge: on a button 40 wide the
    // counter's centre is 12 to the right.
    inviteCounter = ui->nodeSprite("UI/inviteCounter.png", scale, scale,
                                   inviteAt.x + 0.3f * inviteSize.width * scale,
                                   inviteAt.y + 0.3f * inviteSize.height * scale);
    if (inviteCounter) {
        // Shown by updateIfInvite once there is at least one invitation.
        inviteCounter->setVisible(false);
        addChild(inviteCounter, 100);
        const qe::Size cs = inviteCounter->getContentSize();
        // A child of the counter, placed in its coordinates, so it is hidden and shown along with
        // it.
        inviteCountLabel =
            ui->nodeLabel(std::to_string(KXSharedData::getSharedInstance()->allInvitersData.size()),
                          kYellow, kBold, 11, cs.width / 2, cs.height / 2);
        if (inviteCountLabel) {
            inviteCountLabel->setHorizontalAlignment(qe::TextHAlignment::CENTER);
            inviteCounter->addChild(inviteCountLabel);
        }
    }
    // Asked for last, when the counter and its label are there for updateIfInvite to change.
    ParseX_Android::shared()->getInvitationsOfPlayer();
}

// Lays three invisible-to-the-bar touch areas over the status bar and hangs the two tips below it.
// The photo's area has no tip here, since it opens the profile.
void KXMainMenu::statusbarCalls() {
    const float scale = screenScale();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    const qe::Vec2 at =
        statusBarPlaceholder ? statusBarPlaceholder->getPosition() : visibleOrigin();
    // The placeholder's position is its centre, so half its scaled height below that is the lower
    // edge from which the tips hang.
    const float barBottom =
        at.y -
        (statusBarPlaceholder ? statusBarPlaceholder->getContentSize().height * scale / 2 : 0);

    auto spot = [&](float widthFactor, void (KXMainMenu::*handler)(qe::Ref*)) {
        // One picture serves all three hot spots, stretched sideways by the factor to suit the
        // part of the bar it covers.
        return ui->nodeButtonItemSprite("UI/profile_btm.png", "UI/profile_btm.png", "",
                                        widthFactor * scale, scale, 0, 0,
                                        [this, handler](qe::Ref* s) { (this->*handler)(s); });
    };
    qe::MenuItemSprite* profile = spot(1, &KXMainMenu::statusbarProfilePicClicked);
    qe::MenuItemSprite* coins = spot(2.2f, &KXMainMenu::statusbarCoinClicked);
    qe::MenuItemSprite* xp = spot(1.5f, &KXMainMenu::statusbarXpClicked);
    qe::Menu* spots = qe::Menu::create();
    for (auto* s : {profile, coins, xp})
        if (s) spots->addChild(s);
    // The tips below read the positions given here, so the alignment has to come before they are
    // built.
    spots->alignItemsHorizontally(1);
    spots->setPosition(at);
    addChild(spots, 10);

    // Each tip hangs below the status bar from the left end of its hot spot.
    auto tip = [&](const char* picture, qe::MenuItemSprite* spotItem) -> qe::Sprite* {
        qe::Sprite* t = ui->nodeSprite(localized(picture), scale, scale, 0, 0);
        if (!t) return nullptr;
        // The item's position is relative to its menu, which stands at `at`. An item 20 wide
        // stretched by 2.2 covers 44, so its left end is 22 to the left of its centre.
        const float left = spotItem
                               ? at.x + spotItem->getPositionX() -
                                     spotItem->getContentSize().width * spotItem->getScaleX() / 2
                               : at.x;
        // The point 3% in from the tip's left edge is pinned to the hot spot's left end, and
        // showTip's growth spreads from there.
        t->setAnchorPoint({0.03f, 0.5f});
        t->setPosition(left, barBottom - t->getContentSize().height * scale / 2 - 2 * scale);
        t->setVisible(false);
        addChild(t, 2);
        return t;
    };
    coinsTip = tip("UI/Help-UI/earned-coins.png", coins);
    xpTip = tip("UI/Help-UI/experiance.png", xp);
}

// ---- entering and leaving -------------------------------------------------------------------

void KXMainMenu::onEnter() {
    qe::Layer::onEnter();
    const qe::Vec2 middle = visibleCentre();
    const qe::Vec2 origin = visibleOrigin();
    const qe::Size visible = visibleSize();
    // Each box waits below the screen, flies to the centre, waits again and jumps home. The first
    // takes 0.5 + 0.3 + 1.4 + 0.4 = 2.6 seconds, as do the others.
    for (size_t i = 0; i < boxes_.size(); ++i) {
        qe::Node* box = boxes_[i].node;
        // The index is capped at the last entry of the four-entry timing tables.
        const size_t slot = std::min<size_t>(i, 3);
        // onEnter can run more than once for the same menu, so actions and tilt from an earlier
        // showing are dropped before the entry starts afresh.
        box->stopAllActions();
        box->setRotation(0);
        // A full box height under the lower edge, so that nothing of the box shows while it waits.
        box->setPosition(middle.x, origin.y - box->getBoundingBox().size.height);
        box->runAction(qe::Sequence::create(qe::DelayTime::create(kBoxFirstWait[slot]),
                                            qe::MoveTo::create(0.3, middle),
                                            qe::DelayTime::create(kBoxCentreWait[slot]),
                                            qe::JumpTo::create(0.4, boxes_[i].place, 30, 1)));
        // Runs beside the flight. AnimateButtonBox begins with a 3.5 second wait, so the first
        // turn comes at 3.9 seconds, well after the box has landed at 2.6.
        box->runAction(qe::Sequence::create(
            qe::DelayTime::create(0.4),
            qe::CallFuncN::create([this](qe::Node* n) { AnimateButtonBox(n); })));
    }
    const float dropDelays[2] = {0.3f, 0.6f};
    for (size_t i = 0; i < droppingButtons_.size(); ++i) {
        qe::Node* b = droppingButtons_[i].node;
        b->stopAllActions();
        // Starts above the upper edge, straight over its home, so that the drop is vertical.
        b->setPosition(droppingButtons_[i].place.x,
                       origin.y + visible.height + b->getBoundingBox().size.height);
        b->runAction(qe::Sequence::create(
            qe::DelayTime::create(dropDelays[std::min<size_t>(i, 1)]),
            qe::CallFuncN::create([this](qe::Node* n) { upperButtonAnimation(n); })));
    }
}

void KXMainMenu::onExit() {
    // A menu left during its entry would otherwise keep boxes below the screen, at the centre or
    // tilted. The dropping buttons need no rotation reset, because none of their actions turn
    // them.
    for (auto& placed : boxes_) {
        placed.node->stopAllActions();
        placed.node->setRotation(0);
        placed.node->setPosition(placed.place);
    }
    for (auto& placed : droppingButtons_) {
        placed.node->stopAllActions();
        placed.node->setPosition(placed.place);
    }
    qe::Layer::onExit();
}

// One round lasts 4.1 seconds: 3.5 of rest and four turns of 0.15. The turns are relative, so the
// box must be upright when this starts, as onEnter sees to.
void KXMainMenu::AnimateButtonBox(qe::Node* box) {
    auto* wiggle = qe::Sequence::create(
        qe::DelayTime::create(3.5), qe::RotateBy::create(0.15, kBoxWiggle[0]),
        qe::RotateBy::create(0.15, kBoxWiggle[1]), qe::RotateBy::create(0.15, kBoxWiggle[2]),
        qe::RotateBy::create(0.15, kBoxWiggle[3]));
    box->runAction(qe::RepeatForever::create(wiggle));
}

// The home comes from droppingButtons_, because the button is still above the screen when this is
// called. A node that is not recorded there keeps its current position.
void KXMainMenu::upperButtonAnimation(qe::Node* button) {
    qe::Vec2 place = button->getPosition();
    for (auto& placed : droppingButtons_)
        if (placed.node == button) place = placed.place;
    // Falls home in 0.2 seconds and then hops once, 7 high, on the spot. With onEnter's delays the
    // first button lands at 0.3 + 0.25 + 0.2 = 0.75 seconds and the second at 1.05.
    button->runAction(qe::Sequence::create(
        qe::DelayTime::create(0.25), qe::MoveTo::create(0.2, place),
        qe::JumpTo::create(0.25, place, 7, 1), qe::MoveTo::create(0.15, place)));
}

// ---- small helpers --------------------------------------------------------------------------

void KXMainMenu::click(const char* sound, bool defaultOn) const {
    // `defaultOn` decides only while no sound setting is stored.
    if (qe::KeyValueStore::getInstance().getBoolForKey("SOUND_EFFECTS", defaultOn))
        qe::AudioEngine::getInstance().playEffect(sound);
}

void KXMainMenu::track(const char* label) const {
    KXWrapper::shared()->trackEvent(kCategory, "android", "UI", label);
}

LoadingScene* KXMainMenu::showLoading(int z, int tag) {
    LoadingScene* overlay = LoadingScene::create(1);
    if (!overlay) return nullptr;
    // An older overlay with this tag is replaced rather than covered, so a second click does not
    // stack another and one removal by tag clears it. If the new overlay could not be made, the
    // old one is left alone.
    removeChildByTag(tag);
    addChild(overlay, z, tag);
    loadingLayer = overlay;
    return overlay;
}

// An empty text from the gameplay code means that the cards are fit for a match; any other text is
// shown to the player as the reason. A build without gameplay answers true here and is stopped in
// replaceWithMatch by the missing scene.
bool KXMainMenu::matchCanStart() {
#ifdef QUINTARA_HAS_GAMEPLAY
    const std::string problem = KXGameplay::cardContentProblem();
    if (!problem.empty()) {
        qe::log("The match cannot start: %s", problem.c_str());
        qe::messageBox(screenkit::fillIn(localized("The match cannot start: %s."), {problem}),
                       localized("Ooops!"));
        return false;
    }
#endif
    return true;
}

void KXMainMenu::replaceWithMatch() {
    // startMultiplayer and startAutoPoilet do no check of their own, so this one covers them.
    if (!matchCanStart()) return;
    if (qe::Scene* match = newMatchScene())
        qe::Director::getInstance().replaceScene(qe::TransitionSlideInL::create(0.5, match));
}

// ---- controls -------------------------------------------------------------------------------

void KXMainMenu::playNowClicked(qe::Ref*) {
    track("Play button clicked");
    click(kButton1, true);
    qe::log("Play Now");
    popUpForPlay();
}

void KXMainMenu::privateRoomsBtnClicked(qe::Ref*) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->isProRoom = false;
    track("Private room clicked");
    click(kButton1);
    shared->roomNameAndIds.clear();
    ParseX_Android::shared()->getRoomsOfPlayer();
    // The overlay is also a marker: privateRoomEnter goes on to the rooms only while a child with
    // this tag is there.
    showLoading(kOpenedLayerZ, kRoomsLoadingTag);
    qe::log("Private Rooms");
}

void KXMainMenu::proRoomsBtnClicked(qe::Ref*) {
    KXSharedData::getSharedInstance()->isProRoom = true;
    track("Professional rooms clicked");
    click(kButton1);
    // Exactly 50 points are enough; 49 still brings up the message.
    if (qe::KeyValueStore::getInstance().getIntegerForKey("xp") >= 50) {
        ParseX_Android::shared()->getRoomsOfPlayer();
        showLoading(kOpenedLayerZ, kRoomsLoadingTag);
    } else {
        popUpForClick(
            localized("You must have at least \n 50 xp points to enable \n this feature"));
    }
}

void KXMainMenu::shopBtnClicked(qe::Ref*) {
    track("Shop button clicked");
    click(kButton1);
    qe::log("Buy COINS");
    if (KXShopMenu* store = KXShopMenu::create()) {
        store->setPosition(0, 0);
        addChild(store, kOpenedLayerZ);
        storeLayer = store;
    }
}

void KXMainMenu::modeBtnClicked(qe::Ref*) {
    click(kButton2);
    qe::log("SETTINGS");
    if (SelectMode* mode = SelectMode::create()) {
        mode->setPosition(0, 0);
        addChild(mode, kOpenedLayerZ);
        modeLayer = mode;
    }
}

void KXMainMenu::settingsBtnClicked(qe::Ref*) {
    track("Settings clicked");
    click(kButton2);
    qe::log("SETTINGS");
    if (SettingScene* settings = SettingScene::create()) {
        addChild(settings, kOpenedLayerZ);
        settingsLayer = settings;
    }
}

void KXMainMenu::invitationBtnClicked(qe::Ref*) {
    track("Invitation clicked");
    if (InvitationCenter* center = InvitationCenter::create()) {
        center->setPosition(0, 0);
        addChild(center, kOpenedLayerZ);
        invitationLayer = center;
    }
}

void KXMainMenu::sendEmailClicked(qe::Ref*) {
    ParseX_Android::shared()->sendEmail();
}

void KXMainMenu::leaderboardClicked(qe::Ref*) {
    track("Leaderboard clicked");
    click(kButton2);
    if (LeaderboardSection* board = LeaderboardSection::create()) {
        board->setPosition(0, 0);
        addChild(board, kOpenedLayerZ);
        leaderboardLayer = board;
    }
}

void KXMainMenu::championshipsClicked(qe::Ref*) {
    track("Championship clicked");
    click(kButton2);
    qe::log("CHAMPIONSHIPS");
    // popUpForClick compares its message with this same localised text to choose the font size, so
    // the key has to match the one used there.
    popUpForClick(localized("coming soon"));
}

void KXMainMenu::statusbarProfilePicClicked(qe::Ref*) {
    track("Profile clicked");
    if (PlayerProfile* profile = PlayerProfile::create()) {
        profile->setPosition(0, 0);
        addChild(profile, kOpenedLayerZ);
        profileLayer = profile;
    }
}

void KXMainMenu::statusbarCoinClicked(qe::Ref*) {
    showTip(coinsTip);
}
void KXMainMenu::statusbarXpClicked(qe::Ref*) {
    showTip(xpTip);
}

void KXMainMenu::showTip(qe::Sprite* tip) {
    // Hides the other tip first, so that at most one is on show.
    closeAllPopUP();
    if (!tip) return;
    // Stops a growth still under way, so that a repeated touch starts again from nothing instead
    // of running two scalings at once.
    tip->stopAllActions();
    tip->setVisible(true);
    tip->setScale(0);
    tip->runAction(qe::ScaleTo::create(0.25, screenScale()));
}

void KXMainMenu::closeAllPopUP() {
    if (coinsTip) coinsTip->setVisible(false);
    if (xpTip) xpTip->setVisible(false);
}

// ---- pop-ups --------------------------------------------------------------------------------

void KXMainMenu::closePopUp() {
    // Can be called with no pop-up open: each pop-up function does so before building its own.
    // Clearing the pointers afterwards is what makes a repeated call harmless and tells doNothing
    // that nothing is open.
    if (popUpPanel) popUpPanel->removeFromParent();
    if (popUpBlocker) popUpBlocker->removeFromParent();
    popUpPanel = nullptr;
    popUpBlocker = nullptr;
}

void KXMainMenu::popUpForPlay() {
    closePopUp();
    const float scale = screenScale();
    const qe::Vec2 middle = visibleCentre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    // The blocker's menu gets no tag here, which is how doNothing knows that a touch beside this
    // panel may close it.
    popUpBlocker = qe::Menu::create();
    popUpBlocker->setPosition(0, 0);
    if (auto* blocker =
            ui->nodeButtonItemSprite(kBlockerPicture, kBlockerPicture, "", 1, 1, middle.x, middle.y,
                                     [this](qe::Ref* s) { doNothing(s); })) {
        screenkit::dimUnder(blocker);
        popUpBlocker->addChild(blocker);
    }
    addChild(popUpBlocker, 100);

    popUpPanel = ui->nodeSprite(kPanelPicture, 0.5f * scale, 0.5f * scale, middle.x, middle.y);
    if (!popUpPanel) {
        // Without its picture the pop-up still needs a node to carry the title and the buttons.
        popUpPanel = qe::Sprite::create();
        popUpPanel->setPosition(middle);
    }
    addChild(popUpPanel, 101);
    const qe::Size ps = popUpPanel->getContentSize();

    std::vector<qe::Node*> delayed;
    if (qe::Label* title = ui->nodeLabel(localized("Please decide"), kTitleBrown, kBold, 15,
                                         ps.width / 2, 0.9f * ps.height)) {
        title->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        // Hanging from 0.9 of the height, so that it stays on the parchment.
        title->setAnchorPoint({0.5f, 1});
        popUpPanel->addChild(title);
        delayed.push_back(title);
    }
    qe::Menu* buttons = qe::Menu::create();
    buttons->setPosition(0, 0);
    const std::string online = localized("UI/play-online.png");
    const std::string computer = localized("UI/play-against-computer.png");
    std::vector<qe::Node*> pulsing;
    // The buttons rest at the scale their pulse returns to.
    const float rest = 1.1f * scale;
    // Places are fractions of the panel's unscaled size, and the panel's scale applies on top: at
    // screen scale 1 a button at 1.1 in a panel that settles at 0.8 appears at 0.88. This button
    // is the lower of the two.
    if (auto* b = ui->nodeButton(online, online, rest, rest, ps.width / 2, 0.38f * ps.height,
                                 [this](qe::Ref* s) { playOnline(s); })) {
        buttons->addChild(b);
        pulsing.push_back(b);
    }
    if (auto* b = ui->nodeButton(computer, computer, rest, rest, ps.width / 2, 0.6f * ps.height,
                                 [this](qe::Ref* s) { playAgainstComp(s); })) {
        buttons->addChild(b);
        pulsing.push_back(b);
    }
    popUpPanel->addChild(buttons);

    // Grows from 0.5 to 1 and settles at 0.8 of the screen scale, in 0.4 seconds altogether.
    popUpPanel->runAction(qe::Sequence::create(qe::ScaleTo::create(0.3, scale),
                                               qe::ScaleTo::create(0.1, 0.8f * scale)));
    // The 0.4 second wait matches the panel's 0.3 + 0.1, so the title and the buttons appear when
    // it has settled. A change to one needs the other.
    for (qe::Node* n : delayed) {
        n->setVisible(false);
        n->runAction(qe::Sequence::create(qe::DelayTime::create(0.4), qe::Show::create()));
    }
    for (qe::Node* n : pulsing) {
        n->setVisible(false);
        n->runAction(qe::Sequence::create(qe::DelayTime::create(0.4), qe::Show::create(),
                                          qe::CallFuncN::create([scale](qe::Node* node) {
                                              // The pulse never ends, so it is started from a
                                              // callback instead of being a step of the sequence.
                                              // `scale` is captured by value because popUpForPlay
                                              // has returned long before this runs.
                                              node->runAction(
                                                  qe::RepeatForever::create(qe::Sequence::create(
                                                      qe::ScaleTo::create(0.35, 1.2f * scale),
                                                      qe::ScaleTo::create(0.35, 1.1f * scale))));
                                          })));
    }
}

// Shows a message that only the OK button closes; touches beside the panel are caught by the
// blocker and have no effect.
void KXMainMenu::popUpForClick(const std::string& message) {
    qe::log("%s", message.c_str());
    closePopUp();
    const float scale = screenScale();
    const qe::Vec2 middle = visibleCentre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    popUpBlocker = qe::Menu::create();
    popUpBlocker->setPosition(0, 0);
    if (auto* blocker =
            ui->nodeButtonItemSprite(kBlockerPicture, kBlockerPicture, "", 1, 1, middle.x, middle.y,
                                     [this](qe::Ref* s) { doNothing(s); })) {
        blocker->setTag(kMessageBlockerTag);
        screenkit::dimUnder(blocker);
        popUpBlocker->addChild(blocker);
    }
    // The tag on the menu is the one doNothing reads, since popUpBlocker points at the menu and
    // not at the item in it.
    addChild(popUpBlocker, 100, kMessageBlockerTag);

    popUpPanel = ui->nodeSprite(kPanelPicture, 0.8f * scale, 0.8f * scale, middle.x, middle.y);
    if (!popUpPanel) {
        popUpPanel = qe::Sprite::create();
        popUpPanel->setPosition(middle);
    }
    addChild(popUpPanel, 101);
    const qe::Size ps = popUpPanel->getContentSize();

    // Messages use size 15; "coming soon" uses 13 in Arabic and 16 otherwise.
    float size = 15;
    if (message == localized("coming soon"))
        size = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE") ? 13 : 16;
    if (qe::Label* text =
            ui->nodeLabel(message, kMessageBrown, kBold, size, ps.width / 2, 0.6f * ps.height)) {
        // Long texts wrap inside the panel.
        text->setDimensions(0.85f * ps.width, 0);
        // With a height of 0 in the dimensions above, only the width is bounded and the text takes
        // as many lines as it needs.
        text->setAlignment(qe::TextHAlignment::CENTER, qe::TextVAlignment::CENTER);
        popUpPanel->addChild(text);
    }
    const std::string ok = localized("UI/ok.png");
    if (auto* b = ui->nodeButton(ok, ok, 1, 1, ps.width / 2, 0,
                                 [this](qe::Ref* s) { OKBtnClicked(s); })) {
        b->setAnchorPoint({0.5f, 0});
        // Lifts the button's lower edge by its own height times the screen scale. The height is
        // known only once the button exists, so it is created at 0 and moved here.
        b->setPositionY(b->getContentSize().height * scale);
        qe::Menu* buttons = qe::Menu::create(b);
        buttons->setPosition(0, 0);
        popUpPanel->addChild(buttons);
    }
    // The panel starts at the 0.8 it ends on, so this is a short bounce up to full scale and back,
    // not a growth as in popUpForPlay.
    popUpPanel->runAction(qe::Sequence::create(qe::ScaleTo::create(0.3, scale),
                                               qe::ScaleTo::create(0.1, 0.8f * scale)));
}

// The touch handler of both blockers. It closes the play choice, whose menu is untagged, and
// leaves a message open.
void KXMainMenu::doNothing(qe::Ref*) {
    if (popUpBlocker && popUpBlocker->getTag() != kMessageBlockerTag) closePopUp();
}

void KXMainMenu::OKBtnClicked(qe::Ref*) {
    click(kButton2);
    closePopUp();
}

void KXMainMenu::playAgainstComp(qe::Ref*) {
    track("Play with computer clicked");
    click(kButton2);
    closePopUp();
    // Checked before any shared data is written, so a refused start leaves the settings and the
    // match count as they were.
    if (!matchCanStart()) return;  // the player stays on the menu and is told why
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->gameMode = "offline";
    shared->playerName = "You";
    shared->opponentName = "Computer";
    // A player who has never chosen a level gets the easy one.
    shared->computerLevel = quintara::rules::computerLevelFromKey(
        qe::KeyValueStore::getInstance().getStringForKey("COMPUTER_LEVEL", "EASY"));
    shared->offlineMatchesStarted += 1;
    replaceWithMatch();
}

void KXMainMenu::playOnline(qe::Ref*) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // Empties what an earlier room match may have left in the shared data, so that the new match
    // is not taken for a continuation of it.
    shared->isRoomMatch = false;
    shared->roomOpponentIds.clear();
    shared->roomPlayerIds.clear();
    shared->removedFullHandCards.clear();
    shared->roomPlayerCards.clear();
    shared->roomBoardData.clear();
    shared->totalPlayersInRoom = 0;
    shared->numberOfPlayers = 0;

    click(kButton2);
    closePopUp();
    shared->isRoomMatch = false;
    shared->roomMatchExists = false;

    track("Play online Clicked");
    shared->onlineMatchesStarted += 1;
    shared->gameMode = "online";

    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    // The bridge's names, cards and turns are emptied before startMultiplayerOnline, so that
    // nothing it fills in for the new match is wiped afterwards.
    bridge->playerNames.clear();
    bridge->dealtIndices.clear();
    bridge->myTurn = 0;
    bridge->currentPlayerTurn = 0;

    shared->playersMode = "twoplayers";
    shared->numberOfPlayers = 2;
    bridge->startMultiplayerOnline(2);
    ParseX_Android::shared()->getSoundsOfPlayer();
    // Stays until startMultiplayer or startAutoPoilet takes it away by its tag.
    showLoading(1000, kOnlineLoadingTag);
}

// ---- observers ------------------------------------------------------------------------------

void KXMainMenu::removeAndInit(qe::Ref*) {
    // A delay of 0 still goes through the scheduler, so the scene is not replaced while the
    // notification is being posted.
    scheduleOnce([this](float dt) { startMultiplayer(dt); }, 0, kStartMultiplayer);
}

void KXMainMenu::autoPilot(qe::Ref*) {
    scheduleOnce([this](float dt) { startAutoPoilet(dt); }, 0, kStartAutoPilot);
}

void KXMainMenu::privateRooms(qe::Ref*) {
    scheduleOnce([this](float dt) { privateRoomEnter(dt); }, 0.1f, kPrivateRoomEnter);
}

void KXMainMenu::updateImg(qe::Ref*) {
    scheduleOnce([this](float dt) { updatePlayerImage(dt); }, 0, kUpdatePlayerImage);
}

void KXMainMenu::startMultiplayer(float) {
    unschedule(kStartMultiplayer);
    // Removed before the match is tried: if replaceWithMatch refuses, the player is back on a
    // usable menu.
    removeChildByTag(kOnlineLoadingTag);
    replaceWithMatch();
}

// Starts an offline match at medium level against an opponent with a name drawn at random.
// isAutoPilot marks it for the rest of the game until the next menu clears it.
void KXMainMenu::startAutoPoilet(float) {
    unschedule(kStartAutoPilot);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->gameMode = "offline";
    shared->playerName = "You";
    shared->isAutoPilot = true;
    shared->computerLevel = quintara::rules::ComputerLevel::Medium;
    // The draw gives an index from 0 to size - 1, so with three names it is 0, 1 or 2. An empty
    // list has no valid index, hence the fixed name in that case.
    const std::vector<std::string> names = shared->dummyPlayerNames();
    if (!names.empty())
        shared->opponentName = names[qe::arc4random_uniform(static_cast<uint32_t>(names.size()))];
    else
        shared->opponentName = "Computer";
    removeChildByTag(kOnlineLoadingTag);
    // From here on this menu must not start an online match as well: the observer goes, so that a
    // late message is ignored, and a start already scheduled is cancelled below.
    qe::NotificationCenter::getInstance().removeObserver(this, "DISTRIBUTE_CARDS");
    unschedule(kStartMultiplayer);
    replaceWithMatch();
}

void KXMainMenu::privateRoomEnter(float) {
    // The key is freed first, because the retry below schedules this function again under the same
    // one.
    unschedule(kPrivateRoomEnter);
    // Without the overlay nobody is waiting for the rooms, as when a second notification comes
    // after the first has been dealt with.
    if (!getChildByTag(kRoomsLoadingTag)) return;
    // Not while the menu's own transition runs: its end would bring the menu back.
    if (qe::Director::getInstance().getRunningScene() != getParent()) {
        // During a transition the running scene is not this menu's parent. The overlay stays and
        // the test is repeated every 0.1 seconds until the menu's scene is the running one.
        scheduleOnce([this](float dt) { privateRoomEnter(dt); }, 0.1f, kPrivateRoomEnter);
        return;
    }
    removeChildByTag(kRoomsLoadingTag);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    PrivateRooms::resetPlayerSprites(shared->roomNameAndIds.size());
    // The rooms screen is entered only when there is one sprite entry for each room; otherwise the
    // menu stays.
    if (shared->roomsPlayerSprites.size() == shared->roomNameAndIds.size()) {
        // Set before PrivateRooms::scene() builds the new screen.
        shared->reloadRoomsAfterImages = true;
        qe::Director::getInstance().replaceScene(
            qe::TransitionSlideInR::create(0.5, PrivateRooms::scene()));
    }
}

void KXMainMenu::updateIfInvite(qe::Ref*) {
    const size_t count = KXSharedData::getSharedInstance()->allInvitersData.size();
    if (count == 0) {
        if (inviteCounter) inviteCounter->setVisible(false);
        if (invitationButton) {
            invitationButton->stopAllActions();
            // Stopping the swing can leave the button at up to 30 degrees either way, so it is set
            // upright.
            invitationButton->setRotation(0);
        }
        return;
    }
    if (inviteCounter) inviteCounter->setVisible(true);
    if (inviteCountLabel) inviteCountLabel->setString(std::to_string(count));
    if (invitationButton) {
        // Each notification with invitations starts the swing anew; without this stop the old and
        // the new one would turn the button together.
        invitationButton->stopAllActions();
        // Swings between 30 and -30 degrees, 1.2 seconds for a full round.
        invitationButton->runAction(qe::RepeatForever::create(
            qe::Sequence::create(qe::RotateTo::create(0.6, 30), qe::RotateTo::create(0.6, -30))));
    }
}

void KXMainMenu::updatePlayerImage(float) {
    unschedule(kUpdatePlayerImage);
    if (!statusBar) return;
    // The photo is read from its fixed file name in the writable folder. The coins and experience
    // are refreshed from the store on the same occasion, so the whole bar is brought up to date.
    statusBar->playerImage(qe::FileUtils::getInstance().getWritablePath() +
                           StatusBar::kPlayerPhotoFile);
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    if (statusBar->coinsLabel)
        statusBar->coinsLabel->setString(std::to_string(store.getIntegerForKey("coins")));
    if (statusBar->xpLabel)
        statusBar->xpLabel->setString(std::to_string(store.getIntegerForKey("xp")));
}
