/*
 * Turns passing time into changes on a Node, such as moves, scales, fades, tints and sprite
 * frames, and combines such actions into larger ones. A frame's time enters through step, which
 * makes it a progress from 0 to 1 and hands that to update, where the action writes to its target.
 * startWithTarget has to come first, because it captures the starting values that update works
 * from. Sequence, Spawn, Repeat and the eases drive their children through update with a remapped
 * progress, while RepeatForever steps its body in real time. The create functions return
 * autoreleased objects, so an action that holds another retains it and releases it in its
 * destructor.
 */
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace qe {
namespace {
// Slack in seconds for sums of frame times: ten steps of 0.1 add up to slightly less than 1. step
// and isDone share it, so they agree on when the end is reached.
constexpr double kEpsilon = 1e-7;

// Gives up the creator's reference, so whoever keeps the result must retain it.
template <class T>
T* adopt(T* a) {
    a->autorelease();
    return a;
}
}  // namespace

// ---- ActionInterval -------------------------------------------------------------------
void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

void ActionInterval::step(double dt) {
    if (firstTick_) {
        // Marks that at least one step has run. isDone depends on it, so even an action of no
        // length gets one update before it counts as finished.
        firstTick_ = false;
        elapsed_ = dt;
    } else {
        elapsed_ += dt;
    }
    // A duration of zero goes straight to 1, which also avoids dividing by it.
    double t = duration_ <= 0 ? 1.0 : std::clamp(elapsed_ / duration_, 0.0, 1.0);
    // The end must be exactly 1, not nearly 1, because JumpBy, Repeat and Animate test for it to
    // settle on their final state.
    if (duration_ > 0 && elapsed_ + kEpsilon >= duration_) t = 1.0;
    update(static_cast<float>(t));
}

// Only step clears firstTick_, so an action driven through update alone does not become done by
// this test.
bool ActionInterval::isDone() const {
    return !firstTick_ && elapsed_ + kEpsilon >= duration_;
}

// ---- Instants -------------------------------------------------------------------------
CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return adopt(a);
}
// The progress is ignored and the function runs on each call, so the driver decides how often it
// fires.
void CallFunc::update(float) {
    if (fn_) fn_();
}
CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN();
    a->fn_ = std::move(fn);
    return adopt(a);
}
void CallFuncN::update(float) {
    if (fn_) fn_(target_);
}
Show* Show::create() {
    return adopt(new Show());
}
void Show::update(float) {
    target_->setVisible(true);
}
Hide* Hide::create() {
    return adopt(new Hide());
}
void Hide::update(float) {
    target_->setVisible(false);
}
RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return adopt(a);
}
void RemoveSelf::update(float) {
    target_->removeFromParentAndCleanup(cleanup_);
}
Place* Place::create(const Vec2& p) {
    auto* a = new Place();
    a->pos_ = p;
    return adopt(a);
}
void Place::update(float) {
    target_->setPosition(pos_);
}

// ---- Simple intervals -----------------------------------------------------------------
DelayTime* DelayTime::create(double d) {
    auto* a = new DelayTime();
    a->initWithDuration(d);
    return adopt(a);
}

MoveBy* MoveBy::create(double d, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(d);
    a->delta_ = delta;
    return adopt(a);
}
void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // previous_ is the position this action last left the node at; at the start that is the node's
    // own position.
    start_ = previous_ = t->getPosition();
}
void MoveBy::update(float t) {
    // Relative to where the node is now, so that moves running together add up.
    Vec2 cur = target_->getPosition();
    // Any shift since the last write came from elsewhere and is added to the origin. With a start
    // of 0 and a delta of 100 the action writes 50 half way; if another action then pushes the
    // node to 60, the origin becomes 10 and the move ends at 110.
    start_ = start_ + (cur - previous_);
    Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    // Without this the action would take its own movement for a foreign one on the next update.
    previous_ = p;
}
MoveTo* MoveTo::create(double d, const Vec2& pos) {
    auto* a = new MoveTo();
    a->initWithDuration(d);
    a->end_ = pos;
    return adopt(a);
}
void MoveTo::startWithTarget(Node* t) {
    MoveBy::startWithTarget(t);
    // The delta is worked out at the start, not in create, because the node may have moved in
    // between. The move then runs as a MoveBy, so a shift from another action also shifts where it
    // ends.
    delta_ = end_ - t->getPosition();
}

