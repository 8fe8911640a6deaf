#pragma once
// A view of fixed size onto a larger container that the player drags (a finger, the mouse, or a
// wheel step), with inertia and a spring back when pulled past the ends. Children added to the
// scroll view go into the container; the view clips them to its rectangle.
//
// The content offset is the container's position in the view: (0, 0) puts the container's
// bottom-left corner on the view's, and an offset between minContainerOffset() and (0, 0)
// keeps the view covered.
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {

class EventListenerTouchOneByOne;
class Touch;
class ScrollView;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) {}
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

class ScrollView : public Node {
  public:
    enum class Direction { NONE, HORIZONTAL, VERTICAL, BOTH };

    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ~ScrollView() override;
    bool initWithViewSize(const Size& viewSize, Node* container);

    // The view's own size (also its content size as a node: bounding box, anchor, hit tests).
    const Size& getViewSize() const { return viewSize_; }
    void setViewSize(const Size& s);
    Node* getContainer() const { return container_; }
    void setContainer(Node* container);
    // The scrolled content's size: setContentSize and getContentSize on a scroll view are the
    // container's (Node's own content size stays the view size).
    void setContentSize(const Size& s) override;
    const Size& getContentSize() const;

    Direction getDirection() const { return direction_; }
    virtual void setDirection(Direction d) { direction_ = d; }
    bool isBounceable() const { return bounceable_; }
    void setBounceable(bool b) { bounceable_ = b; }
    bool isClippingToBounds() const { return clipping_; }
    void setClippingToBounds(bool c) { clipping_ = c; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool e);
    ScrollViewDelegate* getDelegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }

    Vec2 getContentOffset() const;
    // The thumb of the scroll indicator in view coordinates: a thin bar along the right edge
    // (or, scrolling sideways, the bottom) as long as the share of the content in view and
    // placed at the share scrolled. Empty when the content fits or the indicator is off.
    Rect scrollIndicatorRect() const;
    void setScrollIndicatorVisible(bool v) { indicator_ = v; }
    // Animated: slides there in 0.15 s.
    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, float seconds);
    virtual Vec2 minContainerOffset() const;
    virtual Vec2 maxContainerOffset() const;
    bool isDragging() const { return dragging_; }
    bool isTouchMoved() const { return touchMoved_; }
    // True while inertia or a spring back is moving the container.
    bool isScrolling() const { return decelerating_ || animating_; }
    // The view's rectangle in world space.
    Rect viewRectInWorld() const;

    // A wheel step at a world point, in points (positive y scrolls the content up): the
    // front-most visible scroll view under the point takes it. False when none does.
    static bool scrollWheelAt(Vec2 worldPoint, Vec2 delta);

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;

    void onEnter() override;
    void onExit() override;
    void visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
               Color3B parentColor) override;

  protected:
    virtual bool touchBegan(Touch* t);
    virtual void touchMoved(Touch* t);
    virtual void touchEnded(Touch* t);
    virtual void touchCancelled(Touch* t);
    // The container moved (by a drag, inertia, an animation or setContentOffset).
    virtual void didScroll();
    void endTouch(Touch* t);
    Vec2 clampOffset(Vec2 o) const;
    void moveContainerTo(Vec2 offset);
    void startScrollUpdates();
    void scrollStep(float dt);
    void relocateContainer(bool animated);

    Node* container_ = nullptr;
    Size viewSize_;
    Direction direction_ = Direction::BOTH;
    bool bounceable_ = true;
    bool clipping_ = true;
    bool touchEnabled_ = true;
    bool indicator_ = true;
    ScrollViewDelegate* delegate_ = nullptr;
    EventListenerTouchOneByOne* listener_ = nullptr;
    Touch* touch_ = nullptr;  // the touch dragging the view
    bool dragging_ = false, touchMoved_ = false;
    bool decelerating_ = false, animating_ = false, updating_ = false;
    Vec2 scrollDistance_;  // last drag step, carried on as inertia
    Vec2 dragRaw_;
    Vec2 animFrom_, animTo_;
    float animTime_ = 0, animDuration_ = 0;
};

}  // namespace qe
