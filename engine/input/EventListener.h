/*
 * Defines the listeners as bundles of callbacks on a shared base that carries their registration
 * state. Each subclass passes its own Kind to the base constructor, so code holding an
 * EventListener pointer can tell which callbacks exist before it casts down. The callbacks are
 * public std::function members that the owner fills in.
 */
#pragma once
// Listeners for touches and keys. A listener belongs either to a node (scene-graph priority:
// front-most first) or has a fixed priority (lower first; negative ones before the scene
// graph, positive ones after).
#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/input/Touch.h"

namespace qe {

class Node;

class EventListener : public Ref {
  public:
    enum class Kind { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD };
    explicit EventListener(Kind k) : kind_(k) {}
    Kind getKind() const { return kind_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

    // Managed by the dispatcher.
    Node* node = nullptr;
    // Zero is the default and is refused as a fixed priority, so a nonzero value marks a fixed
    // listener.
    int fixedPriority = 0;
    // Separate from enabled_: the two flags are set independently, and changing one leaves the
    // other as it was.
    bool paused = false;
    bool registered = false;
    uint64_t order = 0;

  private:
    Kind kind_;
    bool enabled_ = true;
};

class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() : EventListener(Kind::TOUCH_ONE_BY_ONE) {}
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

    // The one touch callback that returns a value. An unset std::function throws when called, so
    // test each of these before use.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    std::vector<Touch*> claimed;

  private:
    bool swallow_ = false;
};

class EventListenerTouchAllAtOnce : public EventListener {
  public:
    static EventListenerTouchAllAtOnce* create();
    EventListenerTouchAllAtOnce() : EventListener(Kind::TOUCH_ALL_AT_ONCE) {}
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
  public:
    static EventListenerKeyboard* create();
    EventListenerKeyboard() : EventListener(Kind::KEYBOARD) {}
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

}  // namespace qe