JumpBy* JumpBy::create(double d, const Vec2& delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->initWithDuration(d);
    a->delta_ = delta;
    a->height_ = height;
    a->jumps_ = jumps;
    return adopt(a);
}
void JumpBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void JumpBy::update(float t) {
    // Cuts the progress into one 0 to 1 stretch per jump. With 2 jumps a progress of 0.25 gives
    // 0.5, the top of the first arc.
    float frac = std::fmod(t * jumps_, 1.0f);
    // Puts the node on the ground at the end, whatever rounding left in the remainder.
    if (t >= 1.0f) frac = 0;
    // 4f(1 - f) is a parabola that is 0 at both ends of a jump and 1 in the middle, so height_ is
    // the peak above the straight line to the delta.
    float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    float x = delta_.x * t;
    Vec2 cur = target_->getPosition();
    // The same correction for foreign shifts as in MoveBy.
    start_ = start_ + (cur - previous_);
    Vec2 p = start_ + Vec2{x, y};
    target_->setPosition(p);
    previous_ = p;
}
JumpTo* JumpTo::create(double d, const Vec2& pos, float height, int jumps) {
    auto* a = new JumpTo();
    a->initWithDuration(d);
    a->end_ = pos;
    a->height_ = height;
    a->jumps_ = jumps;
    return adopt(a);
}
void JumpTo::startWithTarget(Node* t) {
    JumpBy::startWithTarget(t);
    // This can follow the base call because JumpBy reads the delta only in update.
    delta_ = end_ - t->getPosition();
}

// A cubic Bezier curve on one axis: it gives a at 0 and d at 1, while b and c only pull the curve
// towards themselves.
static float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
BezierBy* BezierBy::create(double d, const BezierConfig& c) {
    auto* a = new BezierBy();
    a->initWithDuration(d);
    a->config_ = c;
    return adopt(a);
}
void BezierBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void BezierBy::update(float t) {
    // The curve starts at 0, so the control points and the end are offsets from the node's start,
    // not positions.
    float x =
        bezierAt(0, config_.controlPoint_1.x, config_.controlPoint_2.x, config_.endPosition.x, t);
    float y =
        bezierAt(0, config_.controlPoint_1.y, config_.controlPoint_2.y, config_.endPosition.y, t);
    Vec2 cur = target_->getPosition();
    start_ = start_ + (cur - previous_);
    Vec2 p = start_ + Vec2{x, y};
    target_->setPosition(p);
    previous_ = p;
}
BezierTo* BezierTo::create(double d, const BezierConfig& c) {
    auto* a = new BezierTo();
    a->initWithDuration(d);
    a->toConfig_ = c;
    return adopt(a);
}
void BezierTo::startWithTarget(Node* t) {
    BezierBy::startWithTarget(t);
    Vec2 s = t->getPosition();
    // The absolute points stay untouched in toConfig_, and the offsets are derived afresh on each
    // start, so a second run from another place still aims at the same points.
    config_.controlPoint_1 = toConfig_.controlPoint_1 - s;
    config_.controlPoint_2 = toConfig_.controlPoint_2 - s;
    config_.endPosition = toConfig_.endPosition - s;
}

ScaleTo* ScaleTo::create(double d, float sx, float sy) {
    auto* a = new ScaleTo();
    a->initWithDuration(d);
    a->endX_ = sx;
    a->endY_ = sy;
    return adopt(a);
}
void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    startX_ = t->getScaleX();
    startY_ = t->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}
