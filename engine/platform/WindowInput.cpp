/*
 * Turns SDL events into touch and key events and sends them through the director's dispatcher.
 * handle() is the way in: it converts positions to world coordinates with toWorld() and keeps one
 * Touch per finger or drag from BEGAN until ENDED or CANCELLED, then releases it. The wheel and
 * trackpad gestures bring no event for their end, so pinchBy() stores the time of the last change
 * and tick(), given the same clock, closes the pinch after a rest. cancelAll() closes whatever is
 * still open.
 */
#include "engine/platform/WindowInput.h"

#include <SDL_events.h>

#include <cmath>

#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/ScrollView.h"

namespace qe {
namespace {

// Ids keep simultaneous gestures apart for listeners; touch-screen fingers take theirs from
// nextFingerId_, which starts at 10.
constexpr int kMouseId = 0, kRightDragId = 1, kPinchIdA = 100, kPinchIdB = 101;

// dispatch() is declared with a plain int so the header need not know the enum; this converts
// back.
EventTouch::EventCode codeOf(int c) {
    return static_cast<EventTouch::EventCode>(c);
}
constexpr int BEGAN = static_cast<int>(EventTouch::EventCode::BEGAN);
constexpr int MOVED = static_cast<int>(EventTouch::EventCode::MOVED);
constexpr int ENDED = static_cast<int>(EventTouch::EventCode::ENDED);
constexpr int CANCELLED = static_cast<int>(EventTouch::EventCode::CANCELLED);

void drop(Touch*& t) {
    if (t) t->release();
    t = nullptr;
}

}  // namespace

// Releases the touches still held without dispatching anything, so listeners get no CANCELLED from
// here; cancelAll() is the call that tells them.
WindowInput::~WindowInput() {
    drop(mouse_);
    drop(rightDrag_);
    drop(pinchA_);
    drop(pinchB_);
    for (auto& [id, t] : fingers_) t->release();
}

// Window coordinates become drawable pixels first: with a pixel ratio of 2, a mouse at x = 300 is
// frame pixel 600.
Vec2 WindowInput::toWorld(float x, float y) const {
    return Director::getInstance().convertFramePixelToWorld({x * pixelRatio_, y * pixelRatio_});
}

void WindowInput::dispatch(int code, const std::vector<Touch*>& touches) {
    EventTouch ev(codeOf(code), touches);
    Director::getInstance().getEventDispatcher().dispatchTouchEvent(ev);
}

void WindowInput::key(int keyCode, bool pressed) {
    EventKeyboard ev(static_cast<KeyCode>(keyCode), pressed);
    Director::getInstance().getEventDispatcher().dispatchKeyEvent(ev);
}

bool WindowInput::handle(const SDL_Event& e, double now) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: {
            // SDL also reports touch-screen fingers as a synthetic mouse. Those events are dropped
            // here and in the two mouse cases below, or one finger would act as two touches.
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            Vec2 p = toWorld(float(e.button.x), float(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT && !mouse_) {
                mouse_ = new Touch(kMouseId, p);
                dispatch(BEGAN, {mouse_});
                return true;
            }
            // A right press sends nothing yet; the touch is only made once the mouse leaves this
            // point.
            if (e.button.button == SDL_BUTTON_RIGHT && !rightDown_) {
                rightDown_ = true;
                rightStart_ = p;
                return true;
            }
            return false;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            lastMouse_ = {float(e.motion.x), float(e.motion.y)};
            Vec2 p = toWorld(float(e.motion.x), float(e.motion.y));
            bool used = false;
            if (mouse_ && p != mouse_->getLocation()) {
                mouse_->moveTo(p);
                dispatch(MOVED, {mouse_});
                used = true;
            }
            if (rightDown_ && p != rightStart_) {
                if (!rightDrag_) {
                    // The touch begins where the button went down, not where the mouse is now, so
                    // the MOVED that follows carries the whole distance.
                    rightDrag_ = new Touch(kRightDragId, rightStart_);
                    dispatch(BEGAN, {rightDrag_});
                }
                if (rightDrag_ && p != rightDrag_->getLocation()) {
                    rightDrag_->moveTo(p);
                    dispatch(MOVED, {rightDrag_});
                }
                used = true;
            }
            return used;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            Vec2 p = toWorld(float(e.button.x), float(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT && mouse_) {
                // Brings the touch to the release point before it ends, so listeners see the last
                // stretch as a move.
                if (p != mouse_->getLocation()) {
                    mouse_->moveTo(p);
                    dispatch(MOVED, {mouse_});
                }
                Touch* t = mouse_;
                // Cleared before dispatching, so code run by a listener finds no live mouse touch
                // and cannot release it a second time.
                mouse_ = nullptr;
                dispatch(ENDED, {t});
                t->release();
                return true;
            }
            if (e.button.button == SDL_BUTTON_RIGHT && rightDown_) {
                rightDown_ = false;
                if (rightDrag_) {
                    Touch* t = rightDrag_;
                    rightDrag_ = nullptr;
                    dispatch(CANCELLED, {t});  // a drag, never a tap
                    t->release();
                }
                return true;
            }
            return false;
        }
        case SDL_MOUSEWHEEL: {
            // Kept in window coordinates because the multigesture case uses the last pointer
            // position as its pinch centre.
            lastMouse_ = {float(e.wheel.mouseX), float(e.wheel.mouseY)};
            float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            wheel(toWorld(lastMouse_.x, lastMouse_.y), dx, dy, now);
            return true;
        }
        case SDL_MULTIGESTURE: {
            // Tiny changes are ignored so that they neither start a pinch nor keep one alive. A
            // dDist of 0.05 gives the factor 1.2.
            if (std::fabs(e.mgesture.dDist) < 1e-4f) return false;
            pinchBy(toWorld(lastMouse_.x, lastMouse_.y), 1 + e.mgesture.dDist * 4, now);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so they are scaled by its
            // size; setWindowSize() must have been called first, or every finger lands on the
            // origin.
            Vec2 p = toWorld(e.tfinger.x * float(windowW_), e.tfinger.y * float(windowH_));
            auto it = fingers_.find(static_cast<long long>(e.tfinger.fingerId));
            if (e.type == SDL_FINGERDOWN) {
                if (it != fingers_.end()) return false;
                Touch* t = new Touch(nextFingerId_++, p);
                fingers_[static_cast<long long>(e.tfinger.fingerId)] = t;
                dispatch(BEGAN, {t});
            } else if (it != fingers_.end()) {
                // Motion and lift share this path, so a lift at a new position sends MOVED before
                // ENDED. Events for an unknown finger, such as one already cancelled, count as
                // used but send nothing.
                Touch* t = it->second;
                if (p != t->getLocation()) {
                    t->moveTo(p);
                    dispatch(MOVED, {t});
                }
                if (e.type == SDL_FINGERUP) {
                    fingers_.erase(it);
                    dispatch(ENDED, {t});
                    t->release();
                }
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    // Auto-repeat is swallowed, so holding the key goes back only once.
                    if (!e.key.repeat) key(static_cast<int>(KeyCode::KEY_BACK), down);
                    return true;
                case SDLK_BACKSPACE:
                    // Repeats do count here, so holding Backspace keeps deleting. The key event is
                    // sent only when no edit box took the press; the release is sent either way.
                    if (down && EditBox::deleteBackwardFocused()) return true;
                    key(static_cast<int>(KeyCode::KEY_BACKSPACE), down);
                    return true;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    if (down && !e.key.repeat && EditBox::returnFocused()) return true;
                    key(static_cast<int>(KeyCode::KEY_ENTER), down);
                    return true;
                case SDLK_MENU:
                    key(static_cast<int>(KeyCode::KEY_MENU), down);
                    return true;
                default:
                    return false;
            }
        }
        case SDL_TEXTINPUT:
            return EditBox::typeIntoFocused(e.text.text);
        case SDL_WINDOWEVENT:
            // The button or finger may be lifted while another window has the focus, and that
            // release might not arrive here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                cancelAll();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void WindowInput::wheel(Vec2 world, float nx, float ny, double now) {
    // Over a list the wheel scrolls it (content moves up for a notch towards the user).
    if (!isPinching() &&
        ScrollView::scrollWheelAt(world, Vec2{-nx * kWheelScrollPoints, -ny * kWheelScrollPoints}))
        return;
    // Sideways movement alone would give a factor of 1 and start a pinch that changes nothing.
    if (ny == 0) return;
    // Notches multiply: two away from the user give 1.15 * 1.15 = 1.3225, and one back gives about
    // 0.87.
    pinchBy(world, std::pow(kPinchStep, ny), now);
}

void WindowInput::pinchBy(Vec2 world, float factor, double now) {
    float half = kPinchStartDistance / 2;
    if (!pinchA_) {
        // The centre stays where the pinch began; later calls pass their own position, but it is
        // not used.
        pinchCentre_ = world;
        pinchScale_ = 1;
        pinchA_ = new Touch(kPinchIdA, {world.x - half, world.y});
        pinchB_ = new Touch(kPinchIdB, {world.x + half, world.y});
        dispatch(BEGAN, {pinchA_});
        dispatch(BEGAN, {pinchB_});
    }
    // The scale builds up over the whole pinch. With half = 40 the limits keep each finger between
    // 2 and 800 points from the centre.
    pinchScale_ = std::clamp(pinchScale_ * factor, 0.05f, 20.f);
    float d = half * pinchScale_;
    pinchA_->moveTo({pinchCentre_.x - d, pinchCentre_.y});
    pinchB_->moveTo({pinchCentre_.x + d, pinchCentre_.y});
    // Both fingers travel in one event, so a listener never sees the distance with only one of
    // them moved.
    dispatch(MOVED, {pinchA_, pinchB_});
    lastPinch_ = now;
}

void WindowInput::endPinch() {
    if (!pinchA_) return;
    Touch *a = pinchA_, *b = pinchB_;
    // isPinching() is already false while the listeners handle the two cancellations.
    pinchA_ = pinchB_ = nullptr;
    // Lifted as cancelled: the fingers were never a tap.
    dispatch(CANCELLED, {b});
    dispatch(CANCELLED, {a});
    a->release();
    b->release();
}

void WindowInput::tick(double now) {
    if (pinchA_ && now - lastPinch_ >= kPinchRestSeconds) endPinch();
}

void WindowInput::cancelAll() {
    endPinch();
    for (Touch** t : {&mouse_, &rightDrag_}) {
        if (!*t) continue;
        Touch* touch = *t;
        *t = nullptr;
        dispatch(CANCELLED, {touch});
        touch->release();
    }
    // Without this, the next mouse motion would start a right drag from the old press point.
    rightDown_ = false;
    for (auto& [id, t] : fingers_) {
        dispatch(CANCELLED, {t});
        t->release();
    }
    fingers_.clear();
}

}  // namespace qe
