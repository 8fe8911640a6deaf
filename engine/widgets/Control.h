#pragma once
// Base of the touch controls (switch, slider): handlers registered for control events, an
// enabled flag, and a one-touch listener that claims touches on the control.
#include <functional>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {

class EventListenerTouchOneByOne;
class Touch;

class Control : public Node {
  public:
    enum class EventType : unsigned {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    // The control that sent the event, and the event.
    using Handler = std::function<void(Ref* sender, EventType event)>;

    // `events` may combine several types with |.
    void addTargetWithActionForControlEvents(Handler handler, EventType events);
    void removeAllHandlers() { handlers_.clear(); }
    // Calls the handlers registered for any of `events`, once per event type.
    void sendActionsForControlEvents(EventType events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isHighlighted() const { return highlighted_; }
    // The touch lies on the control's bounding box.
    bool isTouchInside(Touch* t) const;

  protected:
    Control();
    bool initControl();
    virtual bool touchBegan(Touch* t) = 0;
    virtual void touchMoved(Touch* t) {}
    virtual void touchEnded(Touch* t) {}
    virtual void touchCancelled(Touch* t) { touchEnded(t); }

    EventListenerTouchOneByOne* listener_ = nullptr;
    bool enabled_ = true;
    bool highlighted_ = false;

  private:
    std::vector<std::pair<unsigned, Handler>> handlers_;
};

constexpr Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return static_cast<Control::EventType>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace qe
