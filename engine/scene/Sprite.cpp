/*
 * Shows a rectangle of a texture as a node. Every way of giving a sprite a picture ends in
 * setSpriteFrame(), which swaps the retained frame and resets the content size to the frame's
 * rectangle. draw() later turns that rectangle into texture coordinates. A frame retains its
 * texture and a sprite retains its frame, so a texture lives at least as long as a sprite shows
 * it.
 */
#include "engine/scene/Sprite.h"

#include "engine/render/DrawContext.h"

namespace qe {

SpriteFrame* SpriteFrame::create(const std::string& file, const Rect& rect) {
    Texture2D* tex = TextureCache::getInstance().addImage(file);
    if (!tex) return nullptr;
    SpriteFrame* f = createWithTexture(tex, rect);
    // The name is recorded only on this path; setSpriteFrame() copies it to the sprite when it is
    // not empty.
    f->file_ = file;
    return f;
}
SpriteFrame* SpriteFrame::createWithTexture(Texture2D* tex, const Rect& rect) {
    if (!tex) return nullptr;
    auto* f = new SpriteFrame();
    f->texture_ = tex;
    tex->retain();
    f->rect_ = rect;
    f->autorelease();
    return f;
}
SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

Sprite* Sprite::create(const std::string& file) {
    auto* s = new Sprite();
    if (!s->initWithFile(file)) {
        // The object has not been autoreleased yet, so a failed one is deleted directly.
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}
Sprite* Sprite::create() {
    return createAutoreleased<Sprite>();
}
Sprite* Sprite::createWithTexture(Texture2D* tex) {
    auto* s = new Sprite();
    if (!s->initWithTexture(tex)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* s = new Sprite();
    if (!s->initWithSpriteFrame(frame)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}
Sprite::~Sprite() {
    if (frame_) frame_->release();
}

bool Sprite::init() {
    anchorPoint_ = {0.5f, 0.5f};
    return true;
}
bool Sprite::initWithFile(const std::string& file) {
    Texture2D* tex = TextureCache::getInstance().addImage(file);
    if (!tex) return false;
    // The frame made from the bare texture carries no file name, so setSpriteFrame() leaves this
    // value in place.
    picture_ = file;
    return initWithTexture(tex);
}
bool Sprite::initWithTexture(Texture2D* tex) {
    if (!tex) return false;
    init();
    Size s = tex->getContentSize();
    setSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, s.width, s.height)));
    return true;
}
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    init();
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(const std::string& file) {
    Texture2D* tex = TextureCache::getInstance().addImage(file);
    if (!tex) return;
    picture_ = file;
    setTexture(tex);
}
void Sprite::setTexture(Texture2D* tex) {
    if (!tex) return;
    Size s = tex->getContentSize();
    setSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, s.width, s.height)));
}
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame || frame == frame_) return;
    // The factories return autoreleased frames, so the sprite needs its own reference or the frame
    // could be freed while still shown.
    frame->retain();
    if (frame_) frame_->release();
    frame_ = frame;
    if (!frame->getFileName().empty()) picture_ = frame->getFileName();
    setContentSize(frame->getRect().size);
}
void Sprite::setTextureRect(const Rect& rect) {
    if (!frame_) return;
    // Other sprites may share the current frame, so a new one is made instead of changing its
    // rectangle. The content size follows the new rectangle.
    setSpriteFrame(SpriteFrame::createWithTexture(frame_->getTexture(), rect));
}

void Sprite::draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {
    if (!frame_ || opacity == 0) return;
    Texture2D* tex = frame_->getTexture();
    Size ts = tex->getContentSize();
    // Guards the divisions below against an empty texture.
    if (ts.width <= 0 || ts.height <= 0) return;
    const Rect& r = frame_->getRect();
    // Scales the rectangle to fractions of the texture: for a 200x100 texture, a 100x40 rectangle
    // at (50, 20) becomes origin (0.25, 0.2) and size (0.5, 0.4).
    Rect uv(r.getMinX() / ts.width, r.getMinY() / ts.height, r.size.width / ts.width,
            r.size.height / ts.height);
    // The quad has the content size, not the frame size, so changing the content size after the
    // frame stretches the picture.
    drawQuad(ctx, tex, world, Rect(0, 0, contentSize_.width, contentSize_.height), uv,
             Color4B{color.r, color.g, color.b, opacity}, flipX_, flipY_);
}

}  // namespace qe
