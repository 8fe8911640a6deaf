/*
 * Declares a store of entries, each tying one target node to its actions and a single paused flag,
 * so that pausing acts on a node as a whole.
 */
#pragma once
// Runs every node's actions once per frame, in the order the targets first got an action.
#include <cstddef>
#include <vector>

namespace qe {

class Action;
class Node;

class ActionManager {
  public:
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(double dt);
    // Paused entries count too, and the number says nothing about how many actions they hold.
    size_t targetCount() const { return entries_.size(); }

  private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions;
        bool paused;
    };
    Entry* find(const Node* target);
    // Gives const methods a lookup, since the overload above cannot be called on a const object.
    const Entry* find(const Node* target) const;
    void purge();
    std::vector<Entry> entries_;
    bool updating_ = false;
    bool dirty_ = false;
};

}  // namespace qe
