/*
 * Keeps one entry per node with its list of running actions, steps them each frame and drops those
 * that finish. While update runs, removals only null the slot and set dirty_, and purge compacts
 * the lists afterwards, so the indexes in the loop stay valid. Both nodes and actions are held by
 * reference count: a node once per entry, an action once per listing.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace qe {

// The pointer leads into entries_, so adding a target or purging can invalidate it.
ActionManager::Entry* ActionManager::find(const Node* target) {
    for (auto& e : entries_)
        if (e.target == target) return &e;
    return nullptr;
}
const ActionManager::Entry* ActionManager::find(const Node* target) const {
    for (auto& e : entries_)
        if (e.target == target) return &e;
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        target->retain();  // a node with running actions stays alive until they end
        // paused counts only for a new entry; a node already listed keeps its current flag.
        entries_.push_back(Entry{target, {}, paused});
        e = &entries_.back();
    }
    action->retain();
    // Listed before it starts, so that code run by startWithTarget can already find or remove it.
    // e is not touched afterwards, since such code may grow entries_.
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    for (auto& e : entries_) {
        for (auto& a : e.actions) {
            if (a == action) {
                // stop comes before release, which may destroy the action.
                a->stop();
                a->release();
                a = nullptr;
                dirty_ = true;
            }
        }
    }
    if (!updating_) purge();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& a : e->actions) {
        if (a) {
            a->stop();
            a->release();
            a = nullptr;
        }
    }
    dirty_ = true;
    if (!updating_) purge();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& a : e->actions) {
        // Removes the first match only; others with the same tag keep running.
        if (a && a->getTag() == tag) {
            a->stop();
            a->release();
            a = nullptr;
            dirty_ = true;
            break;
        }
    }
    if (!updating_) purge();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Entry* e = find(target);
    if (!e) return nullptr;
    for (auto* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}
void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(double dt) {
    updating_ = true;
    // Indexes, not references: actions may add targets while they run.
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].paused) continue;
        // Both counts are fixed up front, so an action added during this update takes its first
        // step in the next one.
        size_t n = entries_[i].actions.size();
        for (size_t j = 0; j < n; ++j) {
            Action* a = entries_[i].actions[j];
            if (!a) continue;
            // This extra reference keeps the object alive if its own step removes it from the
            // list.
            a->retain();
            a->step(dt);
            // The action may have been removed while it stepped.
            if (entries_[i].actions[j] == a && a->isDone()) {
                a->stop();
                entries_[i].actions[j] = nullptr;
                a->release();
                dirty_ = true;
            }
            a->release();
            // A step may pause its own node; the remaining actions then wait until it is resumed.
            if (entries_[i].paused) break;
        }
    }
    updating_ = false;
    purge();
}

void ActionManager::purge() {
    if (!dirty_) return;
    dirty_ = false;
    std::vector<Node*> emptied;
    for (auto& e : entries_) {
        // Closes the gaps and keeps the order: {A, null, C} becomes {A, C}.
        e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
        if (e.actions.empty()) emptied.push_back(e.target);
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.actions.empty(); }),
                   entries_.end());
    // Nodes are released last because this can destroy them, and by then entries_ no longer refers
    // to them.
    for (Node* n : emptied) n->release();
}

}  // namespace qe
