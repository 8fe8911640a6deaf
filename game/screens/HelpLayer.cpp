/*
 * Lays a help overlay over the game table, with touchable hot spots on the table's controls and on
 * the status bar, each opening an explanatory tip except the help spot, which closes the overlay.
 * init looks up where the running match shows its controls, falls back to fixed places, and builds
 * the tips hidden. The spot callbacks go through showTip, which hides the other tips first, so one
 * tip at most is open. helpBtnBack ends the overlay: it shows the match's buttons again, restarts
 * its timers and removes the layer.
 */
#include "game/screens/HelpLayer.h"

#include <algorithm>
#include <functional>

#include "engine/actions/Action.h"
#include "game/core/KXGameplay.h"
#include "game/progress/StatusBar.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// Set by init and cleared by the destructor; the layer is not owned through it.
HelpLayer* gInstance = nullptr;

constexpr double kTipGrowSeconds = 0.25;

// Where the table's controls stand on the 480 x 320 table layer, for a match that does not
// have one of them on show.
constexpr qe::Vec2 kExitPlace{430, 303};
constexpr qe::Vec2 kSettingsPlace{430, 262};
constexpr qe::Vec2 kHelpPlace{430, 24};
// These places are points on the table layer, not on the screen; tablePoint converts them.
constexpr qe::Vec2 kCheatPlace{81.6f, 24};  // 0.17 of the table's width
constexpr qe::Vec2 kHintPlace{115, 24};
constexpr qe::Vec2 kVoicePlace{48, 24};
constexpr qe::Vec2 kStatusBarPlace{112, 303};
constexpr qe::Size kTableSize{480, 320};

// Searches depth first and returns the first match, so with two nodes of the same picture the
// earlier branch wins. The root itself is not compared, a null root gives nullptr, and visibility
// plays no part.
qe::Node* findByPicture(qe::Node* root, const std::string& picture) {
    if (!root) return nullptr;
    for (qe::Node* child : root->getChildren()) {
        if (child->getPictureName() == picture) return child;
        if (qe::Node* found = findByPicture(child, picture)) return found;
    }
    return nullptr;
}

KXGameplay* theMatch() {
    return KXGameplay::getInstance();
}

}  // namespace

HelpLayer* HelpLayer::create() {
    return qe::createAutoreleased<HelpLayer>();
}

qe::Scene* HelpLayer::scene() {
    qe::Scene* s = qe::Scene::create();
    if (HelpLayer* layer = HelpLayer::create()) s->addChild(layer);
    return s;
}

HelpLayer* HelpLayer::getInstance() {
    return gInstance;
}

HelpLayer::~HelpLayer() {
    // A newer layer may have taken the pointer over already, and its entry must survive this one's
    // end.
    if (gInstance == this) gInstance = nullptr;
}

qe::Vec2 HelpLayer::tablePoint(qe::Vec2 p) const {
    // With a board on the table its own transform does the conversion, so a moved or scaled board
    // is followed.
    if (KXGameplay* game = theMatch())
        if (game->boardLayer) return convertToNodeSpace(game->boardLayer->convertToWorldSpace(p));
    const qe::Vec2 mid = centre();
    const float scale = screenScale();
    // Without a board the table is taken as centred on the screen. With the centre at (480, 320)
    // and scale 2, the exit place (430, 303) becomes 480 + 190 x 2 = 860 and 320 + 143 x 2 = 606.
    return convertToNodeSpace({mid.x + (p.x - kTableSize.width / 2) * scale,
                               mid.y + (p.y - kTableSize.height / 2) * scale});
}

qe::Vec2 HelpLayer::controlPlace(const char* picture, qe::Vec2 fallback) const {
    // Going through world space is needed because the control lives under other parents than this
    // layer. Without a match the search gets nullptr and the fallback is used.
    if (qe::Node* control = findByPicture(theMatch(), picture))
        return convertToNodeSpace(control->convertToWorldSpaceAR({}));
    return tablePoint(fallback);
}

