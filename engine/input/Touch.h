/*
 * Holds the data that input dispatch passes around: touches that remember where they started and
 * last were, and events that wrap touches or a key. A Touch is updated in place through moveTo,
 * while an event's content is fixed at construction and just its stopped flag can change.
 */
#pragma once
// Touch points and input events.
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace qe {

class Touch : public Ref {
  public:
    Touch(int id, Vec2 location)
        : id_(id), location_(location), start_(location), previous_(location) {}
    int getID() const { return id_; }
    // World coordinates, design points, y up.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // The old location must be saved before it is overwritten, or getDelta would always be zero.
    // Moving from (10, 20) to (13, 24) gives a delta of (3, 4); a second move to the same point
    // gives (0, 0).
    void moveTo(Vec2 p) {
        previous_ = location_;
        location_ = p;
    }

  private:
    int id_;
    Vec2 location_, start_, previous_;
};

class Event {
  public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };
    explicit Event(Type t) : type_(t) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    // One-way: an event cannot be restarted once stopped.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

  private:
    Type type_;
    bool stopped_ = false;
};

class EventTouch : public Event {
  public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    EventTouch(EventCode c, std::vector<Touch*> touches)
        : Event(Type::TOUCH), code_(c), touches_(std::move(touches)) {}
    EventCode getEventCode() const { return code_; }
    const std::vector<Touch*>& getTouches() const { return touches_; }

  private:
    EventCode code_;
    // Plain pointers, not retained here, so the touches must outlive the event.
    std::vector<Touch*> touches_;
};

enum class KeyCode {
    KEY_NONE,
    KEY_BACK,
    // Same value as KEY_BACK, so the two cannot both be case labels in one switch.
    KEY_ESCAPE = KEY_BACK,
    KEY_MENU,
    KEY_ENTER,
    KEY_BACKSPACE
};

class EventKeyboard : public Event {
  public:
    EventKeyboard(KeyCode k, bool pressed) : Event(Type::KEYBOARD), key_(k), pressed_(pressed) {}
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

  private:
    KeyCode key_;
    bool pressed_;
};

}  // namespace qe
