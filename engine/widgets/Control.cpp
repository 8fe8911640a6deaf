/*
 * Connects a touch listener to the virtual touch methods of derived controls and passes events on
 * to registered handlers. The constructor registers nothing, so a derived class has to call
 * initControl before it can receive touches. A new touch reaches touchBegan only while the control
 * is enabled and visible on screen.
 */
#include "engine/widgets/Control.h"

#include "engine/director/Director.h"
#include "engine/input/EventListener.h"

namespace qe {

Control::Control() = default;

bool Control::initControl() {
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        return enabled_ && isVisibleOnScreen() && touchBegan(t);
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { touchCancelled(t); };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                        this);
    return true;
}

void Control::addTargetWithActionForControlEvents(Handler handler, EventType events) {
    if (handler) handlers_.emplace_back(static_cast<unsigned>(events), std::move(handler));
}

void Control::sendActionsForControlEvents(EventType events) {
    retain();  // a handler may remove the control
    // Takes the event bits from lowest to highest: for TOUCH_DOWN | VALUE_CHANGED, a handler
    // registered for both runs twice, first with TOUCH_DOWN.
    for (unsigned bit = 1; bit && bit <= static_cast<unsigned>(EventType::VALUE_CHANGED);
         bit <<= 1) {
        if (!(static_cast<unsigned>(events) & bit)) continue;
        // Running from a copy lets a handler add or clear handlers without invalidating the loop;
        // the change counts from the next event bit.
        auto handlers = handlers_;
        for (auto& [mask, h] : handlers)
            if (mask & bit) h(this, static_cast<EventType>(bit));
    }
    release();
}

void Control::setEnabled(bool e) {
    enabled_ = e;
}

bool Control::isTouchInside(Touch* t) const {
    Vec2 p = convertToNodeSpace(t->getLocation());
    return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(p);
}

}  // namespace qe
