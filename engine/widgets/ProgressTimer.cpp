/*
 * Draws a cut-out of a sprite whose extent follows a percentage. The setters clamp their input,
 * visibleFraction turns percentage, midpoint and change rate into a rectangle in 0..1, and draw
 * maps that rectangle to both node space and the texture, so the picture is cropped and not
 * squeezed. The sprite is held by reference count and serves as a source of frame, colour and
 * flips.
 */
#include "engine/widgets/ProgressTimer.h"

#include <algorithm>

#include "engine/render/DrawContext.h"

namespace qe {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    if (!sprite) return nullptr;
    auto* p = new ProgressTimer();
    p->setAnchorPoint({0.5f, 0.5f});
    p->setSprite(sprite);
    p->autorelease();
    return p;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    // Setting the same sprite again returns early and leaves the content size as it is.
    if (sprite == sprite_) return;
    if (sprite) sprite->retain();
    if (sprite_) sprite_->release();
    sprite_ = sprite;
    setContentSize(sprite_ ? sprite_->getContentSize() : Size());
}

const std::string& ProgressTimer::getPictureName() const {
    return sprite_ ? sprite_->getPictureName() : Node::getPictureName();
}

void ProgressTimer::setPercentage(float p) {
    percentage_ = std::clamp(p, 0.f, 100.f);
}

void ProgressTimer::setMidpoint(const Vec2& m) {
    midpoint_ = {std::clamp(m.x, 0.f, 1.f), std::clamp(m.y, 0.f, 1.f)};
}

void ProgressTimer::setBarChangeRate(const Vec2& r) {
    rate_ = {std::clamp(r.x, 0.f, 1.f), std::clamp(r.y, 0.f, 1.f)};
}

Rect ProgressTimer::visibleFraction() const {
    float t = percentage_ / 100;
    // On each axis the shown length goes from (1 - rate) at 0 % to all of it at 100 %.
    float fx = 1 - rate_.x * (1 - t), fy = 1 - rate_.y * (1 - t);
    float mx = reverse_ ? 1 - midpoint_.x : midpoint_.x;
    float my = reverse_ ? 1 - midpoint_.y : midpoint_.y;
    // With midpoint (0, 0.5), rate (1, 0) and 25 %, fx is 0.25 and fy is 1, giving the left
    // quarter at full height. Reversed, mx becomes 1 and the rectangle starts at 0.75.
    return {mx - mx * fx, my - my * fy, fx, fy};
}

void ProgressTimer::draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {
    if (!sprite_ || !sprite_->getSpriteFrame() || opacity == 0) return;
    Rect f = visibleFraction();
    // At 0 % an axis with rate 1 has no length, so nothing is drawn.
    if (f.size.width <= 0 || f.size.height <= 0) return;
    Texture2D* tex = sprite_->getTexture();
    Size ts = tex->getContentSize();
    if (ts.width <= 0 || ts.height <= 0) return;
    const Rect& frame = sprite_->getSpriteFrame()->getRect();  // top-left origin in the texture
    Size cs = contentSize_;
    Rect local(f.getMinX() * cs.width, f.getMinY() * cs.height, f.size.width * cs.width,
               f.size.height * cs.height);
    // The texture span under the shown part (mirrored for flipped sprites, which drawQuad
    // then flips back); texture rows run downwards from the frame's top.
    bool fx = sprite_->isFlippedX(), fy = sprite_->isFlippedY();
    // For a flipped sprite the span 0 to 0.25 becomes 0.75 to 1.
    float xa = fx ? 1 - f.getMaxX() : f.getMinX(), xb = fx ? 1 - f.getMinX() : f.getMaxX();
    float ya = fy ? 1 - f.getMaxY() : f.getMinY(), yb = fy ? 1 - f.getMinY() : f.getMaxY();
    float u0 = (frame.getMinX() + xa * frame.size.width) / ts.width;
    float u1 = (frame.getMinX() + xb * frame.size.width) / ts.width;
    // The upper edge yb gives the smaller v: showing the lower half (0 to 0.5) samples from the
    // middle of the frame down to its bottom.
    float v0 = (frame.getMinY() + (1 - yb) * frame.size.height) / ts.height;
    float v1 = (frame.getMinY() + (1 - ya) * frame.size.height) / ts.height;
    Color3B sc = sprite_->getColor();
    // The sprite's own colour and opacity multiply those passed in, so tinting or fading either
    // one shows.
    Color4B c{static_cast<uint8_t>(color.r * sc.r / 255),
              static_cast<uint8_t>(color.g * sc.g / 255),
              static_cast<uint8_t>(color.b * sc.b / 255),
              static_cast<uint8_t>(opacity * sprite_->getOpacity() / 255)};
    drawQuad(ctx, tex, world, local, Rect(u0, v0, u1 - u0, v1 - v0), c, fx, fy);
}

}  // namespace qe
