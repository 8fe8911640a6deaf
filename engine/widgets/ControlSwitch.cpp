/*
 * Everything on screen follows thumbX_: layout derives the places of pictures, labels and thumb
 * from it, while dragging and slideTo write it and then call layout. on_ holds the chosen state
 * and changes at once in setOn, even while the thumb is still sliding there. Pictures and labels
 * sit in a clipping node whose stencil is traced from the mask during init; the thumb is a direct
 * child, so it is not clipped.
 */
#include "engine/widgets/ControlSwitch.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"
#include "engine/render/DrawContext.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"

namespace qe {
namespace {

constexpr float kSlideSeconds = 0.15f;
constexpr float kDragThreshold = 2;

// Hull of the mask's opaque pixels in a node of `size` (y up): the switch's outline.
std::vector<Vec2> maskOutline(Sprite* mask, const Size& size) {
    Texture2D* tex = mask->getTexture();
    const auto& px = tex ? tex->getPixels() : std::vector<uint8_t>{};
    int w = tex ? tex->getPixelsWide() : 0, h = tex ? tex->getPixelsHigh() : 0;
    std::vector<Vec2> pts;
    if (!px.empty()) {
        // The outermost opaque pixels of a row are enough, because a hull ignores what lies
        // between them. Notches in the mask are therefore covered as if they were filled.
        for (int y = 0; y < h; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x)
                if (px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] >= 128) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first < 0) continue;
            // Both edges of the pixel row go in, so the hull covers whole pixels: opaque columns 2
            // to 5 in row 0 give x 2 and 6 at y 0 and 1.
            for (int dy : {0, 1}) {
                pts.push_back({float(first), float(y + dy)});
                pts.push_back({float(last + 1), float(y + dy)});
            }
        }
    }
    // Reached with too few points when there are no pixels or none is opaque enough; the whole
    // rectangle then serves as the outline.
    if (pts.size() < 3)
        return {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    auto hull = convexHull(std::move(pts));
    // Scales pixels to node units and flips y: with 20 pixel rows on a node 10 high, y 5 becomes
    // 7.5.
    for (Vec2& p : hull) p = {p.x / w * size.width, size.height - p.y / h * size.height};
    return hull;
}

}  // namespace

ControlSwitch* ControlSwitch::create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb,
                                     Label* onLabel, Label* offLabel) {
    if (!mask || !on || !off || !thumb) return nullptr;
    auto* s = new ControlSwitch();
    s->init(mask, on, off, thumb, onLabel, offLabel);
    s->autorelease();
    return s;
}

bool ControlSwitch::init(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Label* onLabel,
                         Label* offLabel) {
    initControl();
    setAnchorPoint({0.5f, 0.5f});
    Size size = mask->getContentSize();
    Node::setContentSize(size);
    auto* stencil = DrawNode::create();
    stencil->drawPolygon(maskOutline(mask, size), Color4F{1, 1, 1, 1}, 0, Color4F{});
    clip_ = ClippingNode::create(stencil);
    addChild(clip_, 0);
    onSprite_ = on;
    offSprite_ = off;
    thumb_ = thumb;
    onLabel_ = onLabel;
    offLabel_ = offLabel;
    for (Node* n : {static_cast<Node*>(on), static_cast<Node*>(off)}) {
        n->setAnchorPoint({0.5f, 0.5f});
        clip_->addChild(n, 0);
    }
    for (Label* l : {onLabel, offLabel})
        if (l) {
            l->setAnchorPoint({0.5f, 0.5f});
            clip_->addChild(l, 1);
        }
    thumb_->setAnchorPoint({0.5f, 0.5f});
    addChild(thumb_, 2);
    // The resting places depend on the content size and the thumb, so both must be set by now.
    thumbX_ = offX();
    layout();
    return true;
}

float ControlSwitch::offX() const {
    // Half a thumb from the edge makes the thumb rest flush with it. A thumb wider than the switch
    // counts as the switch's width, which leaves no travel.
    return std::min(thumb_->getContentSize().width, contentSize_.width) / 2;
}
float ControlSwitch::onX() const {
    return contentSize_.width - offX();
}

float ControlSwitch::thumbPosition() const {
    float span = onX() - offX();
    // Without travel the thumb's place says nothing about the state, so on_ decides.
    return span > 0 ? (thumbX_ - offX()) / span : (on_ ? 1.f : 0.f);
}

void ControlSwitch::layout() {
    float w = contentSize_.width, h = contentSize_.height, tw = 2 * offX();
    // With a width of 100 and a thumb of 40, travel is 60. Off (s = 0) centres the off picture at
    // 50 and the on picture at -10; on (s = 1) gives 110 and 50. Each label is centred in the room
    // its resting thumb leaves: 70 for off, 30 for on.
    float s = thumbPosition(), travel = w - tw;
    onSprite_->setPosition(w / 2 + (s - 1) * travel, h / 2);
    offSprite_->setPosition(w / 2 + s * travel, h / 2);
    if (onLabel_) onLabel_->setPosition(travel / 2 + (s - 1) * travel, h / 2);
    if (offLabel_) offLabel_->setPosition(tw + travel / 2 + s * travel, h / 2);
    thumb_->setPosition(thumbX_, h / 2);
}

void ControlSwitch::slideTo(float x, bool animated) {
    // A slide still in progress would go on writing thumbX_ toward its old target, so it stops
    // first.
    unschedule("qe.switch");
    if (!animated || std::fabs(x - thumbX_) < 0.01f) {
        thumbX_ = x;
        layout();
        return;
    }
    animFrom_ = thumbX_;
    animTo_ = x;
    animTime_ = 0;
    schedule(
        [this](float dt) {
            animTime_ += dt;
            // The cap keeps a long frame from carrying the thumb past its target, and reaching 1
            // ends the schedule.
            float t = std::min(1.f, animTime_ / kSlideSeconds);
            thumbX_ = animFrom_ + (animTo_ - animFrom_) * t;
            layout();
            if (t >= 1) unschedule("qe.switch");
        },
        "qe.switch");
}

void ControlSwitch::setOn(bool on, bool animated) {
    on_ = on;
    slideTo(on ? onX() : offX(), animated);
}

bool ControlSwitch::touchBegan(Touch* t) {
    if (!isTouchInside(t)) return false;
    moved_ = false;
    highlighted_ = true;
    touchStartX_ = convertToNodeSpace(t->getLocation()).x;
    thumbStartX_ = thumbX_;
    // Catches the thumb in mid-slide; on_ already holds that slide's target, so a tap now flips
    // back from it.
    unschedule("qe.switch");
    return true;
}

void ControlSwitch::touchMoved(Touch* t) {
    float x = convertToNodeSpace(t->getLocation()).x;
    // Movement of less than 2 units stays a tap. Once moved_ is set it holds for the rest of the
    // touch, so dragging back to the start still counts as a drag.
    if (!moved_ && std::fabs(x - touchStartX_) < kDragThreshold) return;
    moved_ = true;
    thumbX_ = std::clamp(thumbStartX_ + (x - touchStartX_), offX(), onX());
    layout();
}

void ControlSwitch::touchEnded(Touch* t) {
    highlighted_ = false;
    bool was = on_;
    bool now = moved_ ? thumbX_ > contentSize_.width / 2 : !on_;
    // The state is stored before the event goes out, so handlers read the new value from isOn. A
    // drag released exactly in the middle counts as off.
    setOn(now, true);
    if (now != was) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::touchCancelled(Touch* t) {
    highlighted_ = false;
    // Dragging does not touch on_, so sliding to its side undoes the drag, and no event is sent.
    setOn(on_, true);
}

}  // namespace qe
