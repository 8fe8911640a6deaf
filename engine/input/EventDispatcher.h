/*
 * Declares the dispatcher, which keeps one flat list of raw listener pointers for both touches and
 * keys. Registration details such as node, priority and order sit on the listeners themselves, so
 * the dispatcher adds just the list, a cached draw order of nodes and a few flags.
 */
#pragma once
// Touch and key dispatch through the listeners' priorities, with swallowing.
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/input/EventListener.h"

namespace qe {

class Node;

class EventDispatcher {
  public:
    void addEventListenerWithSceneGraphPriority(EventListener* l, Node* node);
    // Fixed priority must not be 0.
    void addEventListenerWithFixedPriority(EventListener* l, int priority);
    void removeEventListener(EventListener* l);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive);
    void resumeEventListenersForTarget(Node* node, bool recursive);
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Sets a flag and does no sorting, so many scene changes in a row cost next to nothing here.
    void markSceneGraphDirty() { graphDirty_ = true; }

    void dispatchTouchEvent(EventTouch& event);
    void dispatchKeyEvent(EventKeyboard& event);
    size_t listenerCount() const;

  private:
    std::vector<EventListener*> ordered(EventListener::Kind kind);
    void computeDrawOrder();
    void purge();

    std::vector<EventListener*> listeners_;
    std::vector<std::pair<const Node*, size_t>> drawOrder_;
    std::unordered_map<const Node*, size_t> drawIndex_;  // drawOrder_ by node, made with it
    // Starts true because drawOrder_ is still empty and describes no scene yet.
    bool graphDirty_ = true;
    bool enabled_ = true;
    int dispatching_ = 0;
    uint64_t nextOrder_ = 0;
};

}  // namespace qe
