/*
 * Defines the actions that change a node over time, all driven through one small protocol:
 * startWithTarget binds the node, step(dt) feeds time in, update(t) applies the effect for a
 * progress value, isDone reports the end and stop unbinds. Instant actions turn their first step
 * into update(1), while interval actions keep elapsed time against a duration. Composites and ease
 * wrappers are interval actions holding other actions, so they nest freely. State such as start
 * values belongs to a single run, so one object should not drive two nodes at once.
 */
#pragma once
// Actions: time-based changes of a node, composed with sequences, spawns and repeats.
// Every interval action advances by the frame's dt from its first step and finishes on the
// frame whose elapsed time reaches its duration.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace qe {

class Node;
class SpriteFrame;

// The defaults describe an action that does nothing and is already done, so a subclass lasting
// longer than one step must override isDone. target_ is a plain pointer with no retain here;
// ActionManager keeps the node alive while the action is listed.
class Action : public Ref {
  public:
    // Also the initial tag, so a lookup for -1 matches untagged actions rather than nothing.
    static constexpr int INVALID_TAG = -1;
    virtual void startWithTarget(Node* target) { target_ = target; }
    // After this getTarget returns null, so code that needs the node has to run before the base
    // stop.
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const { return true; }
    virtual void step(double dt) {}
    // t in [0, 1].
    virtual void update(float t) {}
    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

  protected:
    Node* target_ = nullptr;
    int tag_ = INVALID_TAG;
};

class FiniteTimeAction : public Action {
  public:
    double getDuration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }

  protected:
    double duration_ = 0;
};

class ActionInstant : public FiniteTimeAction {
  public:
    // Ignores dt and jumps straight to the end value. As isDone is always true, ActionManager
    // drops the action right after this one step.
    void step(double) override { update(1); }
    bool isDone() const override { return true; }
};

class ActionInterval : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    double getElapsed() const { return elapsed_; }

  protected:
    // Stores the duration unchecked and always returns true, so zero or negative values reach the
    // code that works with duration_.
    bool initWithDuration(double d) {
        duration_ = d;
        return true;
    }
    double elapsed_ = 0;
    bool firstTick_ = true;
};

// ---- Instant actions ------------------------------------------------------------------
class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> fn);
    void update(float) override;

  private:
    // Holds the callable by value, so its captures live along with it. A captured raw Ref pointer
    // is not retained by that; the caller must keep such an object alive until the action has run.
    std::function<void()> fn_;
};

class CallFuncN : public ActionInstant {
  public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    void update(float) override;

  private:
    std::function<void(Node*)> fn_;
};

class Show : public ActionInstant {
  public:
    static Show* create();
    void update(float) override;
};
class Hide : public ActionInstant {
  public:
    static Hide* create();
    void update(float) override;
};
// When ActionManager runs this, the node outlives the rest of the update, because the manager
// holds its own reference to it until the purge.
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float) override;

  private:
    bool cleanup_ = true;
};
class Place : public ActionInstant {
  public:
    static Place* create(const Vec2& p);
    void update(float) override;

  private:
    Vec2 pos_;
};

// ---- Interval actions -----------------------------------------------------------------
class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(double d);
};

class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(double d, const Vec2& delta);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  protected:
    Vec2 delta_, start_, previous_;
};
// The inherited update cannot see end_, so startWithTarget has to turn the absolute end into a
// delta once the node's position is known: from (10, 0) to (50, 0) the delta is (40, 0). A
// separate end_ keeps the destination intact if the action is started again elsewhere.
class MoveTo : public MoveBy {
  public:
    static MoveTo* create(double d, const Vec2& pos);
    void startWithTarget(Node* t) override;

  private:
    Vec2 end_;
};

class JumpBy : public ActionInterval {
  public:
    static JumpBy* create(double d, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  protected:
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};
class JumpTo : public JumpBy {
  public:
    static JumpTo* create(double d, const Vec2& pos, float height, int jumps);
    void startWithTarget(Node* t) override;

  private:
    Vec2 end_;
};

struct BezierConfig {
    Vec2 endPosition, controlPoint_1, controlPoint_2;
};
class BezierBy : public ActionInterval {
  public:
    static BezierBy* create(double d, const BezierConfig& c);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  protected:
    BezierConfig config_;
    Vec2 start_, previous_;
};
// toConfig_ keeps the points given at creation apart from the inherited config_, which is the one
// BezierBy's update can read.
class BezierTo : public BezierBy {
  public:
    static BezierTo* create(double d, const BezierConfig& c);
    void startWithTarget(Node* t) override;

  private:
    BezierConfig toConfig_;
};

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(double d, float s) { return create(d, s, s); }
    static ScaleTo* create(double d, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  protected:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1, deltaX_ = 0, deltaY_ = 0;
};
class ScaleBy : public ScaleTo {
  public:
    // Redeclared although ScaleTo has the same overload: a static create here hides the base ones,
    // and this one must build a ScaleBy, not a ScaleTo.
    static ScaleBy* create(double d, float s) { return create(d, s, s); }
    static ScaleBy* create(double d, float sx, float sy);
    void startWithTarget(Node* t) override;
};

class RotateTo : public ActionInterval {
  public:
    static RotateTo* create(double d, float deg);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  private:
    float start_ = 0, end_ = 0, diff_ = 0;
};
class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(double d, float deg);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  private:
    float start_ = 0, delta_ = 0;
};

