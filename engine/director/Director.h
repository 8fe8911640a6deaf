#pragma once
// The director: running scene and transitions, frame loop on a real or virtual clock, design
// resolution, and the main-thread queue (the only way another thread reaches game code).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Types.h"
#include "engine/director/Scheduler.h"
#include "engine/input/EventDispatcher.h"

namespace qe {

class Scene;
class Renderer;

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL };

class Director {
  public:
    static Director& getInstance();

    // View and resolution.
    void setFrameSize(float widthPx, float heightPx);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getWinSize() const { return designSize_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getResolutionScale() const { return scaleX_; }
    // Screen pixel (origin top-left) to world point (origin bottom-left).
    Vec2 convertFramePixelToWorld(Vec2 px) const;
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }
    bool hasView() const { return hasView_; }
    void setHasView(bool v) { hasView_ = v; }

    // Scenes.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    Scene* getRunningScene() const { return runningScene_; }
    // Ends the application at the end of the frame (the back key on the main menu).
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    // Frame loop.
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    void mainLoop(double dt);
    void mainLoop() { mainLoop(interval_); }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    double getTotalTime() const { return totalTime_; }
    uint64_t getTotalFrames() const { return frames_; }

    // Draws through this renderer at the end of each frame (nullptr: logic only).
    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* getRenderer() const { return renderer_; }
    void drawScene();

    // Runs on the main thread at the start of the next frame; callable from any thread.
    void runOnMainThread(std::function<void()> fn);
    // Runs at once when called on the main thread, else queues like runOnMainThread.
    void performOnMainThread(std::function<void()> fn);
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }
    void processMainThreadQueue();

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actionManager_; }
    EventDispatcher& getEventDispatcher() { return dispatcher_; }

    // Tears down the scenes (tests reset between cases).
    void reset();

  private:
    Director();
    void setNextScene();

    Size frameSize_{1136, 640};
    Size designSize_{480, 320};
    ResolutionPolicy policy_ = ResolutionPolicy::NO_BORDER;
    float scaleX_ = 1, scaleY_ = 1;
    float contentScale_ = 1;
    bool hasView_ = false;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    std::vector<Scene*> stack_;
    bool endRequested_ = false;
    double interval_ = 1.0 / 60;
    bool displayStats_ = false;
    bool animating_ = true;
    bool paused_ = false;
    double totalTime_ = 0;
    uint64_t frames_ = 0;
    Renderer* renderer_ = nullptr;
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    Scheduler scheduler_;
    ActionManager actionManager_;
    EventDispatcher dispatcher_;
};

// Implemented by the window and offscreen renderers.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void render(Scene* scene) = 0;
    // Writes the last frame as a PNG of the screen size; false with `error` set when it cannot.
    virtual bool saveScreenshot(const std::string& path, std::string& error) {
        error = "this renderer keeps no pixels; start with --renderer offscreen";
        return false;
    }
};

}  // namespace qe
