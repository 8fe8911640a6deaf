#pragma once
// Gesture recognition from single-touch events: tap and double tap, long press, pan, pinch,
// rotation and swipe, tracking at most two fingers. Recognized gestures are reference-counted
// records handed to a TGestureHandler; the record is valid during the call only (a handler
// that keeps one retains it).
#include <cstdint>
#include <functional>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace qe {
class Event;
class Node;
class Touch;
}  // namespace qe

// ---- Records ------------------------------------------------------------------------------

class TGesture : public qe::Ref {
  public:
    ~TGesture() override = default;
    virtual int getID() const { return id; }
    virtual void setID(int value) { id = value; }
    virtual qe::Vec2 getLocation() const { return location; }
    virtual void setLocation(qe::Vec2 value) { location = value; }

  protected:
    int32_t id = 0;
    qe::Vec2 location;
};

class TGestureTap : public TGesture {
  public:
    virtual int getNumClicks() const { return numClicks; }
    virtual void setNumClicks(int value) { numClicks = value; }

  protected:
    int32_t numClicks = 1;
};

class TGestureLongPress : public TGesture {
  public:
    virtual float getThreshold() const { return threshold; }
    virtual void setThreshold(float value) { threshold = value; }

  protected:
    float threshold = 0;
};

class TGesturePan : public TGesture {
  public:
    virtual qe::Vec2 getTranslation() const { return translation; }
    virtual void setTranslation(qe::Vec2 value) { translation = value; }

  protected:
    qe::Vec2 translation;
};

class TGesturePinch : public TGesture {
  public:
    virtual float getScale() const { return scale; }
    virtual void setScale(float value) { scale = value; }

  protected:
    float scale = 1;
};

class TGestureRotation : public TGesture {
  public:
    // Degrees.
    virtual float getRotation() const { return rotation; }
    virtual void setRotation(float value) { rotation = value; }

  protected:
    float rotation = 0;
};

class TGestureSwipe : public TGesture {
  public:
    virtual qe::Vec2 getEndLocation() const { return endLocation; }
    virtual void setEndLocation(qe::Vec2 value) { endLocation = value; }
    virtual float getDuration() const { return duration; }
    virtual void setDuration(float value) { duration = value; }

    // Direction codes: 1 up, 3 up-right, 7 right, 6 down-right, 4 down, 5 down-left, 8 left,
    // 2 up-left; 0 when the angle is not a number. A zero-length swipe counts as up.
    enum Direction {
        NONE = 0,
        UP = 1,
        UP_LEFT = 2,
        UP_RIGHT = 3,
        DOWN = 4,
        DOWN_LEFT = 5,
        DOWN_RIGHT = 6,
        RIGHT = 7,
        LEFT = 8
    };
    int getDirection() const;

  protected:
    qe::Vec2 endLocation;
    float duration = 0;
};

// ---- Handler ------------------------------------------------------------------------------

class TGestureHandler {
  public:
    virtual ~TGestureHandler() = default;
    virtual void onGestureTap(TGestureTap* gesture) {}
    virtual void onGestureLongPress(TGestureLongPress* gesture) {}
    virtual void onGesturePan(TGesturePan* gesture) {}
    virtual void onGesturePinch(TGesturePinch* gesture) {}
    virtual void onGestureRotation(TGestureRotation* gesture) {}
    virtual void onGestureSwipe(TGestureSwipe* gesture) {}
};

// ---- Recognizers --------------------------------------------------------------------------

class TGestureRecognizer : public qe::Ref {
  public:
    // Seconds on the clock that gesture timing reads: the wall clock unless replaced.
    static double now();
    // Replaces the clock (an empty function restores the wall clock).
    static void setClock(std::function<double()> clock);
    // Times gestures by the director's total time (headless runs on a virtual clock).
    static void useDirectorClock();

    TGestureRecognizer();
    ~TGestureRecognizer() override;

    virtual bool getTapEnabled() const { return tapEnabled; }
    virtual void setTapEnabled(bool v) { tapEnabled = v; }
    virtual bool getDoubleTapEnabled() const { return doubleTapEnabled; }
    virtual void setDoubleTapEnabled(bool v) { doubleTapEnabled = v; }
    virtual bool getLongPressEnabled() const { return longPressEnabled; }
    virtual void setLongPressEnabled(bool v) { longPressEnabled = v; }
    virtual bool getPanEnabled() const { return panEnabled; }
    virtual void setPanEnabled(bool v) { panEnabled = v; }
    virtual bool getPinchEnabled() const { return pinchEnabled; }
    virtual void setPinchEnabled(bool v) { pinchEnabled = v; }
    virtual bool getRotationEnabled() const { return rotationEnabled; }
    virtual void setRotationEnabled(bool v) { rotationEnabled = v; }
    virtual bool getSwipeEnabled() const { return swipeEnabled; }
    virtual void setSwipeEnabled(bool v) { swipeEnabled = v; }
    virtual qe::Vec2 getTapFingerMoveTolerance() const { return tapFingerMoveTolerance; }
    virtual void setTapFingerMoveTolerance(qe::Vec2 v) { tapFingerMoveTolerance = v; }
    virtual float getTapThreshold() const { return tapThreshold; }
    virtual void setTapThreshold(float v) { tapThreshold = v; }
    virtual float getDoubleTapInterval() const { return doubleTapInterval; }
    virtual void setDoubleTapInterval(float v) { doubleTapInterval = v; }
    virtual float getLongPressThreshold() const { return longPressThreshold; }
    virtual void setLongPressThreshold(float v) { longPressThreshold = v; }
    virtual bool getTapRequiresDoubleTapRecognitionToFail() const {
        return tapRequiresDoubleTapRecognitionToFail;
    }
    virtual void setTapRequiresDoubleTapRecognitionToFail(bool v) {
        tapRequiresDoubleTapRecognitionToFail = v;
    }
    virtual float getRotationFingersDistanceChangeTolerance() const {
        return rotationFingersDistanceChangeTolerance;
    }
    virtual void setRotationFingersDistanceChangeTolerance(float v) {
        rotationFingersDistanceChangeTolerance = v;
    }
    virtual float getPinchFingersDistanceChangeTolerance() const {
        return pinchFingersDistanceChangeTolerance;
    }
    virtual void setPinchFingersDistanceChangeTolerance(float v) {
        pinchFingersDistanceChangeTolerance = v;
    }
    virtual float getSwipeThreshold() const { return swipeThreshold; }
    virtual void setSwipeThreshold(float v) { swipeThreshold = v; }
    virtual int getLastTapID() const { return lastTapID; }
    virtual int getLastLongPressID() const { return lastLongPressID; }
    virtual int getLastPanID() const { return lastPanID; }
    virtual int getLastPinchID() const { return lastPinchID; }
    virtual int getLastRotationID() const { return lastRotationID; }
    virtual int getLastSwipeID() const { return lastSwipeID; }
    virtual TGestureHandler* getGestureHandler() const { return gestureHandler; }
    // Not retained.
    virtual void setGestureHandler(TGestureHandler* handler) { gestureHandler = handler; }

