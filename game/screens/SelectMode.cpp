/*
 * A full-screen layer with two switches, one for the game mode and one for marking the cells a
 * chosen card can go to. init draws the background, then modeToggled builds the mode switch and
 * ends by calling targetsToggle for the second one, and the back button comes last. Each switch
 * starts from the value in KeyValueStore and writes it back on every change; the mode also goes to
 * KXSharedData. Going back therefore has nothing to save and just removes the layer.
 */
#include "game/screens/SelectMode.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Menu.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace {

// Does not own the screen; the one built last is the one it points to.
SelectMode* gInstance = nullptr;

constexpr qe::Color3B kGold{255, 192, 40};
constexpr const char* kBold = "fonts/TheSans-Bold.ttf";
constexpr const char* kOverlay = "empty_overlay.png";

}  // namespace

SelectMode* SelectMode::create() {
    return qe::createAutoreleased<SelectMode>();
}

qe::Scene* SelectMode::scene() {
    qe::Scene* s = qe::Scene::create();
    s->addChild(SelectMode::create());
    return s;
}

SelectMode* SelectMode::getInstance() {
    return gInstance;
}

SelectMode::~SelectMode() {
    // An older screen destroyed after a newer one was built must not clear the newer one's
    // pointer.
    if (gInstance == this) gInstance = nullptr;
}

bool SelectMode::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    setBackground();
    modeToggled();

    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    const std::string back = LanguageManager::getInstance()->getStringForKey("UI/back.png");
    if (auto* b = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(
            back, back, "", scale, scale, 0, 0, [this](qe::Ref* s) { backScreen(s); })) {
        // The button is created at 0, 0 and moved here once its size is known. The content size
        // leaves the scale out, so a button of 40 by 20 at scale 2 goes 40 right of the left edge
        // and 20 below the top.
        const qe::Size sz = b->getContentSize();
        b->setPosition(origin.x + sz.width * scale / 2,
                       origin.y + visible.height - sz.height * scale / 2);
        qe::Menu* menu = qe::Menu::create(b);
        menu->setPosition(0, 0);
        addChild(menu, 10);
    }
    return true;
}

void SelectMode::setBackground() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const qe::Vec2 centre{origin.x + visible.width / 2, origin.y + visible.height / 2};
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    // The screen covers the menu under it.
    screenkit::addCover(this, "brown_background.png", -1);
    // The handler does nothing. The button is added before the title and at a lower z than the
    // switches, so they stay above it.
    if (auto* blocker = ui->nodeButtonItemSprite(kOverlay, kOverlay, kOverlay, 1, 1, centre.x,
                                                 centre.y, [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu);
    }

    // The title under the back button's row.
    const float top = origin.y + visible.height - screenkit::topRowHeight(scale);
    titleLabel = ui->nodeLabel(LanguageManager::getInstance()->getStringForKey("Select Mode"),
                               kGold, kBold, 15, centre.x, top);
    // Starts at the title's upper limit, so the separator still has a place when there is no
    // label.
    float below = top;
    if (titleLabel) {
        titleLabel->setScale(scale);
        const float h = titleLabel->getContentSize().height;
        // For a label 20 high at scale 2 the title goes 24 below `top`, and `below` ends up 44
        // below it, at the title's lower edge.
        titleLabel->setPositionY(top - h * 0.6f * scale);
        titleLabel->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        addChild(titleLabel, 1);
        below = titleLabel->getPositionY() - h * 0.5f * scale;
    }
    if (qe::Sprite* separator =
            ui->nodeSprite("UI/starSeparator.png", scale, scale, centre.x, below)) {
        // Half the separator's scaled height lower, so that its upper edge and not its middle
        // meets the title.
        separator->setPositionY(below - separator->getContentSize().height * scale / 2);
        addChild(separator, 1);
    }
}

void SelectMode::modeToggled() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const qe::Vec2 centre{origin.x + visible.width / 2, origin.y + visible.height / 2};
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    // Both labels inside the switch are empty, because the mode names stand beside it.
    modeSwitch = qe::ControlSwitch::create(
        qe::Sprite::create("UI/mask.png"), qe::Sprite::create("UI/toggleON.png"),
        qe::Sprite::create("UI/toggleOFF.png"),
        qe::Sprite::create("UI/settings_sound_indcator.png"),
        ui->nodeLabel("", kGold, kBold, 10, 0, 0), ui->nodeLabel("", kGold, kBold, 10, 0, 0));
    // Returning here also leaves out the mode names and the targets switch, which are built
    // further down.
    if (!modeSwitch) {
        qe::log("SelectMode: the switch pictures are missing");
        return;
    }
    // Any stored value other than kModeTwo, and none at all, shows as off, which is mode one. The
    // state is set before the handler is attached, so restoring it is not handled as a change by
    // the player.
    modeSwitch->setOn(qe::KeyValueStore::getInstance().getStringForKey("MODE_SELECTED") ==
                      kModeTwo);
    modeSwitch->setPosition(centre);
    modeSwitch->setScale(scale);
    modeSwitch->addTargetWithActionForControlEvents(
        [this](qe::Ref* sender, qe::Control::EventType event) { valueChanged(sender, event); },
        qe::Control::EventType::VALUE_CHANGED);
    addChild(modeSwitch, 10);

    LanguageManager* texts = LanguageManager::getInstance();
    // Content size leaves the scale out. A switch 80 wide at scale 2 has a half width of 80, and
    // with the gap of 16 the names start 96 from the centre.
    const float halfWidth = modeSwitch->getContentSize().width * scale / 2;
    const float gap = 8 * scale;
    if (qe::Label* two = ui->nodeLabel(texts->getStringForKey("MODE TWO"), kGold, kBold, 18,
                                       centre.x + halfWidth + gap, centre.y)) {
        // Anchored at its left edge, the text grows away from the switch however long the
        // translation is; the other name is anchored at its right edge for the same reason.
        two->setAnchorPoint({0, 0.5f});
        addChild(two, 10);
    }
    if (qe::Label* one = ui->nodeLabel(texts->getStringForKey("MODE ONE"), kGold, kBold, 18,
                                       centre.x - halfWidth - gap, centre.y)) {
        one->setAnchorPoint({1, 0.5f});
        addChild(one, 10);
    }
    targetsToggle();
}

