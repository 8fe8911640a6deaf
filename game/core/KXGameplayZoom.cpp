// Zooming the table while a card is chosen, and the table reset after plays and turn changes.
#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"

namespace {

// Lets zoomOut find the preview, and lets zoomIn remove one that is still leaving: zoomOut takes
// two seconds to shrink it and drop it.
constexpr int kPreviewTag = 998;
constexpr double kZoomSeconds = 0.5;

// The origin is added because the visible area need not begin at 0.
qe::Vec2 visibleCentre() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    return {origin.x + visible.width / 2, origin.y + visible.height / 2};
}

}  // namespace

void KXGameplay::zoomIn() {
    if (isZoomed) return;
    // Set for every zoom type, even those that do nothing more here; zoomOut then clears it in the
    // same way.
    isZoomed = true;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const std::string& type = shared->zoomType;
    if (type != "ZoomOne" && type != "ZoomTwo") return;
    const float scale = shared->screenScale;
    const float width = tableBackground->getContentSize().width;
    if (type == "ZoomTwo" && selectedCard) {
        boardLayer->removeChildByTag(kPreviewTag);
        if (qe::Sprite* preview =
                qe::Sprite::create(Card::pictureOf(selectedCard->suit, selectedCard->number))) {
            preview->setTag(kPreviewTag);
            // Places the preview just left of the table. With scale 1, a table 1000 wide centred
            // at 512 and a picture 100 wide, x is 512 - 500 - 48 = -36.
            float x = tableBackground->getPositionX() - 0.5f * width -
                      0.8f * 0.6f * scale * preview->getContentSize().width;
            // Where the table leaves no room on its left (narrower screens), the preview is
            // moved in until it is whole on screen once the table has zoomed.
            const float zoomed = 1.2f * scale;
            const float halfOnScreen =
                0.5f * 0.6f * scale * preview->getContentSize().width * zoomed;
            const float leftmost = qe::Director::getInstance().getVisibleOrigin().x + halfOnScreen;
            // The layer scales about its middle, so x lands at the layer's position plus its
            // distance from the middle times the zoom. With the layer at 512, boardWidth 1024 and
            // zoom 1.2, x = -36 lands at -145.6. The limit is 36, so the inverse formula below
            // gives 512 + (36 - 512) / 1.2, about 115.3.
            const float worldX = boardLayer->getPositionX() + (x - 0.5f * boardWidth) * zoomed;
            if (worldX < leftmost)
                x = 0.5f * boardWidth + (leftmost - boardLayer->getPositionX()) / zoomed;
            preview->setPosition(x, visibleCentre().y);
            preview->setScale(0);
            boardLayer->addChild(preview, 4);
            preview->runAction(qe::Sequence::create(qe::ScaleTo::create(0.6, 0.8f * scale),
                                                    qe::DelayTime::create(0.1),
                                                    qe::ScaleTo::create(0.2, 0.6f * scale)));
        }
    }
    // Scaling and moving run side by side. zoomOut moves by the same share of the width the other
    // way, so the two factors must be changed together.
    runZoomAction(qe::ScaleTo::create(kZoomSeconds, 1.2f * scale));
    runZoomAction(qe::MoveBy::create(kZoomSeconds, {0, 0.08f * width}));
}

void KXGameplay::zoomOut() {
    if (!isZoomed) return;
    isZoomed = false;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const std::string& type = shared->zoomType;
    if (type != "ZoomOne" && type != "ZoomTwo") return;
    const float width = tableBackground->getContentSize().width;
    if (type == "ZoomTwo") {
        if (qe::Node* preview = boardLayer->getChildByTag(kPreviewTag))
            preview->runAction(qe::Sequence::create(
                qe::ScaleTo::create(1, 0), qe::DelayTime::create(1), qe::RemoveSelf::create()));
    }
    runZoomAction(qe::ScaleTo::create(kZoomSeconds, shared->screenScale));
    runZoomAction(qe::MoveBy::create(kZoomSeconds, {0, -0.08f * width}));
    // By now the chosen card may have been played, so only one still in the hand gets its normal
    // size back.
    if (inHand(playerHand, selectedCard)) {
        selectedCard->stopAllActions();
        selectedCard->setScale(kCardScale);
    }
}

void KXGameplay::resetTable(bool holdPan) {
    zoomOut();
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // zoomOut has already dealt with the two fixed zooms. A pinch can leave the table at any place
    // and scale, so it is sent to an absolute centre and scale, not moved back by a distance.
    if (shared->zoomType != "ZOOM_PINCH") return;
    auto* back = qe::Spawn::create(qe::MoveTo::create(kZoomSeconds, visibleCentre()),
                                   qe::ScaleTo::create(kZoomSeconds, shared->screenScale));
    if (!holdPan) {
        runZoomAction(back);
        return;
    }
    // Panning stays off until the sequence ends and calls enablePan, so a drag cannot compete with
    // the move back.
    panEnabled = false;
    runZoomAction(qe::Sequence::create(back, qe::CallFunc::create([this] { enablePan(); })));
}

void KXGameplay::runZoomAction(qe::Action* action) {
    action->setTag(kZoomActionTag);
    boardLayer->runAction(action);
}

// A zoom runs two actions under one tag, so stopping a single one is not enough. The computer's
// delayed move also runs on this layer but without the tag, and so it survives.
void KXGameplay::stopZoomActions() {
    while (boardLayer->getActionByTag(kZoomActionTag)) boardLayer->stopActionByTag(kZoomActionTag);
}
