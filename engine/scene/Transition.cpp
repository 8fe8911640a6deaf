/*
 * Keeps two scenes alive and drawn while one replaces the other. onEnter() enters the incoming
 * scene, starts the motion chosen by the subclass and queues finish() to follow after the
 * duration; finish() puts both scenes at rest and hands the incoming one to the director. Event
 * dispatch is off from onEnter() until onExit(). Neither scene is added as a child, so their life
 * cycle calls and drawing are forwarded by hand.
 */
#include "engine/scene/Transition.h"

#include "engine/actions/Action.h"
#include "engine/director/Director.h"

namespace qe {

TransitionScene::~TransitionScene() {
    if (in_) in_->release();
    if (out_) out_->release();
}

bool TransitionScene::initWithDuration(double d, Scene* in) {
    Scene::init();
    duration_ = d;
    in_ = in;
    in_->retain();
    out_ = Director::getInstance().getRunningScene();
    // With no running scene, or when the running scene is itself the incoming one, an empty scene
    // stands in. The other methods can then use out_ without a null check, and one scene never
    // plays both parts.
    if (out_ == nullptr || out_ == in) {
        out_ = Scene::create();
    }
    out_->retain();
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::getInstance().getEventDispatcher().setEnabled(false);
    // Only the start of the exit is announced here; out_->onExit() waits for the transition's own
    // onExit(), so the old scene keeps running during the motion.
    out_->onExitTransitionDidStart();
    in_->onEnter();
    startMotion();
    runAction(
        Sequence::create(DelayTime::create(duration_), CallFunc::create([this] { finish(); })));
}

void TransitionScene::finish() {
    in_->setVisible(true);
    in_->setPosition(0, 0);
    out_->setVisible(false);
    out_->setPosition(0, 0);
    // Stops the moves started by slide(), so a late step cannot shift a scene away from the
    // position just set.
    in_->stopActionByTag(0x7e57);
    out_->stopActionByTag(0x7e57);
    Director::getInstance().replaceScene(in_);
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::getInstance().getEventDispatcher().setEnabled(true);
    // The check avoids a second onExit() on a scene that has already left.
    if (out_->isRunning()) out_->onExit();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // Only the outgoing scene is cleaned up, because the incoming one goes on running after the
    // transition.
    out_->cleanup();
}

void TransitionScene::visit(DrawContext& ctx, const Affine& w, uint8_t o, Color3B c) {
    // The old scene is drawn first so that the new one lies on top, which the move-in transitions
    // rely on.
    out_->visit(ctx, w, o, c);
    in_->visit(ctx, w, o, c);
}

static void slide(Scene* node, Vec2 from, Vec2 to, double d) {
    node->setPosition(from);
    Action* a = node->runAction(MoveTo::create(d, to));
    // finish() finds the move by this tag.
    a->setTag(0x7e57);
}

TransitionSlideInR* TransitionSlideInR::create(double d, Scene* s) {
    auto* t = new TransitionSlideInR();
    t->initWithDuration(d, s);
    t->autorelease();
    return t;
}
void TransitionSlideInR::startMotion() {
    float w = Director::getInstance().getWinSize().width;
    // Both scenes travel the same distance in the same time, so their edges stay together: in a
    // window 960 wide, in_ goes from 960 to 0 while out_ goes from 0 to -960.
    slide(in_, {w, 0}, {0, 0}, duration_);
    slide(out_, {0, 0}, {-w, 0}, duration_);
}
TransitionSlideInL* TransitionSlideInL::create(double d, Scene* s) {
    auto* t = new TransitionSlideInL();
    t->initWithDuration(d, s);
    t->autorelease();
    return t;
}
void TransitionSlideInL::startMotion() {
    float w = Director::getInstance().getWinSize().width;
    slide(in_, {-w, 0}, {0, 0}, duration_);
    slide(out_, {0, 0}, {w, 0}, duration_);
}
TransitionMoveInL* TransitionMoveInL::create(double d, Scene* s) {
    auto* t = new TransitionMoveInL();
    t->initWithDuration(d, s);
    t->autorelease();
    return t;
}
void TransitionMoveInL::startMotion() {
    float w = Director::getInstance().getWinSize().width;
    // out_ gets no motion and is gradually covered.
    slide(in_, {-w, 0}, {0, 0}, duration_);
}
TransitionMoveInR* TransitionMoveInR::create(double d, Scene* s) {
    auto* t = new TransitionMoveInR();
    t->initWithDuration(d, s);
    t->autorelease();
    return t;
}
void TransitionMoveInR::startMotion() {
    float w = Director::getInstance().getWinSize().width;
    slide(in_, {w, 0}, {0, 0}, duration_);
}

}  // namespace qe