void SelectMode::targetsToggle() {
    // Whether the cells the chosen card can go to are marked on the table (on by default).
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    LanguageManager* texts = LanguageManager::getInstance();
    const float y = origin.y + 0.25f * visible.height;
    targetsSwitch = qe::ControlSwitch::create(
        qe::Sprite::create("UI/mask.png"), qe::Sprite::create("UI/toggleON.png"),
        qe::Sprite::create("UI/toggleOFF.png"),
        qe::Sprite::create("UI/settings_sound_indcator.png"),
        ui->nodeLabel("", kGold, kBold, 10, 0, 0), ui->nodeLabel("", kGold, kBold, 10, 0, 0));
    // The layout below needs the switch's width, so without the switch the sentence is left out
    // too.
    if (!targetsSwitch) return;
    // The second argument is the answer while nothing has been stored yet.
    targetsSwitch->setOn(
        qe::KeyValueStore::getInstance().getBoolForKey(KXGameplay::kShowTargetsKey, true));
    targetsSwitch->setScale(scale);
    // Captures nothing: the switch comes in as the sender, so this handler does not depend on the
    // layer.
    targetsSwitch->addTargetWithActionForControlEvents(
        [](qe::Ref* sender, qe::Control::EventType event) {
            auto* control = dynamic_cast<qe::ControlSwitch*>(sender);
            if (event != qe::Control::EventType::VALUE_CHANGED || !control) return;
            qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
            store.setBoolForKey(KXGameplay::kShowTargetsKey, control->isOn());
            store.flush();
        },
        qe::Control::EventType::VALUE_CHANGED);
    addChild(targetsSwitch, 10);
    // The sentence on the reading side, the switch after it; the pair centred.
    qe::Label* text = ui->nodeLabel(texts->getStringForKey("Show where the chosen card can go"),
                                    kGold, kBold, 12, 0, y);
    const float switchWidth = targetsSwitch->getContentSize().width * scale;
    const float gap = 8 * scale;
    // A missing label counts as 0 wide, and the switch is then placed without it.
    const float textWidth = text ? text->getContentSize().width : 0;
    // Half of what the pair leaves free goes on the left. With 480 visible from 0, a text 200
    // wide, a gap of 8 and a switch 80 wide, `left` is 96 and the pair ends at 384, which leaves
    // 96 on the right.
    const float left = origin.x + (visible.width - textWidth - gap - switchWidth) / 2;
    const bool rtl = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    // The switch is placed by its middle and the text by its left edge. In the example above the
    // switch goes to 344 after a text at 96; right to left, it goes to 136 and the text starts at
    // 184.
    targetsSwitch->setPosition(
        rtl ? left + switchWidth / 2 : left + textWidth + gap + switchWidth / 2, y);
    if (text) {
        text->setAnchorPoint({0, 0.5f});
        text->setPositionX(rtl ? left + switchWidth + gap : left);
        addChild(text, 10);
    }
}

// Handles the mode switch only. On means kModeTwo and off means kModeOne, the same pairing
// modeToggled uses to restore the switch, so the two must change together.
void SelectMode::valueChanged(qe::Ref* sender, qe::Control::EventType event) {
    if (event != qe::Control::EventType::VALUE_CHANGED) return;
    auto* control = dynamic_cast<qe::ControlSwitch*>(sender);
    if (!control) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    // Set for both modes; only zoomType tells them apart.
    shared->zoomFocus = "TableZoom";
    if (control->isOn()) {
        // The shared data and the store get the same string, so the value in memory and the saved
        // one agree.
        shared->zoomType = kModeTwo;
        store.setStringForKey("MODE_SELECTED", kModeTwo);
        qe::log("Mode2");
    } else {
        shared->zoomType = kModeOne;
        store.setStringForKey("MODE_SELECTED", kModeOne);
        qe::log("Mode1 - Pinch Zoom");
    }
    // One flush after either branch, so the choice is written out before the player leaves the
    // screen.
    store.flush();
}

void SelectMode::backScreen(qe::Ref*) {
    // Kept alive until the end of the frame: this runs inside its own menu's callback.
    retain();
    autorelease();
    removeFromParent();
}
