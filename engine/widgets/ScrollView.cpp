/*
 * Moves a container node inside a fixed-size clipped view, and treats the container's position as
 * the scroll offset. Drags, wheel steps, inertia and timed slides all reach moveContainerTo, which
 * sets the position and then calls the virtual didScroll so that a subclass or delegate can react.
 * A touch is tracked from touchBegan to endTouch, which hands over to scrollStep, a scheduled
 * callback that runs until neither inertia nor a slide is active. Views on stage are also kept in
 * a shared list, filled by onEnter and emptied by onExit, from which wheel input picks its target.
 */
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/input/EventListener.h"
#include "engine/render/DrawContext.h"

namespace qe {
namespace {

// A touch must travel this far (points) before it drags the view instead of tapping it.
constexpr float kDragThreshold = 5;
// Share of the per-frame step left after 1/60 s: a 10 point step becomes 9.5 inside the bounds,
// but 6 past an end.
constexpr float kFrictionPerFrame = 0.95f;
constexpr float kOutsideFrictionPerFrame = 0.6f;
constexpr float kBounceSeconds = 0.2f;

// Holds plain pointers that own nothing, so a view has to take itself out before it dies.
std::vector<ScrollView*>& liveViews() {
    static std::vector<ScrollView*> views;
    return views;
}

// Counts the node itself, so a root has depth 1 and a null node 0.
int depthOf(const Node* n) {
    int d = 0;
    for (; n; n = n->getParent()) ++d;
    return d;
}

}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* v = new ScrollView();
    v->initWithViewSize(viewSize, container);
    v->autorelease();
    return v;
}

ScrollView::~ScrollView() {
    // Does nothing when onExit has already removed the view; otherwise it keeps scrollWheelAt from
    // reaching a dead pointer.
    auto& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    setViewSize(viewSize);
    setContainer(container ? container : Node::create());
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The handlers are virtual, so a subclass override receives the touch through these same
    // lambdas.
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { touchCancelled(t); };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                        this);
    return true;
}

void ScrollView::setViewSize(const Size& s) {
    viewSize_ = s;
    // The qualified call matters: this class's setContentSize resizes the container instead of the
    // node.
    Node::setContentSize(s);
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == container_) return;
    // Must run while container_ still names the old container, before the member is replaced.
    if (container_) Node::removeChild(container_, true);
    container_ = container;
    // With the anchor at the bottom-left corner and honoured, the container's position equals the
    // content offset, which the bounds arithmetic relies on.
    container_->setIgnoreAnchorPointForPosition(false);
    container_->setAnchorPoint({0, 0});
    container_->setPosition(0, 0);
    Node::addChild(container_);
}

void ScrollView::setContentSize(const Size& s) {
    if (!container_) {
        Node::setContentSize(s);
        return;
    }
    container_->setContentSize(s);
    // New bounds may exclude the current offset, so it is clamped again. didScroll runs even when
    // the offset stays the same.
    moveContainerTo(clampOffset(getContentOffset()));
}

const Size& ScrollView::getContentSize() const {
    return container_ ? container_->getContentSize() : contentSize_;
}

void ScrollView::setTouchEnabled(bool e) {
    touchEnabled_ = e;
    if (listener_) listener_->setEnabled(e);
    // Forgetting the touch makes its later move and end events fail the comparison with touch_, so
    // they are ignored.
    if (!e) {
        touch_ = nullptr;
        dragging_ = false;
    }
}

Vec2 ScrollView::getContentOffset() const {
    return container_ ? container_->getPosition() : Vec2{};
}

Vec2 ScrollView::minContainerOffset() const {
    const Size& c = getContentSize();
    float w = c.width * container_->getScaleX(), h = c.height * container_->getScaleY();
    // A 100 point view on 300 points of content gives -200. Content smaller than the view gives 0
    // rather than a positive offset. The container's scale counts towards its size.
    return {std::min(0.f, viewSize_.width - w), std::min(0.f, viewSize_.height - h)};
}

