/*
 * Drives each frame and owns the scene stack. Scene calls only record nextScene_, and mainLoop
 * makes the switch through setNextScene after the updates; runWithScene is the exception and
 * switches at once. The stack holds one reference to each entry and runningScene_ holds another,
 * so a scene taken off the stack lives until it has been exited. Other threads reach the frame
 * through a locked queue that is emptied first.
 */
#include "engine/director/Director.h"

#include <algorithm>

#include "engine/base/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

namespace qe {

Director& Director::getInstance() {
    static Director* d = new Director();  // lives until the process ends
    return *d;
}

Director::Director() = default;

void Director::setFrameSize(float w, float h) {
    frameSize_ = {w, h};
    // The scales depend on both sizes, so a new frame size has to recompute them.
    setDesignResolutionSize(designSize_.width, designSize_.height, policy_);
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    designSize_ = {w, h};
    policy_ = policy;
    // `w` and `h` must not be zero, since both divide here.
    scaleX_ = frameSize_.width / w;
    scaleY_ = frameSize_.height / h;
    // A 1136x640 frame over a 480x320 design gives scales 2.367 and 2. NO_BORDER takes 2.367 for
    // both, filling the frame and cropping top and bottom; SHOW_ALL takes 2 and leaves bars at the
    // sides.
    if (policy == ResolutionPolicy::NO_BORDER)
        scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
    else if (policy == ResolutionPolicy::SHOW_ALL)
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
}

Size Director::getVisibleSize() const {
    if (policy_ != ResolutionPolicy::NO_BORDER) return designSize_;
    // With those numbers 640 / 2.367 leaves about 270 of the 320 design units visible in height,
    // and getVisibleOrigin puts the lower edge near y = 24.8.
    return {frameSize_.width / scaleX_, frameSize_.height / scaleY_};
}

Vec2 Director::getVisibleOrigin() const {
    if (policy_ != ResolutionPolicy::NO_BORDER) return {};
    return {(designSize_.width * scaleX_ - frameSize_.width) / 2 / scaleX_,
            (designSize_.height * scaleY_ - frameSize_.height) / 2 / scaleY_};
}

Vec2 Director::convertFramePixelToWorld(Vec2 px) const {
    // Offset of the centred design area within the frame, in pixels. It is negative on an axis
    // where the design is cropped.
    float vx = (frameSize_.width - designSize_.width * scaleX_) / 2;
    float vy = (frameSize_.height - designSize_.height * scaleY_) / 2;
    return {(px.x - vx) / scaleX_, designSize_.height - (px.y - vy) / scaleY_};
}

void Director::runWithScene(Scene* scene) {
    if (!scene || runningScene_) return;
    pushScene(scene);
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // Asking again for the scene that is already pending must not clean it up below.
    if (scene == nextScene_) return;
    if (nextScene_) {
        if (nextScene_->isRunning()) nextScene_->onExit();
        nextScene_->cleanup();
        nextScene_ = nullptr;
    }
    // Retained before the old top is released, so passing the scene already on top cannot destroy
    // it.
    scene->retain();
    stack_.back()->release();
    stack_.back() = scene;
    nextScene_ = scene;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    stack_.push_back(scene);
    nextScene_ = scene;
}

void Director::popScene() {
    // The last scene is never popped; the application is asked to end instead.
    if (stack_.size() <= 1) {
        end();
        return;
    }
    // If this scene is running, runningScene_ still holds a reference, so it survives until
    // setNextScene exits it.
    stack_.back()->release();
    stack_.pop_back();
    nextScene_ = stack_.back();
}

void Director::setNextScene() {
    bool runningIsTransition = dynamic_cast<TransitionScene*>(runningScene_) != nullptr;
    bool nextIsTransition = dynamic_cast<TransitionScene*>(nextScene_) != nullptr;
    // A transition takes over the outgoing scene and ends it itself.
    if (runningScene_ && !nextIsTransition) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        // A scene still on the stack was covered by a push and will come back, so it is exited but
        // not cleaned up.
        if (std::find(stack_.begin(), stack_.end(), runningScene_) == stack_.end())
            runningScene_->cleanup();
    }
    Scene* old = runningScene_;
    runningScene_ = nextScene_;
    runningScene_->retain();
    nextScene_ = nullptr;
    dispatcher_.markSceneGraphDirty();
    if (!runningIsTransition) {
        runningScene_->onEnter();
        runningScene_->onEnterTransitionDidFinish();
    } else if (!runningScene_->isRunning()) {
        // After a transition the incoming scene may not have been entered yet; if it is already
        // running, only the finish call is due.
        runningScene_->onEnter();
        runningScene_->onEnterTransitionDidFinish();
    } else {
        runningScene_->onEnterTransitionDidFinish();
    }
    // Released last, so the old scene still exists while the new one enters.
    if (old) old->release();
}

void Director::runOnMainThread(std::function<void()> fn) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

void Director::performOnMainThread(std::function<void()> fn) {
    if (isMainThread())
        fn();
    else
        runOnMainThread(std::move(fn));
}

void Director::processMainThreadQueue() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(queueMutex_);
        // Swapped out under the lock and run outside it, so a function may queue another without
        // deadlock; that one waits for the next frame.
        work.swap(queue_);
    }
    for (auto& fn : work) fn();
}

void Director::mainLoop(double dt) {
    processMainThreadQueue();
    // Pausing stops the clock, actions and timers, while queued functions, scene changes and
    // drawing go on.
    if (!paused_) {
        // Code running in this frame sees the clock at the frame's end.
        totalTime_ += dt;
        ++frames_;
        actionManager_.update(dt);
        scheduler_.update(dt);
    }
    if (nextScene_) setNextScene();
    if (animating_) drawScene();
    // Drained last, so objects autoreleased during the frame stay usable until its end.
    AutoreleasePool::current().drain();
}

void Director::drawScene() {
    if (renderer_ && runningScene_) renderer_->render(runningScene_);
}

void Director::reset() {
    if (runningScene_) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        runningScene_->cleanup();
        // Drops the reference held by runningScene_; the loop below drops those held by the stack.
        runningScene_->release();
        runningScene_ = nullptr;
    }
    for (auto* s : stack_) s->release();
    stack_.clear();
    nextScene_ = nullptr;
    endRequested_ = false;
    paused_ = false;
    animating_ = true;
    AutoreleasePool::current().drain();
    dispatcher_.markSceneGraphDirty();
}

}  // namespace qe