void ScaleTo::update(float t) {
    // Written from the captured start without looking at the current scale, so two scalings
    // running together overwrite each other, unlike moves.
    target_->setScaleX(startX_ + deltaX_ * t);
    target_->setScaleY(startY_ + deltaY_ * t);
}
ScaleBy* ScaleBy::create(double d, float sx, float sy) {
    auto* a = new ScaleBy();
    a->initWithDuration(d);
    a->endX_ = sx;
    a->endY_ = sy;
    return adopt(a);
}
void ScaleBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    startX_ = t->getScaleX();
    startY_ = t->getScaleY();
    // Here endX_ and endY_ are factors, not final scales: a start of 2 with a factor of 1.5 gives
    // a delta of 1 and ends at 3.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

RotateTo* RotateTo::create(double d, float deg) {
    auto* a = new RotateTo();
    a->initWithDuration(d);
    a->end_ = deg;
    return adopt(a);
}
void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Drops whole turns and keeps the sign, so the difference below is taken within one turn.
    start_ = std::fmod(t->getRotation(), 360.f);
    diff_ = end_ - start_;
    // Takes the shorter way round. From 350 to 10 the difference of -340 becomes 20, and the node
    // ends at 370, which looks the same as 10. One correction is enough while the difference stays
    // within 540 degrees either way.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
    target_->setRotation(start_ + diff_ * t);
}
RotateBy* RotateBy::create(double d, float deg) {
    auto* a = new RotateBy();
    a->initWithDuration(d);
    a->delta_ = deg;
    return adopt(a);
}
void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = t->getRotation();
}
void RotateBy::update(float t) {
    // There is no shortening here, so a delta of 720 really turns the node twice.
    target_->setRotation(start_ + delta_ * t);
}

// Only the duration and the two Z angles have an effect; the unnamed parameters are accepted and
// ignored.
OrbitCamera* OrbitCamera::create(double d, float, float, float angleZ, float deltaAngleZ, float,
                                 float) {
    auto* a = new OrbitCamera();
    a->initWithDuration(d);
    a->angleZ_ = angleZ;
    a->deltaAngleZ_ = deltaAngleZ;
    return adopt(a);
}
void OrbitCamera::update(float t) {
    target_->setOrbitAngle(angleZ_ + deltaAngleZ_ * t);
}

FadeTo* FadeTo::create(double d, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(d);
    a->to_ = opacity;
    return adopt(a);
}
void FadeTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getOpacity();
}
void FadeTo::update(float t) {
    // Rounds to the nearest step instead of cutting off: half way from 255 to 0 is 127.5, which
    // becomes 128.
    target_->setOpacity(static_cast<uint8_t>(std::lround(from_ + (to_ - from_) * t)));
}
FadeIn* FadeIn::create(double d) {
    auto* a = new FadeIn();
    a->initWithDuration(d);
    a->to_ = 255;
    return adopt(a);
}
FadeOut* FadeOut::create(double d) {
    auto* a = new FadeOut();
    a->initWithDuration(d);
    a->to_ = 0;
    return adopt(a);
}

TintTo* TintTo::create(double d, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo();
    a->initWithDuration(d);
    a->to_ = {r, g, b};
    return adopt(a);
}
void TintTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getColor();
}
void TintTo::update(float t) {
    auto mix = [t](uint8_t a, uint8_t b) {
        // The bytes are promoted to int before the subtraction, so a channel that gets darker has
        // a negative difference and does not wrap.
        return static_cast<uint8_t>(std::lround(a + (b - a) * t));
    };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
}