Rect ScrollView::scrollIndicatorRect() const {
    constexpr float kThickness = 4, kInset = 2, kShortest = 12;
    if (!indicator_ || !container_) return {};
    const Vec2 low = minContainerOffset(), at = getContentOffset();
    const bool vertical = direction_ == Direction::VERTICAL || direction_ == Direction::BOTH;
    const bool sideways = direction_ == Direction::HORIZONTAL;
    // Along one axis: the view's length, the content's, and the share scrolled from the start.
    auto thumb = [&](float view, float content, float done, float& start, float& length) {
        const float track = view - 2 * kInset;
        // A 100 point view on 400 points of content has a 96 point track and a 24 point thumb;
        // half scrolled, it starts at 2 + 0.5 * 72 = 38. The lower bound is capped at the track
        // because std::clamp needs its low bound not to exceed the high one.
        length = std::clamp(track * view / content, std::min(kShortest, track), track);
        start = kInset + std::clamp(done, 0.f, 1.f) * (track - length);
    };
    const Size c = getContentSize();
    // BOTH gets the vertical bar only. The test low.y < 0 also keeps the division by -low.y away
    // from zero.
    if (vertical && low.y < 0) {
        // The start (the content's top) is in view at the lowest offset.
        float y, h;
        thumb(viewSize_.height, c.height * container_->getScaleY(), (at.y - low.y) / -low.y, y, h);
        // thumb measures from the top while y grows upwards, hence the subtraction from the view's
        // height.
        return {viewSize_.width - kInset - kThickness, viewSize_.height - y - h, kThickness, h};
    }
    if (sideways && low.x < 0) {
        float x, w;
        thumb(viewSize_.width, c.width * container_->getScaleX(), at.x / low.x, x, w);
        return {x, kInset, w, kThickness};
    }
    return {};
}

Vec2 ScrollView::maxContainerOffset() const {
    return {0, 0};
}

Vec2 ScrollView::clampOffset(Vec2 o) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // Ordering the two limits keeps std::clamp valid even if an override returns a minimum above
    // its maximum.
    return {std::clamp(o.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x)),
            std::clamp(o.y, std::min(lo.y, hi.y), std::max(lo.y, hi.y))};
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    offset = clampOffset(offset);
    if (animated) {
        setContentOffsetInDuration(offset, 0.15f);
        return;
    }
    // Both flags go down before the move, or the next scrollStep would carry on from the old
    // motion and override this offset.
    animating_ = decelerating_ = false;
    moveContainerTo(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    decelerating_ = false;
    // Besides jumping at once, this keeps a zero duration out of the division in scrollStep. The
    // offset is not clamped here; setContentOffset and relocateContainer pass one that already is.
    if (seconds <= 0) {
        animating_ = false;
        moveContainerTo(offset);
        return;
    }
    animating_ = true;
    // Starting from the present offset lets a new slide replace a running one without a jump.
    animFrom_ = getContentOffset();
    animTo_ = offset;
    animTime_ = 0;
    animDuration_ = seconds;
    startScrollUpdates();
}

void ScrollView::moveContainerTo(Vec2 offset) {
    if (!container_) return;
    container_->setPosition(offset);
    didScroll();
}

