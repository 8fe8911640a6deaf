// Zooming the table while a card is chosen, and the table reset after plays and turn changes.
#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"

namespace {

constexpr int kPreviewTag = 998;
constexpr double kZoomSeconds = 0.5;

qe::Vec2 visibleCentre() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    return {origin.x + visible.width / 2, origin.y + visible.height / 2};
}

}  // namespace

void KXGameplay::zoomIn() {
    if (isZoomed) return;
    isZoomed = true;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const std::string& type = shared->zoomType;
    if (type != "ZoomOne" && type != "ZoomTwo") return;
    const float scale = shared->screenScale;
    const float width = tableBackground->getContentSize().width;
    if (type == "ZoomTwo" && selectedCard) {
        boardLayer->removeChildByTag(kPreviewTag);
        if (qe::Sprite* preview = qe::Sprite::create(Card::pictureOf(selectedCard->suit, selectedCard->number))) {
            preview->setTag(kPreviewTag);
            preview->setPosition(tableBackground->getPositionX() - 0.5f * width -
                                     0.8f * 0.6f * scale * preview->getContentSize().width,
                                 visibleCentre().y);
            preview->setScale(0);
            boardLayer->addChild(preview, 4);
            preview->runAction(qe::Sequence::create(qe::ScaleTo::create(0.6, 0.8f * scale), qe::DelayTime::create(0.1),
                                                    qe::ScaleTo::create(0.2, 0.6f * scale)));
        }
    }
    boardLayer->runAction(qe::ScaleTo::create(kZoomSeconds, 1.2f * scale));
    boardLayer->runAction(qe::MoveBy::create(kZoomSeconds, {0, 0.08f * width}));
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
            preview->runAction(qe::Sequence::create(qe::ScaleTo::create(1, 0), qe::DelayTime::create(1),
                                                    qe::RemoveSelf::create()));
    }
    boardLayer->runAction(qe::ScaleTo::create(kZoomSeconds, shared->screenScale));
    boardLayer->runAction(qe::MoveBy::create(kZoomSeconds, {0, -0.08f * width}));
    if (inHand(playerHand, selectedCard)) {
        selectedCard->stopAllActions();
        selectedCard->setScale(kCardScale);
    }
}

void KXGameplay::resetTable(bool holdPan) {
    zoomOut();
    KXSharedData* shared = KXSharedData::getSharedInstance();
    if (shared->zoomType != "ZOOM_PINCH") return;
    auto* back = qe::Spawn::create(qe::MoveTo::create(kZoomSeconds, visibleCentre()),
                                   qe::ScaleTo::create(kZoomSeconds, shared->screenScale));
    if (!holdPan) {
        boardLayer->runAction(back);
        return;
    }
    panEnabled = false;
    boardLayer->runAction(qe::Sequence::create(back, qe::CallFunc::create([this] { enablePan(); })));
}
