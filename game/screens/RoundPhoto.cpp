/*
 * Builds a player's photo behind a round window and later swaps or finds that photo. The nodes
 * form a chain from frame to clipping node to photo, and the lower two are found by their tags, so
 * a caller need keep only the frame.
 */
#include "game/screens/RoundPhoto.h"

#include <cmath>
#include <vector>

#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"
#include "game/screens/KXResouceHelper.h"

namespace roundphoto {

qe::Sprite* framed(qe::Texture2D* texture, float frameScale) {
    qe::Sprite* frame = KXResouceHelper::getSharedInstance()->nodeSprite(kFramePicture, frameScale,
                                                                         frameScale, 0, 0);
    if (!frame) frame = qe::Sprite::create();
    frame->setAnchorPoint({0, 0});
    const qe::Size fs = frame->getContentSize();

    // A round window: 360 points, one per degree.
    auto* stencil = qe::DrawNode::create();
    std::vector<qe::Vec2> circle;
    circle.reserve(360);
    for (int degree = 0; degree < 360; ++degree) {
        // At 90 degrees the point lies 0.3 of the frame's height above its centre; a frame that is
        // not square gives an ellipse.
        const double a = degree * M_PI / 180;
        circle.push_back({fs.width / 2 + 0.3f * fs.width * static_cast<float>(std::cos(a)),
                          fs.height / 2 + 0.3f * fs.height * static_cast<float>(std::sin(a))});
    }
    stencil->drawPolygon(circle, qe::Color4F{1, 1, 1, 1}, 0, qe::Color4F{1, 1, 1, 1});
    qe::ClippingNode* clip = qe::ClippingNode::create(stencil);
    clip->setAlphaThreshold(1);
    frame->addChild(clip, 1, kClipTag);
    // Comes after the clipping node is added, because show looks it up by tag.
    show(frame, texture);
    return frame;
}

void show(qe::Sprite* frame, qe::Texture2D* texture) {
    qe::Node* clip = frame ? frame->getChildByTag(kClipTag) : nullptr;
    if (!clip) return;
    qe::Sprite* photo =
        texture ? qe::Sprite::createWithTexture(texture) : qe::Sprite::create(kNoPhoto);
    // Leaves the photo already on show in place.
    if (!photo) return;
    const qe::Size fs = frame->getContentSize();
    // The negative anchor moves the photo up and right of the origin: in a square frame 100 wide,
    // a square photo is 60 wide and spans 19.8 to 79.8, over the window's 20 to 80.
    photo->setAnchorPoint({-0.33f, -0.33f});
    const float own = photo->getContentSize().width;
    if (own > 0) photo->setScale(0.6f * fs.width / own);
    clip->removeChildByTag(kPhotoTag);
    clip->addChild(photo, 0, kPhotoTag);
}

qe::Sprite* photoOf(const qe::Node* frame) {
    const qe::Node* clip = frame ? frame->getChildByTag(kClipTag) : nullptr;
    return clip ? dynamic_cast<qe::Sprite*>(clip->getChildByTag(kPhotoTag)) : nullptr;
}

}  // namespace roundphoto