bool HelpLayer::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    const qe::Vec2 o = origin();
    const qe::Size vis = visible();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    // 1. The darkened table; a touch on it hides the tips.
    const char* overlay = "empty_overlay.png";
    if (auto* dark = ui->nodeButtonItemSprite(overlay, overlay, overlay, 1, 1, mid.x, mid.y,
                                              [this](qe::Ref* s) { tempMenuBtn(s); })) {
        dark->setOpacity(kOverlayOpacity);  // the pictures inherit it
        qe::Menu* menu = qe::Menu::create(dark);
        menu->setPosition(0, 0);
        addChild(menu);
    }

    // 2. The six hot spots of the table's controls.
    struct Spot {
        // The picture drawn for the hot spot; the next field is the picture by which the match's
        // own control is found.
        const char* picture;
        const char* control;
        qe::Vec2 fallback;
        void (HelpLayer::*handler)(qe::Ref*);
        // Also the index into tips, so the values have to stay within that array.
        int tip;  // -1: none
        const char* tipPicture;
    };
    const Spot spots[] = {
        {"UI/Help-UI/exit.png", "UI/exit_btm.png", kExitPlace, &HelpLayer::backBtnInfo, kExitTip,
         "UI/Help-UI/close-popup.png"},
        {"UI/Help-UI/setting.png", "UI/settings_btm.png", kSettingsPlace,
         &HelpLayer::settingBtnInfo, kSettingsTip, "UI/Help-UI/setting-popup.png"},
        {"UI/Help-UI/help.png", "UI/help_btm.png", kHelpPlace, &HelpLayer::helpBtnBack, -1,
         nullptr},
        {"UI/Help-UI/chatting.png", "UI/msg_btm.png", kCheatPlace, &HelpLayer::sendMsgBtnInfo,
         kCheatTip, "UI/Help-UI/cheat-popup.png"},
        {"UI/Help-UI/hints.png", "UI/nextmove_btm.png", kHintPlace, &HelpLayer::cursorBtnInfo,
         kHintTip, "UI/Help-UI/hint-popup.png"},
        {"UI/Help-UI/sound.png", "UI/voice_btm.png", kVoicePlace, &HelpLayer::sendVoiceMsgBtnInfo,
         kVoiceTip, "UI/Help-UI/voice-massage-popup.png"},
    };
    hotSpots = qe::Menu::create();
    hotSpots->setPosition(0, 0);
    addChild(hotSpots, 2);
    // The edges of the visible area, which the hot spots and tips below are kept within.
    const float left = o.x, right = o.x + vis.width, bottom = o.y, topEdge = o.y + vis.height;
    for (const Spot& s : spots) {
        const qe::Vec2 at = controlPlace(s.control, s.fallback);
        // The handler is copied into the lambda because the spots table is local to init.
        auto* item = ui->nodeButtonItemSprite(s.picture, "", "", scale, scale, at.x, at.y,
                                              [this, h = s.handler](qe::Ref* r) { (this->*h)(r); });
        // Without its picture a hot spot is skipped together with its tip, since nothing could
        // open it.
        if (!item) continue;
        // Over a control on show, the hot spot covers just that control.
        if (qe::Node* control = findByPicture(theMatch(), s.control)) {
            const qe::Size cs = control->getContentSize();
            // The control's width is taken through its full transform, so the scales of its
            // parents count as well.
            const float controlWidth = qe::applyToRect(control->getNodeToWorldTransform(),
                                                       qe::Rect(0, 0, cs.width, cs.height))
                                           .size.width;
            // A control 30 wide under a picture 40 wide gives a scale of 0.75. A wider control
            // leaves the screen scale, as the hot spot is only ever shrunk, and the checks for 0
            // avoid a useless or undefined scale.
            if (controlWidth > 0 && item->getContentSize().width > 0)
                item->setScale(std::min(scale, controlWidth / item->getContentSize().width));
        }
        hotSpots->addChild(item);
        // Wholly on screen, even over a control that is not.
        const qe::Size spot{item->getContentSize().width * item->getScaleX(),
                            item->getContentSize().height * item->getScaleY()};
        // On a screen from 0 to 480 a spot 40 wide wanted at 470 moves to 460. The inner max keeps
        // the upper limit from falling below the lower one on a narrow area, which std::clamp does
        // not allow.
        item->setPosition(
            std::clamp(at.x, left + spot.width / 2,
                       std::max(left + spot.width / 2, right - spot.width / 2)),
            std::clamp(at.y, bottom + spot.height / 2,
                       std::max(bottom + spot.height / 2, topEdge - spot.height / 2)));
        // The tip is placed from the corrected position, not from the control's.
        const qe::Vec2 place = item->getPosition();
        // The help spot has no tip, as touching it closes the overlay.
        if (s.tip < 0) continue;
        qe::Sprite* tip = ui->nodeSprite(localized(s.tipPicture), scale, scale, 0, 0);
        if (!tip) continue;
        // Next to the hot spot, covering no other: above the bottom row, beside the side ones.
        const qe::Size ts{tip->getContentSize().width * scale,
                          tip->getContentSize().height * scale};
        // The anchor near the left edge is the point the tip grows from when showTip scales it up.
        tip->setAnchorPoint({0.03f, 0.5f});
        float tipLeft, y;
        // The lowest third of the visible area counts as the bottom row: with a height of 320,
        // anything less than about 107 above the lower edge. There the tip stands on top of its
        // spot, lined up with the spot's left edge.
        if (place.y < bottom + vis.height / 3) {
            tipLeft = place.x - spot.width / 2;
            y = place.y + spot.height / 2 + ts.height / 2;
        } else {
            // A spot in the right half gets its tip on its left, one in the left half on its
            // right, so the tip opens towards the middle.
            tipLeft = place.x > (left + right) / 2 ? place.x - spot.width / 2 - ts.width
                                                   : place.x + spot.width / 2;
            y = place.y;
        }
        tipLeft = std::clamp(tipLeft, left, std::max(left, right - ts.width));
        y = std::clamp(y, bottom + ts.height / 2, topEdge - ts.height / 2);
        // tipLeft is the tip's left edge while the position refers to the anchor. A tip 100 wide
        // with its edge at 200 is therefore set at 203.
        tip->setPosition(tipLeft + 0.03f * ts.width, y);
        tip->setVisible(false);
        addChild(tip, 3);
        // Stored under the same number the callbacks pass to showTip; a tip whose picture is
        // missing is not stored.
        tips[s.tip] = tip;
    }

    // 4. The status bar's three hot spots under its shaded picture, each with its tip below.
    qe::Vec2 barAt = tablePoint(kStatusBarPlace);
    // The bar's real place is preferred, and each link on the way to it is checked because a match
    // may lack any of them.
    if (KXGameplay* game = theMatch())
        if (game->statusBar && game->statusBar->barSprite)
            barAt = convertToNodeSpace(game->statusBar->barSprite->convertToWorldSpaceAR({}));
    shadedStatusBar =
        ui->nodeSprite("UI/Help-UI/shaded_status_bar.png", scale, scale, barAt.x, barAt.y);
    if (shadedStatusBar) {
        // Wholly on screen.
        const qe::Size bs{shadedStatusBar->getContentSize().width * scale,
                          shadedStatusBar->getContentSize().height * scale};
        // barAt itself is corrected, since the three spots and their tips are placed from it
        // further down.
        barAt = {std::clamp(barAt.x, left + bs.width / 2,
                            std::max(left + bs.width / 2, right - bs.width / 2)),
                 std::clamp(barAt.y, bottom + bs.height / 2,
                            std::max(bottom + bs.height / 2, topEdge - bs.height / 2))};
        shadedStatusBar->setPosition(barAt);
    }
    if (shadedStatusBar) addChild(shadedStatusBar, 1);
    // The three spots share one picture and differ in how far it is stretched sideways: a picture
    // 20 wide gives 20, 44 and 30 at scale 1.
    auto statusSpot = [&](float widthFactor, void (HelpLayer::*handler)(qe::Ref*)) {
        return ui->nodeButtonItemSprite("UI/profile_btm.png", "", "", widthFactor * scale, scale, 0,
                                        0, [this, handler](qe::Ref* r) { (this->*handler)(r); });
    };
    qe::MenuItemSprite* barSpots[3] = {statusSpot(1, &HelpLayer::statusbarProfilePicClicked),
                                       statusSpot(2.2f, &HelpLayer::statusbarCoinClicked),
                                       statusSpot(1.5f, &HelpLayer::statusbarXpClicked)};
    statusBarSpots = qe::Menu::create();
    for (auto* s : barSpots)
        if (s) statusBarSpots->addChild(s);
    // The row has to be aligned before the tips are placed, because they read the spots' x
    // positions.
    statusBarSpots->alignItemsHorizontally(1);
    statusBarSpots->setPosition(barAt);
    addChild(statusBarSpots, 2);
    // The lower edge of the shaded picture, or the bar's middle line when there is no picture.
    const float barBottom =
        barAt.y - (shadedStatusBar ? shadedStatusBar->getContentSize().height * scale / 2 : 0);
    const std::pair<int, const char*> barTips[3] = {{kProfileTip, "UI/Help-UI/profile_popup.png"},
                                                    {kCoinsTip, "UI/Help-UI/earned-coins.png"},
                                                    {kXpTip, "UI/Help-UI/experiance.png"}};
    for (int i = 0; i < 3; ++i) {
        qe::Sprite* tip = ui->nodeSprite(localized(barTips[i].second), scale, scale, 0, 0);
        if (!tip) continue;
        const qe::Size ts{tip->getContentSize().width * scale,
                          tip->getContentSize().height * scale};
        // A spot's position is relative to its menu, which stands at barAt, so the two are added.
        // With barAt.x 112, a spot at -60 and a scaled width of 40, the tip starts at 112 - 60 -
        // 20 = 32. Without the spot it starts at the bar's middle.
        float tipLeft = barSpots[i]
                            ? barAt.x + barSpots[i]->getPositionX() -
                                  barSpots[i]->getContentSize().width * barSpots[i]->getScaleX() / 2
                            : barAt.x;
        tipLeft = std::clamp(tipLeft, left, std::max(left, right - ts.width));
        tip->setAnchorPoint({0.03f, 0.5f});
        // Half a tip lower than the bar's edge plus a gap of 2 scaled units, so the tip hangs just
        // beneath the bar.
        tip->setPosition(tipLeft + 0.03f * ts.width, barBottom - ts.height / 2 - 2 * scale);
        tip->setVisible(false);
        addChild(tip, 3);
        tips[barTips[i].first] = tip;
    }
    return true;
}