// Turn about the vertical axis: drawn as a horizontal flip by cos(angle).
class OrbitCamera : public ActionInterval {
  public:
    // radius and the z/x angles are accepted for the classic signature; only the angle about
    // the vertical axis (angleZ, deltaAngleZ) is drawn.
    static OrbitCamera* create(double d, float radius, float deltaRadius, float angleZ,
                               float deltaAngleZ, float angleX, float deltaAngleX);
    // With no startWithTarget override, both angles come from create and the node's state at the
    // start plays no part.
    void update(float t) override;

  private:
    float angleZ_ = 0, deltaAngleZ_ = 0;
};

// Opacity is a uint8_t, so the range is 0 to 255 and a larger integer wraps: 256 arrives as 0.
class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(double d, uint8_t opacity);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  protected:
    uint8_t from_ = 0, to_ = 0;
};
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(double d);
};
class FadeOut : public FadeTo {
  public:
    static FadeOut* create(double d);
};

class TintTo : public ActionInterval {
  public:
    static TintTo* create(double d, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* t) override;
    void update(float t) override;

  private:
    Color3B from_, to_;
};

class Sequence : public ActionInterval {
  public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Sequence* create(A*... actions) {
        // The pack becomes a vector, so each argument must convert to FiniteTimeAction*. No
        // terminating nullptr is needed, and a bare one would not compile because A* cannot be
        // deduced from it.
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;

  private:
    // There is room for two children only, so a list of three fits only when one slot holds
    // another composite, as in ((a, b), c).
    FiniteTimeAction* actions_[2] = {nullptr, nullptr};
    float split_ = 0;
    // -1 lies outside the valid indexes 0 and 1, so a fresh sequence has no child marked as last.
    int last_ = -1;
};

class Spawn : public ActionInterval {
  public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Spawn* create(A*... actions) {
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;

  private:
    FiniteTimeAction* one_ = nullptr;
    FiniteTimeAction* two_ = nullptr;
};

class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

  private:
    FiniteTimeAction* inner_ = nullptr;
    // times_ is the requested count and total_ starts at zero; isDone is overridden because the
    // end depends on more than the plain interval rule.
    unsigned times_ = 1, total_ = 0;
};

// Takes an ActionInterval, so an instant action is rejected at compile time. It overrides step
// rather than update: whatever drives it by update(t) reaches the empty base body, so run it
// directly on a node. isDone is never true, hence it lasts until someone removes it.
class RepeatForever : public ActionInterval {
  public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;
    void startWithTarget(Node* t) override;
    void step(double dt) override;
    bool isDone() const override { return false; }

  private:
    ActionInterval* inner_ = nullptr;
};

// Frame animation.
class Animation : public Ref {
  public:
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay,
                                             unsigned loops = 1);
    ~Animation() override;
    // Returns a reference into this object, valid only while the Animation lives.
    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delay_; }
    unsigned getLoops() const { return loops_; }
    // Length of a single pass, without loops_: 8 frames at 0.25 give 2, whether loops_ is 1 or 3.
    // An empty frame list gives 0.
    double getDuration() const { return double(delay_) * frames_.size(); }
    void setRestoreOriginalFrame(bool v) { restore_ = v; }
    bool getRestoreOriginalFrame() const { return restore_; }

  private:
    std::vector<SpriteFrame*> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
    bool restore_ = false;
};

class Animate : public ActionInterval {
  public:
    static Animate* create(Animation* a);
    ~Animate() override;
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;

  private:
    Animation* animation_ = nullptr;
    SpriteFrame* original_ = nullptr;
    // -1 is no frame index, so the first frame shown always differs from it.
    int lastFrame_ = -1;
};

// Runs on any node exposing setPercentage (progress bars); see ProgressTimer.
class PercentageHolder {
  public:
    virtual ~PercentageHolder() = default;
    virtual float getPercentage() const = 0;
    virtual void setPercentage(float p) = 0;
};
class ProgressFromTo : public ActionInterval {
  public:
    static ProgressFromTo* create(double d, float from, float to);
    void update(float t) override;

  protected:
    float from_ = 0, to_ = 100;
};
// create takes no starting value, so from_ can only be filled in at startWithTarget, when the node
// is known.
class ProgressTo : public ProgressFromTo {
  public:
    static ProgressTo* create(double d, float to);
    void startWithTarget(Node* t) override;
};

// Speed-curve wrappers.
class EaseAction : public ActionInterval {
  public:
    ~EaseAction() override;
    void startWithTarget(Node* t) override;
    void stop() override;

  protected:
    bool initWithAction(ActionInterval* a);
    ActionInterval* inner_ = nullptr;
};
class EaseIn : public EaseAction {
  public:
    static EaseIn* create(ActionInterval* a, float rate);
    void update(float t) override;

  private:
    float rate_ = 2;
};
class EaseOut : public EaseAction {
  public:
    static EaseOut* create(ActionInterval* a, float rate);
    void update(float t) override;

  private:
    float rate_ = 2;
};
class EaseBackOut : public EaseAction {
  public:
    static EaseBackOut* create(ActionInterval* a);
    void update(float t) override;
};
class EaseBounceOut : public EaseAction {
  public:
    static EaseBounceOut* create(ActionInterval* a);
    void update(float t) override;
};

}  // namespace qe