// ---- Composites -----------------------------------------------------------------------
Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* s = new Sequence();
    s->initWithDuration(one->getDuration() + two->getDuration());
    s->actions_[0] = one;
    s->actions_[1] = two;
    // The children arrive autoreleased, so these references keep them alive until the destructor.
    one->retain();
    two->retain();
    return adopt(s);
}
// Null entries are dropped and the rest nested in pairs from the left: A, B, C, D becomes ((A, B),
// C), D. A list with fewer than two actions is filled up with delays of no length, because a
// Sequence holds exactly two.
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list;
    for (auto* a : actions)
        if (a) list.push_back(a);
    if (list.empty()) return createWithTwoActions(DelayTime::create(0), DelayTime::create(0));
    if (list.size() == 1) return createWithTwoActions(list[0], DelayTime::create(0));
    FiniteTimeAction* prev = list[0];
    for (size_t i = 1; i + 1 < list.size(); ++i) prev = createWithTwoActions(prev, list[i]);
    return createWithTwoActions(prev, list.back());
}
Sequence::~Sequence() {
    for (auto* a : actions_)
        if (a) a->release();
}
void Sequence::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // The share of the progress that belongs to the first child: durations of 1 and 3 give 0.25. A
    // sequence of no length gets 0, which sends its first update straight to the second child.
    split_ = duration_ > 0 ? static_cast<float>(actions_[0]->getDuration() / duration_) : 0.f;
    // -1 means that neither child has started yet.
    last_ = -1;
}
void Sequence::stop() {
    // Only the child in progress is stopped here; update has already stopped the one it left
    // behind.
    if (last_ != -1 && actions_[last_]) actions_[last_]->stop();
    ActionInterval::stop();
}
void Sequence::update(float t) {
    int found;
    float newT;
    // Each child sees its own progress from 0 to 1. With a split of 0.25 an overall 0.1 is 0.4 of
    // the first child, and 0.625 is half of the second.
    if (t < split_) {
        found = 0;
        newT = split_ != 0 ? t / split_ : 1;
    } else {
        found = 1;
        // A split of 1 means that the second child has no length, such as a call at the end; it
        // gets 1 instead of a division by zero.
        newT = split_ == 1 ? 1 : (t - split_) / (1 - split_);
    }
    if (found == 1) {
        if (last_ == -1) {
            // The first child was passed over in one go, because it has no length or the frame was
            // long. It is still started, finished and stopped, so its effect is not lost and the
            // second child starts from its result.
            actions_[0]->startWithTarget(target_);
            actions_[0]->update(1);
            actions_[0]->stop();
        } else if (last_ == 0) {
            // Brings the first child to its exact end before the second captures its starting
            // values.
            actions_[0]->update(1);
            actions_[0]->stop();
        }
    } else if (found == 0 && last_ == 1) {
        // Progress can fall back across the split, as under a bounce ease that drops from 1 to
        // 0.75; the second child is then rewound to its beginning.
        actions_[1]->update(0);
        actions_[1]->stop();
    }
    if (found == last_ && actions_[found]->isDone()) return;
    // A child starts only when its turn comes, so that it captures the node as the other child
    // left it.
    if (found != last_) actions_[found]->startWithTarget(target_);
    // A composite's children see the composite's progress; mark them past their first tick.
    actions_[found]->update(newT);
    last_ = found;
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* s = new Spawn();
    double d1 = one->getDuration(), d2 = two->getDuration();
    s->initWithDuration(std::max(d1, d2));
    // The shorter child is padded with a delay, so the same progress means the same moment in
    // both. With durations of 2 and 5 the first becomes a sequence of 2 and a delay of 3.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    else if (d2 > d1)
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    s->one_ = one;
    s->two_ = two;
    // Retained after the padding, so the references are to the wrappers, which hold the given
    // actions themselves.
    one->retain();
    two->retain();
    return adopt(s);
}
Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list;
    for (auto* a : actions)
        if (a) list.push_back(a);
    if (list.empty()) return createWithTwoActions(DelayTime::create(0), DelayTime::create(0));
    if (list.size() == 1) return createWithTwoActions(list[0], DelayTime::create(0));
    FiniteTimeAction* prev = list[0];
    for (size_t i = 1; i + 1 < list.size(); ++i) prev = createWithTwoActions(prev, list[i]);
    return createWithTwoActions(prev, list.back());
}
Spawn::~Spawn() {
    if (one_) one_->release();
    if (two_) two_->release();
}
void Spawn::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Both children start on the same state of the node. Moves among them add up, while children
    // that write the same absolute value leave the one from two_.
    one_->startWithTarget(t);
    two_->startWithTarget(t);
}
void Spawn::stop() {
    one_->stop();
    two_->stop();
    ActionInterval::stop();
}
void Spawn::update(float t) {
    one_->update(t);
    two_->update(t);
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* r = new Repeat();
    // The body's length is read once, here, so it must not change afterwards.
    r->initWithDuration(action->getDuration() * times);
    r->inner_ = action;
    r->times_ = times;
    action->retain();
    return adopt(r);
}
Repeat::~Repeat() {
    if (inner_) inner_->release();
}
void Repeat::startWithTarget(Node* t) {
    total_ = 0;
    ActionInterval::startWithTarget(t);
    inner_->startWithTarget(t);
}
void Repeat::stop() {
    inner_->stop();
    ActionInterval::stop();
}
void Repeat::update(float t) {
    if (times_ == 0) return;
    // The whole part counts finished rounds and the rest is the progress in the current one: with
    // 3 rounds a progress of 0.5 gives 1.5, so one round is done and the second is half way.
    double pos = double(t) * times_;
    // The small addition keeps a round from ending one frame late when rounding leaves the
    // position just below a whole number.
    unsigned reached = t >= 1.0f ? times_ : std::min(times_, static_cast<unsigned>(pos + 1e-6));
    // A long frame can finish several rounds; each is completed, stopped and restarted in turn, so
    // no round's effect is skipped. After the last there is no restart.
    while (total_ < reached) {
        inner_->update(1);
        inner_->stop();
        if (++total_ < times_) inner_->startWithTarget(target_);
    }
    // The clamp covers a round counted slightly early, where the position is still just below
    // total_ and the difference negative.
    if (total_ < times_) inner_->update(static_cast<float>(std::clamp(pos - total_, 0.0, 1.0)));
}
bool Repeat::isDone() const {
    return total_ >= times_ && ActionInterval::isDone();
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* r = new RepeatForever();
    r->inner_ = action;
    action->retain();
    return adopt(r);
}
RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}
void RepeatForever::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    inner_->startWithTarget(t);
}
void RepeatForever::step(double dt) {
    inner_->step(dt);
    if (inner_->isDone() && inner_->getDuration() > 0) {
        // Time beyond the end of the body is carried into the next round, so the loop keeps its
        // rhythm: a body of 1 second that has reached 1.03 starts again at 0.03.
        double over = inner_->getElapsed() - inner_->getDuration();
        inner_->startWithTarget(target_);
        // Applies the new round's opening state before the leftover time moves it on.
        inner_->step(0);
        if (over > 1e-7) inner_->step(over);
    } else if (inner_->isDone()) {
        inner_->startWithTarget(target_);  // zero-length body: once per frame
    }
}

