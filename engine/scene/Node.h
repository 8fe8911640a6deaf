#pragma once
// The scene-graph node: children with z-order, tag and name; transform; running actions and
// scheduled callbacks; opacity and colour that cascade to children.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace qe {

class Action;
class DrawContext;
class Scene;

class Node : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // Children.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(std::string_view name) const;
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(std::string_view name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void reorderChild(Node* child, int localZOrder);
    // Children sorted for drawing: z ascending, then order of arrival.
    void sortAllChildren();

    // Identity.
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getLocalZOrder() const { return localZOrder_; }
    void setLocalZOrder(int z);
    uint64_t getOrderOfArrival() const { return orderOfArrival_; }
    // The picture file a node was made from, as the game asked for it (empty when none).
    virtual const std::string& getPictureName() const;
    // The text a node shows (labels); empty when none.
    virtual std::string getDisplayText() const { return {}; }
    // Demangled class name of the most derived type.
    std::string getClassName() const;
    // The engine's node type this node is built on (widgets override).
    virtual const char* getEngineTypeName() const { return "Node"; }

    // Geometry.
    const Vec2& getPosition() const { return position_; }
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const Vec2& a);
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorPointForPosition(bool v) {
        ignoreAnchor_ = v;
        transformDirty_ = true;
    }
    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& s);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    virtual void setScaleX(float s) {
        scaleX_ = s;
        transformDirty_ = true;
    }
    virtual void setScaleY(float s) {
        scaleY_ = s;
        transformDirty_ = true;
    }
    // Degrees, clockwise.
    float getRotation() const { return rotation_; }
    virtual void setRotation(float deg) {
        rotation_ = deg;
        transformDirty_ = true;
    }
    // Turn about the vertical axis in degrees (camera orbit); drawn as a flip.
    float getOrbitAngle() const { return orbitAngle_; }
    void setOrbitAngle(float deg) {
        orbitAngle_ = deg;
        transformDirty_ = true;
    }
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool v) { visible_ = v; }
    // True when this node and every ancestor is visible and the root is the running scene.
    bool isVisibleOnScreen() const;

    // Bounding box in the parent's space; transforms.
    Rect getBoundingBox() const;
    Affine getNodeToParentTransform() const;
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;
    Vec2 convertToNodeSpaceAR(const Vec2& world) const {
        return convertToNodeSpace(world) - getAnchorPointInPoints();
    }
    Vec2 convertToWorldSpaceAR(const Vec2& local) const {
        return convertToWorldSpace(local + getAnchorPointInPoints());
    }

    // Colour and opacity.
    uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getDisplayedOpacity() const;
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& c) { color_ = c; }
    Color3B getDisplayedColor() const;
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool v) { cascadeOpacity_ = v; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool v) { cascadeColor_ = v; }

    // Life cycle: called when the node joins or leaves the running scene.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return running_; }
    Scene* getScene() const;

    // Actions.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Scheduling (paused while the node is not running).
    using Callback = std::function<void(float)>;
    void schedule(const Callback& cb, const std::string& key);
    void schedule(const Callback& cb, float interval, const std::string& key);
    void schedule(const Callback& cb, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const Callback& cb, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void scheduleUpdate();
    void unscheduleUpdate();
    void unscheduleAllCallbacks();
    virtual void update(float dt) {}
    void pause();
    void resume();

    // Drawing: the renderer visits the tree in drawing order.
    virtual void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {}
    // Clipping nodes and scroll views override to wrap their children.
    virtual void visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
                       Color3B parentColor);

    void* getUserData() const { return userData_; }
    void setUserData(void* d) { userData_ = d; }

  protected:
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool reorderDirty_ = false;
    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;
    int tag_ = INVALID_TAG;
    std::string name_;
    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    bool ignoreAnchor_ = false;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, orbitAngle_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = false;
    bool running_ = false;
    mutable bool transformDirty_ = true;
    mutable Affine transform_;
    void* userData_ = nullptr;
};

}  // namespace qe
