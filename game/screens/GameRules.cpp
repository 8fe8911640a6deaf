/*
 * Shows the rules picture in a vertical scroll view on a panel, with a scroll bar drawn by hand
 * and a button for the tutorial video. init measures the English picture first and derives the
 * view, the content and the bar from that size. From then on updateScrollBar runs on the scheduler
 * and reads the view's offset to place the thumb, so the bar follows the view and never drives it.
 * The scroll view and the bar are children of the layer, not of the panel, and so carry the screen
 * scale themselves.
 */
#include "game/screens/GameRules.h"

#include <algorithm>

#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

constexpr qe::Color3B kTitleBrown{127, 53, 14};
constexpr const char* kRulesKey = "UI/gameruletext.png";

}  // namespace

GameRules* GameRules::create() {
    return qe::createAutoreleased<GameRules>();
}

qe::Scene* GameRules::scene() {
    qe::Scene* s = qe::Scene::create();
    if (GameRules* layer = GameRules::create()) s->addChild(layer);
    return s;
}

bool GameRules::init() {
    if (!qe::Layer::init()) return false;
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    const char* overlay = "empty_overlay.png";
    // The handler is empty: the button exists to take the touches that would otherwise reach the
    // screen underneath.
    if (auto* blocker = ui->nodeButtonItemSprite(overlay, overlay, overlay, scale, scale, mid.x,
                                                 mid.y, [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu, 5);
    }

    panel = ui->nodeSprite("UI/newRoomPopUp.png", scale, scale, mid.x, mid.y);
    if (!panel) {
        panel = qe::Sprite::create();
        panel->setPosition(mid);
        panel->setScale(scale);
    }
    addChild(panel, 15);
    const qe::Size ps = panel->getContentSize();
    titleLabel = ui->nodeLabel(localized("Game Rules"), kTitleBrown, kBold, 13, ps.width / 2,
                               0.9f * ps.height);
    if (titleLabel) panel->addChild(titleLabel, 1);

    // The English picture measures the view (both languages share its size).
    qe::Size rules{0, 0};
    // The sprite is needed only for its size, so it stays hidden. If it cannot be made, rules
    // stays 0 x 0.
    if (qe::Sprite* measure = qe::Sprite::create(kRulesKey)) {
        measure->setVisible(false);
        addChild(measure);
        rules = measure->getContentSize();
    }
    // The view shows 0.185 of the picture's height: 185 of 1000. Half the content is then 2.7
    // views, since 2.7 x 185 is 499.5, so a change to either factor needs the other one adjusted.
    scrollView = qe::ScrollView::create({rules.width, 0.185f * rules.height});
    scrollView->setDirection(qe::ScrollView::Direction::VERTICAL);
    scrollView->setBounceable(true);
    scrollView->setScrollIndicatorVisible(false);  // its own bar stands beside the panel
    scrollView->setContentSize(rules);
    scrollView->setAnchorPoint({0.5f, 0.5f});
    // Makes the position refer to the anchor set above, so that mid is the view's centre and not
    // its lower left corner.
    scrollView->setIgnoreAnchorPointForPosition(false);
    scrollView->setPosition(mid);
    scrollView->setScale(scale);
    rulesPicture = qe::Sprite::create(localized(kRulesKey));
    if (rulesPicture) {
        // Its middle is the middle of the content: 2.7 view heights up.
        rulesPicture->setPosition(rules.width / 2, 2.7f * scrollView->getViewSize().height);
        scrollView->addChild(rulesPicture);
    }
    // The start of the rules in view.
    scrollView->setContentOffset(scrollView->minContainerOffset());
    addChild(scrollView, 30);

    const qe::Size view = scrollView->getViewSize();
    // The bar stands outside the scaled view, so its measures are multiplied by the scale here.
    const float trackHeight = view.height * scale;
    // Half the view's width from the centre is its right edge; the bar starts 4 units beyond it.
    const float trackX = mid.x + (view.width / 2 + 4) * scale;
    scrollTrack = qe::LayerColor::create({127, 53, 14, 70}, 3 * scale, trackHeight);
    scrollTrack->setPosition(trackX, mid.y - trackHeight / 2);
    addChild(scrollTrack, 31);
    // The thumb's share of the track equals the visible share of the rules, 0.185 here. A height
    // of 0 would divide by zero, so it counts as fully shown.
    const float shown = rules.height > 0 ? std::min(1.f, view.height / rules.height) : 1.f;
    // A thumb is at least 8 high, so that it stays visible with a very long picture.
    scrollThumb =
        qe::LayerColor::create({127, 53, 14, 220}, 3 * scale, std::max(8.f, shown * trackHeight));
    addChild(scrollThumb, 32);
    // Places the thumb at once, before the scheduler's first call.
    updateScrollBar(0);
    schedule([this](float dt) { updateScrollBar(dt); }, "scrollBar");

    const std::string videoPicture = localized("UI/show_video_tutorial.png");
    if (auto* button =
            ui->nodeButtonItemSprite(videoPicture, videoPicture, videoPicture, 1, 1, ps.width / 2,
                                     0, [this](qe::Ref* s) { video(s); })) {
        // The height is known only once the button exists, so it is made at y 0 and raised here.
        button->setPositionY(1.2f * button->getContentSize().height);
        qe::Menu* menu = qe::Menu::create(button);
        menu->setPosition(0, 0);
        panel->addChild(menu, 2);
    }
    return true;
}

void GameRules::updateScrollBar(float) {
    if (!scrollView || !scrollTrack || !scrollThumb) return;
    const float low = scrollView->minContainerOffset().y;
    const float high = scrollView->maxContainerOffset().y;
    const float at = scrollView->getContentOffset().y;
    // Bouncing can carry the offset past either end, and the clamp keeps the thumb on its track.
    // With no range to scroll the result is 0, which avoids a division by zero.
    const float done = high > low ? std::clamp((at - low) / (high - low), 0.f, 1.f) : 0.f;
    const float track = scrollTrack->getContentSize().height;
    const float thumb = scrollThumb->getContentSize().height;
    const qe::Vec2 base = scrollTrack->getPosition();
    // The offset rises as the reader moves down, while the thumb has to sink. With a track of 200
    // and a thumb of 40, done 0 puts the thumb 160 above the track's foot, 0.5 puts it at 80 and 1
    // at 0.
    scrollThumb->setPosition(base.x, base.y + track - thumb - done * (track - thumb));
}

void GameRules::video(qe::Ref*) {
    ParseX_Android::shared()->playTutorialVideo();
}