// ---- tips -----------------------------------------------------------------------------------

void HelpLayer::showTip(int tip) {
    // The others are hidden first, even when the requested tip turns out not to exist.
    closeAllPopUP();
    // A number outside the array is treated like a missing tip.
    qe::Sprite* t = tip >= 0 && tip < kTipCount ? tips[tip] : nullptr;
    if (!t) return;
    t->stopAllActions();
    t->setVisible(true);
    // The tip grows from nothing to the scale that init used for its placement, so at full size it
    // fills exactly the place worked out there. Touching the same spot again replays the growth.
    t->setScale(0);
    t->runAction(qe::ScaleTo::create(kTipGrowSeconds, screenScale()));
}

void HelpLayer::closeAllPopUP() {
    for (qe::Sprite* t : tips)
        if (t) {
            // A tip hidden while still growing must not go on scaling, or the leftover action
            // would disturb the next showing.
            t->stopAllActions();
            t->setVisible(false);
        }
}

void HelpLayer::tempMenuBtn(qe::Ref*) {
    // A touch on the darkened table only hides the tips; the overlay itself stays.
    closeAllPopUP();
}
void HelpLayer::backBtnInfo(qe::Ref*) {
    showTip(kExitTip);
}
void HelpLayer::settingBtnInfo(qe::Ref*) {
    showTip(kSettingsTip);
}
void HelpLayer::sendMsgBtnInfo(qe::Ref*) {
    showTip(kCheatTip);
}
void HelpLayer::cursorBtnInfo(qe::Ref*) {
    showTip(kHintTip);
}
void HelpLayer::sendVoiceMsgBtnInfo(qe::Ref*) {
    showTip(kVoiceTip);
}
void HelpLayer::statusbarProfilePicClicked(qe::Ref*) {
    showTip(kProfileTip);
}
void HelpLayer::statusbarCoinClicked(qe::Ref*) {
    showTip(kCoinsTip);
}
void HelpLayer::statusbarXpClicked(qe::Ref*) {
    showTip(kXpTip);
}

// ---- closing --------------------------------------------------------------------------------

void HelpLayer::showAllButtons() {
    // The overlay can stand without a match, and then there is nothing to show again.
    if (KXGameplay* game = theMatch())
        for (qe::Node* n :
             {static_cast<qe::Node*>(game->topButtons), static_cast<qe::Node*>(game->playerButtons),
              static_cast<qe::Node*>(game->statusBar)})
            if (n) n->setVisible(true);
}

void HelpLayer::helpBtnBack(qe::Ref*) {
    showAllButtons();
    if (KXGameplay* game = theMatch()) {
        // The keys are the gameplay scene's own, so that its unschedule calls still find them.
        game->schedule([game](float dt) { game->tick(dt); }, "tick");
        // The countdown is restarted only in an offline match; in other modes just the tick
        // resumes.
        if (KXSharedData::getSharedInstance()->gameMode == "offline")
            game->schedule([game](float dt) { game->countDown(dt); }, 1.0f, "countDown");
    }
    // The match is set going before the layer goes, and nothing here touches the layer afterwards,
    // since the button that called this belongs to it.
    removeSafely(this);
}