void ScrollView::didScroll() {
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

Rect ScrollView::viewRectInWorld() const {
    return applyToRect(getNodeToWorldTransform(), Rect(0, 0, viewSize_.width, viewSize_.height));
}

// ---- touches --------------------------------------------------------------------------
bool ScrollView::touchBegan(Touch* t) {
    // One touch at a time: while touch_ is set, further touches are refused. The listener swallows
    // touches, so a claimed one does not go on to listeners after it.
    if (!touchEnabled_ || touch_ || !isVisibleOnScreen() ||
        !viewRectInWorld().containsPoint(t->getLocation()))
        return false;
    touch_ = t;
    dragging_ = touchMoved_ = false;
    // Touching moving content stops it where it is.
    decelerating_ = animating_ = false;
    scrollDistance_ = {};
    // Where the finger would put the content without the rubber band past the ends.
    Vec2 offset = getContentOffset(), c = clampOffset(offset);
    // Undoes the halving in touchMoved: content resting 20 points past an end gets a raw offset 40
    // points past, so the first drag step does not make it jump.
    dragRaw_ = c + (offset - c) * 2;
    return true;
}

void ScrollView::touchMoved(Touch* t) {
    if (t != touch_ || direction_ == Direction::NONE) return;
    Vec2 now = convertToNodeSpace(t->getLocation());
    Vec2 d = now - convertToNodeSpace(t->getPreviousLocation());
    // Until the threshold is met, the whole distance from the start is measured, along the
    // permitted axis only. After 3 points nothing moves; at 6 the drag begins and all 6 are
    // applied. A sideways swipe therefore never starts a drag in a vertical view.
    if (!touchMoved_) {
        Vec2 total = now - convertToNodeSpace(t->getStartLocation());
        if (direction_ == Direction::HORIZONTAL) total.y = 0;
        if (direction_ == Direction::VERTICAL) total.x = 0;
        if (total.length() < kDragThreshold) return;
        touchMoved_ = dragging_ = true;
        d = total;  // the content catches up with the finger
    }
    if (direction_ == Direction::HORIZONTAL) d.y = 0;
    if (direction_ == Direction::VERTICAL) d.x = 0;
    Vec2 offset = getContentOffset(), target;
    dragRaw_ += d;
    if (!bounceable_) {
        target = clampOffset(dragRaw_);
        // Dropping the excess makes the content respond at once when the finger turns back at an
        // end.
        dragRaw_ = target;
    } else {
        // Past an end the content follows the finger at half speed, up to a third of the view.
        Vec2 c = clampOffset(dragRaw_);
        Vec2 over = (dragRaw_ - c) * 0.5f;
        // In a 300 point view, a finger 40 points past the end shows the content 20 past it, and
        // from 200 points on it stays at 100. dragRaw_ itself keeps the full distance, so the
        // finger has to come back the same way.
        target = c + Vec2{std::clamp(over.x, -viewSize_.width / 3, viewSize_.width / 3),
                          std::clamp(over.y, -viewSize_.height / 3, viewSize_.height / 3)};
    }
    // Records the step actually applied, after the rubber band, so inertia continues at the speed
    // that was seen.
    scrollDistance_ = target - offset;
    moveContainerTo(target);
}

void ScrollView::touchEnded(Touch* t) {
    endTouch(t);
}

void ScrollView::touchCancelled(Touch* t) {
    endTouch(t);
}

void ScrollView::endTouch(Touch* t) {
    if (t != touch_) return;
    touch_ = nullptr;
    if (dragging_) {
        dragging_ = false;
        decelerating_ = true;
        startScrollUpdates();
    } else {
        // No drag took place, but the touch may have halted a spring back halfway, so it is
        // started again if the content is outside.
        relocateContainer(true);
    }
}

// ---- inertia and spring back -----------------------------------------------------------
void ScrollView::startScrollUpdates() {
    // Keeps a second callback from being scheduled while one is running; scrollStep clears the
    // flag when it unschedules itself.
    if (updating_) return;
    updating_ = true;
    schedule([this](float dt) { scrollStep(dt); }, "qe.scroll");
}

void ScrollView::scrollStep(float dt) {
    if (animating_) {
        animTime_ += dt;
        float t = std::min(1.f, animTime_ / animDuration_);
        // Eases out: halfway through the time, 1 - 0.5 * 0.5 = 0.75 of the way is covered. At t =
        // 1 the result is exactly animTo_.
        float e = 1 - (1 - t) * (1 - t);
        moveContainerTo(Vec2::lerp(animFrom_, animTo_, e));
        if (t >= 1) animating_ = false;
    } else if (decelerating_) {
        // Friction and distance scale with elapsed time in units of 1/60 s. A 1/30 s step counts
        // as 2 frames, leaving 0.95 squared, about 0.90, of the speed and moving twice that
        // distance.
        float frames = dt * 60;
        Vec2 offset = getContentOffset();
        bool outside = clampOffset(offset) != offset;
        scrollDistance_ = scrollDistance_ *
                          std::pow(outside ? kOutsideFrictionPerFrame : kFrictionPerFrame, frames);
        Vec2 target = offset + scrollDistance_ * frames;
        if (!bounceable_) target = clampOffset(target);
        moveContainerTo(target);
        Vec2 over = target - clampOffset(target);
        bool tooFar =
            std::fabs(over.x) > viewSize_.width / 3 || std::fabs(over.y) > viewSize_.height / 3;
        // Inertia ends when it is too slow to notice, a third of the view past an end, or, without
        // bounce, when the clamped content no longer moves.
        if (scrollDistance_.length() < 0.3f || tooFar || (!bounceable_ && target == offset)) {
            decelerating_ = false;
            relocateContainer(true);
        }
    }
    // Checked last because relocateContainer may just have begun a spring back, which still needs
    // this callback.
    if (!animating_ && !decelerating_) {
        updating_ = false;
        unschedule("qe.scroll");
    }
}

void ScrollView::relocateContainer(bool animated) {
    Vec2 offset = getContentOffset(), target = clampOffset(offset);
    // Inside the bounds this starts no slide and sends no didScroll.
    if (target == offset) return;
    if (animated)
        setContentOffsetInDuration(target, kBounceSeconds);
    else
        moveContainerTo(target);
}

bool ScrollView::scrollWheelAt(Vec2 p, Vec2 delta) {
    ScrollView* best = nullptr;
    int bestDepth = -1;
    for (ScrollView* v : liveViews()) {
        if (!v->touchEnabled_ || v->direction_ == Direction::NONE || !v->isVisibleOnScreen())
            continue;
        if (!v->viewRectInWorld().containsPoint(p)) continue;
        int d = depthOf(v);
        // The deepest view wins, so a list nested in another scroll view takes the wheel. At equal
        // depth the one that entered later wins.
        if (d >= bestDepth) {
            best = v;
            bestDepth = d;
        }
    }
    if (!best) return false;
    // A wheel with only vertical motion still scrolls a horizontal view: {0, 10} becomes {10, 0}.
    if (best->direction_ == Direction::HORIZONTAL) delta = {delta.x != 0 ? delta.x : delta.y, 0};
    if (best->direction_ == Direction::VERTICAL) delta.x = 0;
    // Clamped and immediate, so the wheel never pulls content past an end. The step counts as
    // taken even if the offset was already at its limit.
    best->setContentOffset(best->getContentOffset() + delta, false);
    return true;
}

// ---- children go into the container ------------------------------------------------------
void ScrollView::addChild(Node* child) {
    // The container itself must become a direct child of the view; other nodes are redirected into
    // it. The overloads below follow the same rule.
    if (container_ && child != container_)
        container_->addChild(child);
    else
        Node::addChild(child);
}
void ScrollView::addChild(Node* child, int z) {
    if (container_ && child != container_)
        container_->addChild(child, z);
    else
        Node::addChild(child, z);
}
void ScrollView::addChild(Node* child, int z, int tag) {
    if (container_ && child != container_)
        container_->addChild(child, z, tag);
    else
        Node::addChild(child, z, tag);
}
void ScrollView::addChild(Node* child, int z, const std::string& name) {
    if (container_ && child != container_)
        container_->addChild(child, z, name);
    else
        Node::addChild(child, z, name);
}
void ScrollView::removeChild(Node* child, bool cleanup) {
    // Goes by the actual parent, so the container and other direct children can still be removed
    // from the view.
    if (container_ && child && child->getParent() == container_)
        container_->removeChild(child, cleanup);
    else
        Node::removeChild(child, cleanup);
}
void ScrollView::removeAllChildren() {
    // Empties the container but leaves it attached, so the view remains usable.
    if (container_) container_->removeAllChildren();
}

void ScrollView::onEnter() {
    Node::onEnter();
    liveViews().push_back(this);
}

void ScrollView::onExit() {
    auto& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    // A touch still held when the view leaves the stage must not block touchBegan after it
    // returns.
    touch_ = nullptr;
    dragging_ = false;
    Node::onExit();
}

void ScrollView::visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
                       Color3B parentColor) {
    if (!visible_) return;
    if (!clipping_) {
        // Without clipping the indicator is not drawn either.
        Node::visit(ctx, parentWorld, parentOpacity, parentColor);
        return;
    }
    Affine world = parentWorld * getNodeToParentTransform();
    // The indicator above the content, inside the same clip.
    auto drawIndicator = [&] {
        const Rect bar = scrollIndicatorRect();
        if (bar.size.width <= 0) return;
        const auto alpha = static_cast<uint8_t>(210 * parentOpacity / 255);
        drawQuad(ctx, nullptr, world, bar, Rect(0, 0, 1, 1), Color4B{205, 150, 55, alpha});
    };
    // A scissor is an upright rectangle and fits only when the transform has no rotation or skew;
    // otherwise the view's four transformed corners form a clip polygon.
    bool axisAligned = std::fabs(world.b) < 1e-6f && std::fabs(world.c) < 1e-6f;
    if (axisAligned) {
        ctx.pushScissor(applyToRect(world, Rect(0, 0, viewSize_.width, viewSize_.height)));
        // Takes parentWorld, not world, because Node::visit applies this node's own transform
        // itself.
        Node::visit(ctx, parentWorld, parentOpacity, parentColor);
        drawIndicator();
        ctx.popScissor();
    } else {
        std::vector<Vec2> quad{world.apply({0, 0}), world.apply({viewSize_.width, 0}),
                               world.apply({viewSize_.width, viewSize_.height}),
                               world.apply({0, viewSize_.height})};
        ctx.pushClipPolygon(quad, false);
        Node::visit(ctx, parentWorld, parentOpacity, parentColor);
        drawIndicator();
        ctx.popClip();
    }
}

}  // namespace qe
