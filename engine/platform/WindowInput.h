#pragma once
// SDL input to the engine's touches and keys, the way a player uses a phone game on a desktop:
// - the left mouse button is a finger;
// - a right-button drag is a one-finger drag that never taps (it starts when the mouse first
//   moves and ends cancelled, so buttons under it do not fire);
// - the mouse wheel scrolls the scroll view under the pointer, and elsewhere (like a trackpad
//   pinch) becomes a two-finger pinch around the pointer that lasts until the wheel rests;
// - touch-screen fingers are fingers;
// - Esc (and the Android back key) is the back key; typed text, Backspace and Return go to the
//   focused edit box.
#include <map>
#include <vector>

#include "engine/base/Types.h"

union SDL_Event;

namespace qe {

class Touch;

class WindowInput {
  public:
    // Two fingers this far apart (design points) start a wheel pinch; each wheel notch scales
    // their distance by kPinchStep; the pinch ends kPinchRestSeconds after the last notch.
    static constexpr float kPinchStartDistance = 80;
    static constexpr float kPinchStep = 1.15f;
    static constexpr double kPinchRestSeconds = 0.25;
    // Points a wheel notch scrolls a scroll view.
    static constexpr float kWheelScrollPoints = 24;

    WindowInput() = default;
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // Drawable pixels per window coordinate (high-DPI windows report mouse positions in window
    // coordinates); the window's size in its own coordinates, for touch-screen fingers.
    void setPixelRatio(float r) { pixelRatio_ = r; }
    void setWindowSize(int w, int h) {
        windowW_ = w;
        windowH_ = h;
    }

    // Translates one event; `now` is the clock in seconds. True when the event was used.
    bool handle(const SDL_Event& e, double now);
    // Ends a wheel pinch that has rested; call once a frame.
    void tick(double now);
    // Lifts every finger (cancelled), e.g. when the window loses focus.
    void cancelAll();

    bool isPinching() const { return pinchA_ != nullptr; }

  private:
    Vec2 toWorld(float windowX, float windowY) const;
    void dispatch(int code, const std::vector<Touch*>& touches);
    void key(int keyCode, bool pressed);
    void wheel(Vec2 world, float notchesX, float notchesY, double now);
    void pinchBy(Vec2 world, float factor, double now);
    void endPinch();

    float pixelRatio_ = 1;
    Vec2 lastMouse_;  // window coordinates
    int windowW_ = 0, windowH_ = 0;
    Touch* mouse_ = nullptr;  // left button finger
    bool rightDown_ = false;
    Vec2 rightStart_;
    Touch* rightDrag_ = nullptr;
    Touch *pinchA_ = nullptr, *pinchB_ = nullptr;
    Vec2 pinchCentre_;
    float pinchScale_ = 1;
    double lastPinch_ = 0;
    std::map<long long, Touch*> fingers_;
    int nextFingerId_ = 10;
};

}  // namespace qe
