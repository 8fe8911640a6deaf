/*
 * Keeps a tree of reference-counted nodes and carries transforms, tint, life cycle and drawing
 * down through it. A parent retains its children, while the pointer back to the parent is raw and
 * cleared on detach. Child order and local transforms are worked out lazily behind dirty flags.
 * Entering a running tree resumes a node's actions, timers and listeners and leaving pauses them;
 * cleanup drops actions and timers, and the destructor drops listeners too. The Director's
 * managers hold all of these, keyed by node.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawContext.h"
#include "engine/scene/Scene.h"

namespace qe {
namespace {
// One counter for all nodes; it settles the order of siblings with equal z.
uint64_t gArrival = 0;
// Returned by reference, so it has to outlive the call.
const std::string kNoPicture;
}  // namespace

Node* Node::create() {
    return createAutoreleased<Node>();
}

Node::Node() = default;

Node::~Node() {
    Director& d = Director::getInstance();
    // The managers know this node by address and could call into freed memory if it stayed
    // registered.
    d.getActionManager().removeAllActionsFromTarget(this);
    d.getScheduler().unscheduleAllForTarget(this);
    d.getEventDispatcher().removeEventListenersForTarget(this);
    for (Node* c : children_) {
        // A child may live on through another reference, so its parent pointer must not dangle.
        c->parent_ = nullptr;
        c->release();
    }
}

const std::string& Node::getPictureName() const {
    return kNoPicture;
}

std::string Node::getClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler returns a malloc buffer, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> dem(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string n = status == 0 && dem ? dem.get() : mangled;
    // Strips the namespace: qe::Menu becomes Menu. If demangling fails, the mangled name is used.
    auto pos = n.rfind("::");
    return pos == std::string::npos ? n : n.substr(pos + 2);
}

// ---- children -------------------------------------------------------------------------
void Node::addChild(Node* child) {
    // The child is read before the null test of the called overload, so null needs its own check
    // here.
    addChild(child, child ? child->localZOrder_ : 0);
}
void Node::addChild(Node* child, int z) {
    addChild(child, z, child ? child->tag_ : INVALID_TAG);
}
void Node::addChild(Node* child, int z, int tag) {
    // A node that already has a parent is ignored without notice; detach it first to move it.
    if (!child || child->parent_ || child == this) return;
    child->tag_ = tag;
    insertChild(child, z);
}
// Sets the name and leaves the tag as it was.
void Node::addChild(Node* child, int z, const std::string& name) {
    if (!child || child->parent_ || child == this) return;
    child->name_ = name;
    insertChild(child, z);
}

void Node::insertChild(Node* child, int z) {
    // Parent, z and list entry are all set before the enter calls, so the child's onEnter sees a
    // complete tree.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = z;
    child->orderOfArrival_ = ++gArrival;
    children_.push_back(child);
    reorderDirty_ = true;
    // Under a running parent the child enters at once; otherwise it waits for the parent's own
    // onEnter.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    Director::getInstance().getEventDispatcher().markSceneGraphDirty();
}

// Searches direct children only and returns the first match in the current list order.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}
Node* Node::getChildByName(std::string_view name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// The exit calls run while the child still has its parent, and the release comes last because it
// may delete the child. Without cleanup, actions and timers stay paused and continue if the node
// is added again.
void Node::detachChild(Node* child, size_t index, bool cleanup) {
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<long>(index));
    Director::getInstance().getEventDispatcher().markSceneGraphDirty();
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}
void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}
void Node::removeChildByName(std::string_view name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}
// Takes children from the back, so erasing shifts no others.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}
// May delete this node, so callers must not use it afterwards without a reference of their own.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}
void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = z;
    // A fresh arrival number puts the child above siblings of equal z, even if its z did not
    // change.
    child->orderOfArrival_ = ++gArrival;
    reorderDirty_ = true;
    Director::getInstance().getEventDispatcher().markSceneGraphDirty();
}
// Without a parent the value is just stored, and the one-argument addChild uses it later.
void Node::setLocalZOrder(int z) {
    if (parent_)
        parent_->reorderChild(this, z);
    else
        localZOrder_ = z;
}
void Node::sortAllChildren() {
    if (!reorderDirty_) return;
    // Children with z 0, -1 and 0, added in that order, end up as second, first, third.
    std::stable_sort(children_.begin(), children_.end(), [](Node* a, Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderDirty_ = false;
}

// ---- geometry -------------------------------------------------------------------------
void Node::setPosition(const Vec2& p) {
    position_ = p;
    transformDirty_ = true;
}
void Node::setAnchorPoint(const Vec2& a) {
    anchorPoint_ = a;
    transformDirty_ = true;
}
void Node::setContentSize(const Size& s) {
    contentSize_ = s;
    transformDirty_ = true;
}

bool Node::isVisibleOnScreen() const {
    const Node* n = this;
    const Node* root = this;
    for (; n; n = n->parent_) {
        if (!n->visible_) return false;
        root = n;
    }
    // A detached subtree also ends at a root, so that root must be the running scene.
    return root == Director::getInstance().getRunningScene() && running_;
}

Affine Node::getNodeToParentTransform() const {
    // The matrix is cached even though the method is const; setters must raise transformDirty_ for
    // a change to show.
    if (!transformDirty_) return transform_;
    // Negated because positive angles turn anticlockwise with y up.
    float rad = -rotation_ * 3.14159265358979f / 180.f;  // clockwise in degrees
    float c = std::cos(rad), s = std::sin(rad);
    // The orbit angle squeezes x by its cosine: 60 degrees halves the width, 90 makes it zero, and
    // beyond that the node is mirrored.
    float sx = scaleX_ * std::cos(orbitAngle_ * 3.14159265358979f / 180.f);
    float sy = scaleY_;
    Vec2 ap = ignoreAnchor_ ? Vec2{} : getAnchorPointInPoints();
    // T(position) * R * S * T(-anchor)
    Affine m{c * sx, s * sx, -s * sy, c * sy, 0, 0};
    // The translation is still zero here, so this gives only the turned and scaled anchor offset.
    // A 40 by 20 node at (100, 50), scale 2 and anchor 0.5, has offset (-40, -20) and translation
    // (60, 30), which puts its anchor on its position.
    Vec2 off = m.apply(-ap);
    m.tx = position_.x + off.x;
    m.ty = position_.y + off.y;
    transform_ = m;
    transformDirty_ = false;
    return transform_;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each parent multiplies from the left, so the innermost transform applies first. Only local
    // matrices are cached; this walk is repeated on every call.
    for (Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    // Measured in the parent's space, not the world's.
    return applyToRect(getNodeToParentTransform(),
                       Rect(0, 0, contentSize_.width, contentSize_.height));
}
Vec2 Node::convertToNodeSpace(const Vec2& world) const {
    return getWorldToNodeTransform().apply(world);
}
Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    return getNodeToWorldTransform().apply(local);
}

uint8_t Node::getDisplayedOpacity() const {
    unsigned o = opacity_;
    for (const Node* p = parent_; p; p = p->parent_) {
        // Stops at the first ancestor that does not cascade, just as visit restarts its children
        // at 255 there.
        if (!p->cascadeOpacity_) break;
        // Integer division truncates at each level: 128 under 128 gives 64.
        o = o * p->opacity_ / 255;
    }
    return static_cast<uint8_t>(o);
}
Color3B Node::getDisplayedColor() const {
    unsigned r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p; p = p->parent_) {
        if (!p->cascadeColor_) break;
        r = r * p->color_.r / 255;
        g = g * p->color_.g / 255;
        b = b * p->color_.b / 255;
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// ---- life cycle -----------------------------------------------------------------------
void Node::onEnter() {
    // Set before the children enter, so an action or timer started on this node from their onEnter
    // is not added paused.
    running_ = true;
    // Indexed loop because a child's callback may add nodes and reallocate the vector, which would
    // break iterators.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onEnter();
    resume();
}
void Node::onEnterTransitionDidFinish() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onEnterTransitionDidFinish();
}
void Node::onExitTransitionDidStart() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onExitTransitionDidStart();
}
void Node::onExit() {
    pause();
    running_ = false;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onExit();
}
// Clears actions and timers through the whole subtree. Listeners are left to onExit, which pauses
// them, and to the destructor.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->cleanup();
}
Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Null when the topmost node is not a scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// Pausing keeps everything registered, so resume can carry on from there.
void Node::pause() {
    Director& d = Director::getInstance();
    d.getActionManager().pauseTarget(this);
    d.getScheduler().pauseTarget(this);
    d.getEventDispatcher().pauseEventListenersForTarget(this, false);
}
void Node::resume() {
    Director& d = Director::getInstance();
    d.getActionManager().resumeTarget(this);
    d.getScheduler().resumeTarget(this);
    d.getEventDispatcher().resumeEventListenersForTarget(this, false);
}

// ---- actions --------------------------------------------------------------------------
Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // Added paused while the node is not running; the resume in onEnter starts it.
    Director::getInstance().getActionManager().addAction(action, this, !running_);
    return action;
}
void Node::stopAllActions() {
    Director::getInstance().getActionManager().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    Director::getInstance().getActionManager().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    Director::getInstance().getActionManager().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return Director::getInstance().getActionManager().getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling -----------------------------------------------------------------------
void Node::schedule(const Callback& cb, const std::string& key) {
    schedule(cb, 0, key);
}
void Node::schedule(const Callback& cb, float interval, const std::string& key) {
    schedule(cb, interval, Scheduler::REPEAT_FOREVER, 0, key);
}
void Node::schedule(const Callback& cb, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    // Also starts paused outside a running tree, until onEnter resumes it.
    Director::getInstance().getScheduler().schedule(cb, this, interval, repeat, delay, !running_,
                                                    key);
}
void Node::scheduleOnce(const Callback& cb, float delay, const std::string& key) {
    // Zero repeats give a single call, and the delay alone sets its time.
    schedule(cb, 0, 0, delay, key);
}
void Node::unschedule(const std::string& key) {
    Director::getInstance().getScheduler().unschedule(key, this);
}
bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance().getScheduler().isScheduled(key, const_cast<Node*>(this));
}
void Node::scheduleUpdate() {
    // The callback holds a raw this, so it must be gone before the node is; the destructor
    // unschedules by target.
    Director::getInstance().getScheduler().scheduleUpdate([this](float dt) { update(dt); }, this, 0,
                                                          !running_);
}
void Node::unscheduleUpdate() {
    Director::getInstance().getScheduler().unscheduleUpdate(this);
}
void Node::unscheduleAllCallbacks() {
    Director::getInstance().getScheduler().unscheduleAllForTarget(this);
}

// ---- drawing --------------------------------------------------------------------------
void Node::visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
                 Color3B parentColor) {
    // A hidden node hides its whole subtree.
    if (!visible_) return;
    // Must come before the loops below, which rely on negative z standing first in the list.
    sortAllChildren();
    Affine world = parentWorld * getNodeToParentTransform();
    uint8_t op = static_cast<uint8_t>(unsigned(opacity_) * parentOpacity / 255);
    Color3B col{static_cast<uint8_t>(unsigned(color_.r) * parentColor.r / 255),
                static_cast<uint8_t>(unsigned(color_.g) * parentColor.g / 255),
                static_cast<uint8_t>(unsigned(color_.b) * parentColor.b / 255)};
    // Without cascading, children start again from full opacity and white, while this node still
    // draws with its own combined values.
    uint8_t childOp = cascadeOpacity_ ? op : 255;
    Color3B childCol = cascadeColor_ ? col : Color3B::WHITE;
    // Both loops share the index: children with negative z are drawn behind this node's own
    // content, and the rest in front.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(ctx, world, childOp, childCol);
    draw(ctx, world, op, col);
    for (; i < children_.size(); ++i) children_[i]->visit(ctx, world, childOp, childCol);
}

}  // namespace qe