// ---- Animation ------------------------------------------------------------------------
Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay,
                                             unsigned loops) {
    auto* a = new Animation();
    a->frames_ = frames;
    // The frames are used without a null check, so the list must not contain null.
    for (auto* f : frames) f->retain();
    a->delay_ = delay;
    a->loops_ = loops;
    return adopt(a);
}
Animation::~Animation() {
    for (auto* f : frames_) f->release();
}

Animate* Animate::create(Animation* a) {
    auto* act = new Animate();
    act->initWithDuration(a->getDuration() * a->getLoops());
    act->animation_ = a;
    a->retain();
    return adopt(act);
}
Animate::~Animate() {
    if (animation_) animation_->release();
    if (original_) original_->release();
}
void Animate::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Lets go of the frame kept by an earlier run, since the same object can be started again.
    if (original_) original_->release();
    original_ = nullptr;
    if (auto* s = dynamic_cast<Sprite*>(t)) {
        original_ = s->getSpriteFrame();
        // The sprite is about to be given other frames, so this reference keeps the original one
        // alive for stop.
        if (original_) original_->retain();
    }
    // No real index is -1, so the first update sets a frame even if it is frame 0.
    lastFrame_ = -1;
}
void Animate::stop() {
    // The target is used before the base class stops. A target that is not a Sprite had no frame
    // saved and is left alone.
    if (animation_->getRestoreOriginalFrame() && original_)
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setSpriteFrame(original_);
    ActionInterval::stop();
}
void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (frames.empty()) return;
    unsigned loops = std::max(1u, animation_->getLoops());
    float local = t * loops;
    // Before the end the progress wraps once per loop: with 2 loops 0.75 gives 1.5 and so 0.5. At
    // the end it is held at 1, as wrapping would flash the first frame again.
    if (t < 1.0f)
        local = std::fmod(local, 1.0f);
    else
        local = 1.0f;
    int n = static_cast<int>(frames.size());
    // With 4 frames a progress of 0.5 picks index 2, and 1 would give 4, which the minimum brings
    // back to the last frame.
    int idx = std::min(n - 1, static_cast<int>(local * n));
    if (idx != lastFrame_) {
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setSpriteFrame(frames[idx]);
        lastFrame_ = idx;
    }
}

