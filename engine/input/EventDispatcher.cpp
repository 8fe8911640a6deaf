/*
 * Hands touches and keys to registered listeners in priority order. Adding a listener retains it;
 * removing one clears its registered flag, and the reference is dropped at once or, during a
 * dispatch, when the outermost dispatch ends. Each dispatch works on a sorted snapshot from
 * ordered(), which ranks scene listeners by a cached draw order so that nodes in front are asked
 * first. Touches go to one-by-one listeners, which may claim and swallow them, and whatever is
 * left goes to all-at-once listeners.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

namespace qe {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}
EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* l = new EventListenerTouchAllAtOnce();
    l->autorelease();
    return l;
}
EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* l, Node* node) {
    // A listener can be registered only once at a time, which keeps its retain and release paired.
    if (!l || !node || l->registered) return;
    l->retain();
    l->node = node;
    l->fixedPriority = 0;
    l->registered = true;
    // A listener on a node that is not running yet gets no events until
    // resumeEventListenersForTarget is called for that node.
    l->paused = !node->isRunning();
    l->order = ++nextOrder_;
    listeners_.push_back(l);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* l, int priority) {
    if (!l || l->registered) return;
    l->retain();
    l->node = nullptr;
    // Priority 0 becomes -1, so such a listener runs in the group ahead of the scene graph.
    l->fixedPriority = priority == 0 ? -1 : priority;
    l->registered = true;
    l->paused = false;
    l->order = ++nextOrder_;
    listeners_.push_back(l);
}

void EventDispatcher::removeEventListener(EventListener* l) {
    if (!l) return;
    for (auto*& x : listeners_) {
        if (x == l && x->registered) {
            x->registered = false;
            // During a dispatch the entry stays in the list, and the cleared flag alone makes the
            // loops skip it until purge drops it.
            if (!dispatching_) {
                listeners_.erase(std::find(listeners_.begin(), listeners_.end(), l));
                l->release();
            }
            return;
        }
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    for (auto* l : listeners_)
        if (l->node == node) l->registered = false;
    if (!dispatching_) purge();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto* l : listeners_) l->registered = false;
    if (!dispatching_) purge();
}

void EventDispatcher::purge() {
    // Rebuilds the list from the registered listeners, in their old order, and gives up the
    // dispatcher's reference to the others.
    std::vector<EventListener*> keep;
    for (auto* l : listeners_) {
        if (l->registered)
            keep.push_back(l);
        else
            l->release();
    }
    listeners_.swap(keep);
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool) {
    // Only listeners tied to this very node change; those of its children keep their own state.
    for (auto* l : listeners_)
        if (l->node == node) l->paused = true;
}
void EventDispatcher::resumeEventListenersForTarget(Node* node, bool) {
    for (auto* l : listeners_)
        if (l->node == node) l->paused = false;
}

size_t EventDispatcher::listenerCount() const {
    return static_cast<size_t>(
        std::count_if(listeners_.begin(), listeners_.end(), [](auto* l) { return l->registered; }));
}

void EventDispatcher::computeDrawOrder() {
    drawOrder_.clear();
    drawIndex_.clear();
    Scene* scene = Director::getInstance().getRunningScene();
    // Returning here leaves graphDirty_ as it was, so a pending rebuild is tried again at the next
    // dispatch.
    if (!scene) return;
    size_t index = 0;
    // Iterative in-order walk matching the renderer: negative z children, node, the rest.
    struct Frame {
        Node* node;
        size_t next;
        bool selfDone;
    };
    std::vector<Frame> stack{{scene, 0, false}};
    // The walk needs children in z order, so each node's children are sorted before its frame is
    // visited.
    scene->sortAllChildren();
    while (!stack.empty()) {
        Frame& f = stack.back();
        auto& kids = f.node->getChildren();
        // The node takes its place just before its first child with z of 0 or more, or after the
        // last child if there is none. Childless children with z -1, 0 and 2 give the order: child
        // -1, node, child 0, child 2, with indexes 0 to 3.
        if (!f.selfDone && (f.next >= kids.size() || kids[f.next]->getLocalZOrder() >= 0)) {
            drawOrder_.push_back({f.node, index++});
            f.selfDone = true;
        }
        if (f.next < kids.size()) {
            Node* c = kids[f.next++];
            c->sortAllChildren();
            // The push may reallocate the stack and leave `f` dangling, so the loop restarts
            // without touching it again.
            stack.push_back({c, 0, false});
            continue;
        }
        stack.pop_back();
    }
    drawIndex_.reserve(drawOrder_.size());
    for (auto& [n, i] : drawOrder_) drawIndex_[n] = i;
    graphDirty_ = false;
}

std::vector<EventListener*> EventDispatcher::ordered(EventListener::Kind kind) {
    if (graphDirty_) computeDrawOrder();
    const auto& pos = drawIndex_;
    std::vector<EventListener*> neg, graph, posl;
    for (auto* l : listeners_) {
        if (l->getKind() != kind || !l->registered) continue;
        if (l->node) {
            // A node outside the running scene's tree has no index, so its listeners are left out.
            if (pos.count(l->node)) graph.push_back(l);
        } else if (l->fixedPriority < 0) {
            neg.push_back(l);
        } else {
            posl.push_back(l);
        }
    }
    auto byFixed = [](EventListener* a, EventListener* b) {
        // Lower priority values go first, and equal ones in order of registration.
        return a->fixedPriority != b->fixedPriority ? a->fixedPriority < b->fixedPriority
                                                    : a->order < b->order;
    };
    std::stable_sort(neg.begin(), neg.end(), byFixed);
    std::stable_sort(posl.begin(), posl.end(), byFixed);
    std::stable_sort(graph.begin(), graph.end(), [&](EventListener* a, EventListener* b) {
        size_t pa = pos.at(a->node), pb = pos.at(b->node);
        // A larger index was drawn later and lies in front. On the same node the listener
        // registered last goes first.
        return pa != pb ? pa > pb : a->order > b->order;  // front-most first
    });
    // Final order: negative priorities, then the scene graph, then positive priorities.
    neg.insert(neg.end(), graph.begin(), graph.end());
    neg.insert(neg.end(), posl.begin(), posl.end());
    return neg;
}

void EventDispatcher::dispatchTouchEvent(EventTouch& event) {
    if (!enabled_) return;
    ++dispatching_;
    auto one = ordered(EventListener::Kind::TOUCH_ONE_BY_ONE);
    // Handlers may remove listeners, so the snapshot holds its own references until the loop is
    // done.
    for (auto* l : one) l->retain();
    std::vector<Touch*> remaining = event.getTouches();
    const auto code = event.getEventCode();
    for (auto it = remaining.begin(); it != remaining.end();) {
        Touch* t = *it;
        bool swallowed = false;
        for (auto* base : one) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            // Checked for each touch, since an earlier handler may have removed, disabled or
            // paused this listener.
            if (!l->registered || !l->isEnabled() || l->paused) continue;
            bool claimed = false;
            auto ci = std::find(l->claimed.begin(), l->claimed.end(), t);
            if (code == EventTouch::EventCode::BEGAN) {
                // Returning true claims the touch; later moves and the end of that touch go only
                // to the one-by-one listeners that claimed it.
                if (l->onTouchBegan && l->onTouchBegan(t, &event)) {
                    // The handler may have removed its own listener, in which case no claim is
                    // recorded.
                    if (l->registered) l->claimed.push_back(t);
                    claimed = true;
                }
            } else if (ci != l->claimed.end()) {
                claimed = true;
                if (code == EventTouch::EventCode::MOVED) {
                    if (l->onTouchMoved) l->onTouchMoved(t, &event);
                } else {
                    // The claim is dropped before the handler runs, so it is gone whatever the
                    // handler does.
                    l->claimed.erase(std::find(l->claimed.begin(), l->claimed.end(), t));
                    if (code == EventTouch::EventCode::ENDED) {
                        if (l->onTouchEnded) l->onTouchEnded(t, &event);
                    } else if (l->onTouchCancelled) {
                        l->onTouchCancelled(t, &event);
                    }
                }
            }
            // Only a listener that claimed the touch can swallow it; that hides the touch from
            // listeners further back and from the all-at-once group.
            if (claimed && l->isSwallowTouches()) {
                swallowed = true;
                break;
            }
            if (event.isStopped()) break;
        }
        // erase() returns the next touch, so the iterator advances either way.
        it = swallowed ? remaining.erase(it) : it + 1;
        if (event.isStopped()) break;
    }
    for (auto* l : one) l->release();
    // Skipped when every touch was swallowed or a handler stopped the event.
    if (!remaining.empty() && !event.isStopped()) {
        // Ordered afresh, so listeners added or removed by the handlers above are taken into
        // account.
        auto all = ordered(EventListener::Kind::TOUCH_ALL_AT_ONCE);
        for (auto* l : all) l->retain();
        for (auto* base : all) {
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(base);
            if (!l->registered || !l->isEnabled() || l->paused) continue;
            switch (code) {
                case EventTouch::EventCode::BEGAN:
                    // These listeners get all remaining touches in a single call and cannot claim
                    // any.
                    if (l->onTouchesBegan) l->onTouchesBegan(remaining, &event);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (l->onTouchesMoved) l->onTouchesMoved(remaining, &event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (l->onTouchesEnded) l->onTouchesEnded(remaining, &event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (l->onTouchesCancelled) l->onTouchesCancelled(remaining, &event);
                    break;
            }
            if (event.isStopped()) break;
        }
        for (auto* l : all) l->release();
    }
    // A handler may dispatch another event, so only the outermost call purges; an inner one would
    // drop entries the outer dispatch still relies on.
    if (--dispatching_ == 0) purge();
}

void EventDispatcher::dispatchKeyEvent(EventKeyboard& event) {
    if (!enabled_) return;
    ++dispatching_;
    auto keys = ordered(EventListener::Kind::KEYBOARD);
    // Held for the same reason as in dispatchTouchEvent.
    for (auto* l : keys) l->retain();
    for (auto* base : keys) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (!l->registered || !l->isEnabled() || l->paused) continue;
        if (event.isPressed()) {
            if (l->onKeyPressed) l->onKeyPressed(event.getKeyCode(), &event);
        } else if (l->onKeyReleased) {
            l->onKeyReleased(event.getKeyCode(), &event);
        }
        // Keys are not claimed: each active listener hears the event until one of them stops it.
        if (event.isStopped()) break;
    }
    for (auto* l : keys) l->release();
    if (--dispatching_ == 0) purge();
}

}  // namespace qe
