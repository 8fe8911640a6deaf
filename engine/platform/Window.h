#pragma once
// The desktop window host: opens an SDL window (accelerated renderer, software when that
// fails), keeps the director's frame size equal to the drawable size (so the design
// resolution policy holds on resize and on high-DPI screens), translates input (WindowInput)
// and runs the director's frame loop at its animation interval (60 frames a second), paced by
// vsync where the driver offers it. Frames that would show what is on the screen already are
// neither drawn nor presented, so a still screen costs little more than the update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/WindowInput.h"
#include "engine/render/SdlRenderer.h"

struct SDL_Window;

namespace qe {

struct WindowOptions {
    int width = 1136, height = 640;  // pixels
    std::string title = "Quintara";
    bool resizable = true;
    bool forceSoftware = false;  // skip the accelerated renderer
    bool vsync = true;           // where the driver offers it; the loop also paces itself
    uint64_t maxFrames = 0;      // stop after this many frames (0: until closed or ended)
};

class WindowHost {
  public:
    explicit WindowHost(const WindowOptions& options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // False when no window could be opened (see error()).
    bool isOpen() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }
    // Handles pending events; false once the window was closed or the director ended.
    bool pumpEvents();
    // One director frame of `dt` seconds (update and draw).
    void frame(double dt);
    SdlRenderer* renderer() const { return renderer_.get(); }
    bool isAccelerated() const { return renderer_ && !renderer_->isSoftware(); }
    // Re-reads the drawable size into the director.
    void updateFrameSize();

  private:
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    WindowInput input_;
    std::string error_;
    bool quit_ = false;
    bool ownsVideo_ = false;
};

// Opens the window, runs `onLaunch`, then frames until the window closes or the director ends.
// Returns 0, or 1 when no window can be opened.
int runWindowLoop(const WindowOptions& options, const std::function<void()>& onLaunch);

}  // namespace qe