ProgressFromTo* ProgressFromTo::create(double d, float from, float to) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(d);
    a->from_ = from;
    a->to_ = to;
    return adopt(a);
}
void ProgressFromTo::update(float t) {
    // A target that holds no percentage is left unchanged.
    if (auto* p = dynamic_cast<PercentageHolder*>(target_))
        p->setPercentage(from_ + (to_ - from_) * t);
}
ProgressTo* ProgressTo::create(double d, float to) {
    auto* a = new ProgressTo();
    a->initWithDuration(d);
    a->to_ = to;
    return adopt(a);
}
void ProgressTo::startWithTarget(Node* t) {
    ProgressFromTo::startWithTarget(t);
    // Starts from the percentage shown now, so the bar does not jump when the action begins.
    if (auto* p = dynamic_cast<PercentageHolder*>(t)) from_ = p->getPercentage();
}

// ---- Eases ----------------------------------------------------------------------------
bool EaseAction::initWithAction(ActionInterval* a) {
    inner_ = a;
    a->retain();
    // The ease takes on the inner action's length and changes only how progress is spread over it.
    duration_ = a->getDuration();
    return true;
}
EaseAction::~EaseAction() {
    if (inner_) inner_->release();
}
void EaseAction::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    inner_->startWithTarget(t);
}
void EaseAction::stop() {
    inner_->stop();
    ActionInterval::stop();
}
EaseIn* EaseIn::create(ActionInterval* a, float rate) {
    auto* e = new EaseIn();
    e->initWithAction(a);
    e->rate_ = rate;
    return adopt(e);
}
void EaseIn::update(float t) {
    // With a rate of 2 half the time gives a quarter of the way, a slow start; a rate of 1 changes
    // nothing.
    inner_->update(std::pow(t, rate_));
}
EaseOut* EaseOut::create(ActionInterval* a, float rate) {
    auto* e = new EaseOut();
    e->initWithAction(a);
    e->rate_ = rate;
    return adopt(e);
}
void EaseOut::update(float t) {
    // The inverse curve of EaseIn: with a rate of 2 half the time gives about 0.71 of the way. The
    // rate must not be zero.
    inner_->update(std::pow(t, 1 / rate_));
}
EaseBackOut* EaseBackOut::create(ActionInterval* a) {
    auto* e = new EaseBackOut();
    e->initWithAction(a);
    return adopt(e);
}
void EaseBackOut::update(float t) {
    const float overshoot = 1.70158f;
    t -= 1;
    // With t shifted to run from -1 to 0, the cubic rises past 1 and comes back: half the time
    // already gives about 1.09. The inner action must therefore cope with progress above 1.
    inner_->update(t >= 0 ? 1.f : t * t * ((overshoot + 1) * t + overshoot) + 1);
}
EaseBounceOut* EaseBounceOut::create(ActionInterval* a) {
    auto* e = new EaseBounceOut();
    e->initWithAction(a);
    return adopt(e);
}
void EaseBounceOut::update(float t) {
    float v;
    // Four parabolas with the same curvature, each lower bounce shorter than the one before. They
    // meet at 1 and dip to 0.75, 0.9375 and 0.984375 in between, so the inner action is sent
    // backwards several times.
    if (t < 1 / 2.75f)
        v = 7.5625f * t * t;
    else if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        v = 7.5625f * t * t + 0.75f;
    } else if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        v = 7.5625f * t * t + 0.9375f;
    } else {
        t -= 2.625f / 2.75f;
        v = 7.5625f * t * t + 0.984375f;
    }
    inner_->update(t >= 1 ? 1.f : v);
}

}  // namespace qe