    // Restores the defaults: every setting, the last ids (-1) and no handler.
    virtual bool init();

    // Feed every single-touch event here. onTouchBegan never claims the touch (returns false).
    virtual bool onTouchBegan(qe::Touch* touch, qe::Event* event) = 0;
    virtual void onTouchMoved(qe::Touch* touch, qe::Event* event) = 0;
    virtual void onTouchEnded(qe::Touch* touch, qe::Event* event) = 0;
    virtual void onTouchCancelled(qe::Touch* touch, qe::Event* event) = 0;

    // Record the gesture's id as the last of its kind, then pass it to the handler if any.
    virtual void fireTapEvent(TGestureTap* gesture);
    virtual void fireLongPressEvent(TGestureLongPress* gesture);
    virtual void firePanEvent(TGesturePan* gesture);
    virtual void firePinchEvent(TGesturePinch* gesture);
    virtual void fireRotationEvent(TGestureRotation* gesture);
    virtual void fireSwipeEvent(TGestureSwipe* gesture);

  protected:
    bool tapEnabled = true;
    bool doubleTapEnabled = true;
    bool longPressEnabled = true;
    bool panEnabled = true;
    bool pinchEnabled = true;
    bool rotationEnabled = true;
    bool swipeEnabled = true;
    qe::Vec2 tapFingerMoveTolerance{10, 10};
    float tapThreshold = 1.0f;
    float doubleTapInterval = 0.3f;
    float longPressThreshold = 1.0f;
    bool tapRequiresDoubleTapRecognitionToFail = true;
    float rotationFingersDistanceChangeTolerance = 0.5f;
    float pinchFingersDistanceChangeTolerance = 0.1f;
    float swipeThreshold = 0.3f;
    int32_t lastTapID = -1;
    int32_t lastLongPressID = -1;
    int32_t lastPanID = -1;
    int32_t lastPinchID = -1;
    int32_t lastRotationID = -1;
    int32_t lastSwipeID = -1;
    TGestureHandler* gestureHandler = nullptr;
};

// The two-finger recognizer. Its timers (long press, delayed single tap) run on the director's
// scheduler with the recognizer as target and are cancelled when it is destroyed.
class TSimpleGestureRecognizer : public TGestureRecognizer {
  public:
    // Autoreleased, init() already run.
    static TSimpleGestureRecognizer* create();

    TSimpleGestureRecognizer() = default;
    ~TSimpleGestureRecognizer() override;

    // Restores the defaults and lets go of any touch and gesture in progress.
    bool init() override;

    bool onTouchBegan(qe::Touch* touch, qe::Event* event) override;
    void onTouchMoved(qe::Touch* touch, qe::Event* event) override;
    void onTouchEnded(qe::Touch* touch, qe::Event* event) override;
    void onTouchCancelled(qe::Touch* touch, qe::Event* event) override;

  private:
    void releaseHeld();
    void recognizeTwoFingers();
    void runTapSteps();
    void runSwipeStep();
    void endFirstTouch();
    void longPressCheck();
    void tapActivation();
    void startTimer(const char* key, float delay, void (TSimpleGestureRecognizer::*check)());
    void cancelTimer(const char* key);

    qe::RefPtr<qe::Touch> firstTouch;
    qe::Vec2 firstTouchStart, firstTouchPrevious, firstTouchLocation;
    bool firstTouchMoved = false;
    double firstTouchBeganTime = 0, firstTouchEndTime = 0;

    qe::RefPtr<qe::Touch> secondTouch;
    qe::Vec2 secondTouchStart, secondTouchPrevious, secondTouchLocation;
    bool secondTouchMoved = false;

    bool tapCandidate = false;
    qe::RefPtr<TGestureTap> pendingTap;
    double pendingTapEndTime = 0;
    bool tapPending = false;
    bool longPressArmed = false;

    qe::RefPtr<TGesturePan> panGesture;
    qe::RefPtr<TGesturePinch> pinchGesture;
    qe::RefPtr<TGestureRotation> rotationGesture;
};

// True when `point` (world space), taken into the node's own space, lies in the rectangle
// from (0, 0) to the node's content size, edges included.
bool NodeContainsPoint(qe::Node* node, const qe::Vec2& point);
