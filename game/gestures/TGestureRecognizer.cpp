/*
 * Turns the touch events of up to two tracked fingers into gesture records and passes them to one
 * handler. A touch is stored when it begins and may start the long-press timer; moves report pans
 * for one finger, or pinch and rotation once both fingers have moved; lifting the first finger
 * decides between tap and swipe. Timer callbacks check the flags and held objects again before
 * they report, since the state may have changed during the delay. Handlers may release the
 * recognizer or reset its state, so extra references are held around such calls.
 */
#include "game/gestures/TGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Node.h"

namespace {

// Separate keys let the two timers run side by side; starting one replaces only the timer with its
// own key.
constexpr const char* kLongPressTimer = "TSimpleGestureRecognizer.longPress";
constexpr const char* kTapTimer = "TSimpleGestureRecognizer.tapActivation";
constexpr float kDegreesPerRadian = 57.2958f;
constexpr float kSwipeDegreesPerRadian = 57.29578f;
// Two taps pair into a double tap when they are closer than 20 points.
constexpr float kDoubleTapMaxDistanceSquared = 400.0f;

// One clock shared by all recognizers, created on first use.
std::function<double()>& clockSource() {
    static std::function<double()> clock;
    return clock;
}

// A new record holding the one reference the caller owns.
template <class T>
qe::RefPtr<T> makeRecord() {
    T* raw = new T();
    qe::RefPtr<T> record(raw);
    // Gives back the reference that came with new. This has to follow the construction of the
    // RefPtr, which by then holds its own.
    raw->release();
    return record;
}

// max(last + 1, 0); past the largest id the count starts again at 0.
int nextID(int32_t lastID) {
    // The limit is tested before adding, because last + 1 would overflow a signed integer. The
    // initial -1 gives 0 as the first id.
    return lastID == std::numeric_limits<int32_t>::max() ? 0 : std::max(lastID + 1, 0);
}

// Signed angle in radians from a to b: atan2 of the cross and dot products of the unit
// vectors, 0 when below the single-precision epsilon. A zero vector stays zero; a vector
// that is not finite gives NaN.
float signedAngle(qe::Vec2 a, qe::Vec2 b) {
    auto unit = [](qe::Vec2 v) {
        float length = v.length();
        return length > 0 || std::isnan(length) ? v / length : v;
    };
    a = unit(a);
    b = unit(b);
    float angle = std::atan2(a.cross(b), a.dot(b));
    return std::fabs(angle) < std::numeric_limits<float>::epsilon() ? 0.f : angle;
}

// Compares touch ids rather than pointers. An empty slot matches no finger.
bool sameFinger(const qe::RefPtr<qe::Touch>& held, const qe::Touch* touch) {
    return held && held->getID() == touch->getID();
}

}  // namespace

// ---- TGestureSwipe ------------------------------------------------------------------------

int TGestureSwipe::getDirection() const {
    qe::Vec2 v = endLocation - location;
    // The angle runs clockwise from straight up, in -180 to 180. A swipe from (10, 10) to (60, 10)
    // has v = (50, 0), giving 90 degrees and RIGHT. The finer conversion constant matters: with
    // 57.2958 a swipe straight down would come out slightly above 180 and match no range.
    float angle = signedAngle(v, qe::Vec2(0, 1)) * kSwipeDegreesPerRadian;
    if (angle >= -22.5f && angle < 22.5f) return UP;
    if (angle >= 22.5f && angle < 67.5f) return UP_RIGHT;
    if (angle >= 67.5f && angle < 112.5f) return RIGHT;
    if (angle >= 112.5f && angle < 157.5f) return DOWN_RIGHT;
    // Down lies where the angle wraps around, so it needs a range at each end.
    if ((angle >= 157.5f && angle <= 180.0f) || (angle >= -180.0f && angle < -157.5f)) return DOWN;
    if (angle >= -157.5f && angle < -112.5f) return DOWN_LEFT;
    if (angle >= -112.5f && angle < -67.5f) return LEFT;
    if (angle >= -67.5f && angle < -22.5f) return UP_LEFT;
    return NONE;
}

// ---- TGestureRecognizer -------------------------------------------------------------------

double TGestureRecognizer::now() {
    const auto& clock = clockSource();
    return clock ? clock() : qe::wallClockSeconds();
}

// Start and end times of a touch are subtracted from each other, so change the clock only while no
// touch or pending tap is in progress.
void TGestureRecognizer::setClock(std::function<double()> clock) {
    clockSource() = std::move(clock);
}

void TGestureRecognizer::useDirectorClock() {
    setClock([] { return qe::Director::getInstance().getTotalTime(); });
}

TGestureRecognizer::TGestureRecognizer() = default;
TGestureRecognizer::~TGestureRecognizer() = default;

bool TGestureRecognizer::init() {
    tapEnabled = doubleTapEnabled = longPressEnabled = panEnabled = true;
    pinchEnabled = rotationEnabled = swipeEnabled = true;
    tapFingerMoveTolerance = qe::Vec2(10, 10);
    tapThreshold = 1.0f;
    doubleTapInterval = 0.3f;
    longPressThreshold = 1.0f;
    tapRequiresDoubleTapRecognitionToFail = true;
    rotationFingersDistanceChangeTolerance = 0.5f;
    pinchFingersDistanceChangeTolerance = 0.1f;
    swipeThreshold = 0.3f;
    lastTapID = lastLongPressID = lastPanID = lastPinchID = lastRotationID = lastSwipeID = -1;
    // The handler is cleared as well, so it has to be set after create() or init().
    gestureHandler = nullptr;
    return true;
}

// The id is stored before the handler runs, so a handler that reads getLastTapID() sees the id of
// the gesture it was given. The other fire methods keep the same order.
void TGestureRecognizer::fireTapEvent(TGestureTap* gesture) {
    lastTapID = gesture->getID();
    if (gestureHandler) gestureHandler->onGestureTap(gesture);
}
void TGestureRecognizer::fireLongPressEvent(TGestureLongPress* gesture) {
    lastLongPressID = gesture->getID();
    if (gestureHandler) gestureHandler->onGestureLongPress(gesture);
}
void TGestureRecognizer::firePanEvent(TGesturePan* gesture) {
    lastPanID = gesture->getID();
    if (gestureHandler) gestureHandler->onGesturePan(gesture);
}
void TGestureRecognizer::firePinchEvent(TGesturePinch* gesture) {
    lastPinchID = gesture->getID();
    if (gestureHandler) gestureHandler->onGesturePinch(gesture);
}
void TGestureRecognizer::fireRotationEvent(TGestureRotation* gesture) {
    lastRotationID = gesture->getID();
    if (gestureHandler) gestureHandler->onGestureRotation(gesture);
}
void TGestureRecognizer::fireSwipeEvent(TGestureSwipe* gesture) {
    lastSwipeID = gesture->getID();
    if (gestureHandler) gestureHandler->onGestureSwipe(gesture);
}

// ---- TSimpleGestureRecognizer -------------------------------------------------------------

TSimpleGestureRecognizer* TSimpleGestureRecognizer::create() {
    return qe::createAutoreleased<TSimpleGestureRecognizer>();
}

TSimpleGestureRecognizer::~TSimpleGestureRecognizer() {
    // The timer callbacks capture a plain this pointer and must not outlive the object.
    qe::Director::getInstance().getScheduler().unscheduleAllForTarget(this);
}

bool TSimpleGestureRecognizer::init() {
    TGestureRecognizer::init();
    releaseHeld();
    return true;
}

// Emptying firstTouch and pendingTap also disarms timers still running, since their callbacks
// return when these are empty.
void TSimpleGestureRecognizer::releaseHeld() {
    firstTouch.reset();
    secondTouch.reset();
    pendingTap.reset();
    panGesture.reset();
    pinchGesture.reset();
    rotationGesture.reset();
}

void TSimpleGestureRecognizer::startTimer(const char* key, float delay,
                                          void (TSimpleGestureRecognizer::*check)()) {
    auto& scheduler = qe::Director::getInstance().getScheduler();
    // Dropping the earlier timer with this key makes the full delay start again.
    scheduler.unschedule(key, this);
    scheduler.schedule(
        [this, check](float) {
            qe::RefPtr<TSimpleGestureRecognizer> keepAlive(this);  // the handler may drop us
            (this->*check)();
        },
        this, 0, 0, delay, false, key);
}

void TSimpleGestureRecognizer::cancelTimer(const char* key) {
    qe::Director::getInstance().getScheduler().unschedule(key, this);
}

bool TSimpleGestureRecognizer::onTouchBegan(qe::Touch* touch, qe::Event*) {
    if (!touch) return false;
    // A new finger takes the first free slot, and a third finger is ignored. If the first finger
    // lifts while the second stays down, the next finger becomes the first again, but without a
    // long-press timer.
    if (!firstTouch) {
        firstTouch = touch;
        firstTouchStart = firstTouchPrevious = firstTouchLocation = touch->getLocation();
        firstTouchMoved = false;
        firstTouchBeganTime = firstTouchEndTime = now();
        tapCandidate = true;
        longPressArmed = false;
        if (longPressEnabled && !secondTouch) {
            startTimer(kLongPressTimer, longPressThreshold,
                       &TSimpleGestureRecognizer::longPressCheck);
            longPressArmed = true;
        }
    } else if (!secondTouch) {
        secondTouch = touch;
        secondTouchStart = secondTouchPrevious = secondTouchLocation = touch->getLocation();
        secondTouchMoved = false;
    }
    return false;
}

void TSimpleGestureRecognizer::onTouchMoved(qe::Touch* touch, qe::Event*) {
    if (!touch) return;
    qe::RefPtr<TSimpleGestureRecognizer> keepAlive(this);
    if (sameFinger(firstTouch, touch)) {
        firstTouchMoved = true;
        firstTouchPrevious = firstTouchLocation;
        firstTouchLocation = touch->getLocation();
        // The tolerance applies to each event's step, separately in x and y. Once a step exceeds
        // it, the touch stays ruled out as a tap until a new first touch begins.
        if ((tapEnabled || doubleTapEnabled) && tapCandidate) {
            qe::Vec2 step = touch->getDelta();
            if (std::fabs(step.x) > tapFingerMoveTolerance.x ||
                std::fabs(step.y) > tapFingerMoveTolerance.y)
                tapCandidate = false;
        }
        // There is no minimum distance for a pan, so a finger that shifts by 3 points reports a
        // pan and can still end as a tap.
        if (panEnabled && !secondTouch) {
            // One record serves the whole drag, so its pans share one id.
            if (!panGesture) {
                panGesture = makeRecord<TGesturePan>();
                panGesture->setID(nextID(lastPanID));
            }
            // The handler may reset panGesture, for instance through init(); the local reference
            // keeps the record alive until the call returns.
            qe::RefPtr<TGesturePan> pan = panGesture;
            pan->setLocation(firstTouchLocation);
            pan->setTranslation(firstTouchLocation - firstTouchPrevious);
            firePanEvent(pan.get());
        }
    } else if (sameFinger(secondTouch, touch)) {
        secondTouchMoved = true;
        secondTouchPrevious = secondTouchLocation;
        secondTouchLocation = touch->getLocation();
    } else {
        return;
    }
    // Both fingers must have moved at least once since they went down. After that, a move of
    // either one updates the gestures.
    if (firstTouch && secondTouch && firstTouchMoved && secondTouchMoved) recognizeTwoFingers();
}

void TSimpleGestureRecognizer::recognizeTwoFingers() {
    float d0 = firstTouchStart.distanceSquared(secondTouchStart);
    float d1 = firstTouchLocation.distanceSquared(secondTouchLocation);
    // Fingers on one point give no ratio to measure.
    if (!(d0 > 0) || !(d1 > 0)) return;
    // The distances are squared, hence the roots. Fingers that start 100 apart and are now 125
    // apart give sqrt(10000 / 15625) = 0.8, a change of 0.2 and a scale of 1.25. With the default
    // tolerances that reports both a pinch (above 0.1) and a rotation (below 0.5). At 200 apart
    // the change is 0.5, and only the pinch remains.
    float change = std::fabs(std::sqrt(d0 / d1) - 1.0f);
    qe::Vec2 startMidpoint = (firstTouchStart + secondTouchStart) / 2.0f;

    if (pinchEnabled && change > pinchFingersDistanceChangeTolerance) {
        // Scale is measured from the starting distance, not from the previous event, so a handler
        // should not multiply successive values together.
        float scale = std::sqrt(d1 / d0);
        qe::Vec2 centre = pinchGesture ? pinchGesture->getLocation() : startMidpoint;
        if (!pinchGesture) {
            pinchGesture = makeRecord<TGesturePinch>();
            pinchGesture->setID(nextID(lastPinchID));
        }
        qe::RefPtr<TGesturePinch> pinch = pinchGesture;
        pinch->setLocation(centre);
        pinch->setScale(scale);
        firePinchEvent(pinch.get());
    }

    // The handler may have ended the touches.
    if (!firstTouch || !secondTouch) return;
    if (rotationEnabled && change < rotationFingersDistanceChangeTolerance) {
        // The centre stays at the starting midpoint for the whole gesture, even when both fingers
        // drift.
        qe::Vec2 centre = rotationGesture ? rotationGesture->getLocation() : startMidpoint;
        float first = signedAngle(firstTouchLocation - centre, firstTouchStart - centre);
        float second = signedAngle(secondTouchLocation - centre, secondTouchStart - centre);
        // The finger that turned further decides: 5 and -20 degrees report -20. Angles go from the
        // current position back to the start, which makes clockwise turns positive. Like the
        // scale, the result is the total since the start.
        float angle = std::fabs(first) > std::fabs(second) ? first : second;
        if (!rotationGesture) {
            rotationGesture = makeRecord<TGestureRotation>();
            rotationGesture->setID(nextID(lastRotationID));
        }
        qe::RefPtr<TGestureRotation> rotation = rotationGesture;
        rotation->setLocation(centre);
        rotation->setRotation(angle * kDegreesPerRadian);
        fireRotationEvent(rotation.get());
    }
}

void TSimpleGestureRecognizer::onTouchEnded(qe::Touch* touch, qe::Event*) {
    if (!touch) return;
    qe::RefPtr<TSimpleGestureRecognizer> keepAlive(this);
    // Lifting the second finger ends only the two-finger gestures. The first finger stays tracked
    // and can go on panning with the same pan record.
    if (sameFinger(secondTouch, touch)) {
        secondTouch.reset();
        pinchGesture.reset();
        rotationGesture.reset();
        return;
    }
    if (!sameFinger(firstTouch, touch)) return;
    // When the first finger lifts while the second is still down, neither a tap nor a swipe is
    // considered.
    if (!secondTouch) {
        longPressArmed = false;
        firstTouchLocation = touch->getLocation();
        firstTouchEndTime = now();
        // Tap and swipe exclude each other. A swipe is tried only if some step broke the tap
        // tolerance or both kinds of tap are disabled.
        if ((tapEnabled || doubleTapEnabled) && tapCandidate)
            runTapSteps();
        else if (swipeEnabled)
            runSwipeStep();
    }
    endFirstTouch();
}

// Decides between single and double tap. With the defaults, a tap from 0.00 to 0.10 s is stored
// and its report delayed by 0.3 s. A second tap that begins at 0.25 s and 5 points away passes
// both tests (0.15 < 0.3 and 25 < 400), so one tap with two clicks is reported and the delayed
// single is dropped.
void TSimpleGestureRecognizer::runTapSteps() {
    // Taken out before the early return, so a press held too long also ends the chance to pair
    // with the earlier tap.
    qe::RefPtr<TGestureTap> previous = std::move(pendingTap);  // leaves pendingTap empty
    double previousEndTime = pendingTapEndTime;

    if (!(firstTouchEndTime - firstTouchBeganTime < tapThreshold)) return;  // held too long: no tap

    qe::RefPtr<TGestureTap> single = makeRecord<TGestureTap>();
    single->setID(nextID(lastTapID));
    single->setLocation(firstTouchStart);
    single->setNumClicks(1);

    // The interval runs from the end of the previous tap to the beginning of this one, so the
    // length of the second press does not count.
    bool isDouble =
        doubleTapEnabled && previous && firstTouchBeganTime - previousEndTime < doubleTapInterval &&
        previous->getLocation().distanceSquared(firstTouchStart) < kDoubleTapMaxDistanceSquared;

    if (tapEnabled) {
        if (isDouble && tapRequiresDoubleTapRecognitionToFail) {
            // the double tap stands in for this single tap
        } else if (!isDouble && doubleTapEnabled && tapRequiresDoubleTapRecognitionToFail) {
            // tapActivation later reports the record that is stored in pendingTap at the end of
            // this method.
            startTimer(kTapTimer, doubleTapInterval, &TSimpleGestureRecognizer::tapActivation);
            tapPending = true;
        } else {
            tapPending = false;
            fireTapEvent(single.get());
        }
    }
    if (isDouble) {
        // Keeps a timer still running from the first tap from reporting it as a single.
        tapPending = false;
        qe::RefPtr<TGestureTap> doubleTap = makeRecord<TGestureTap>();
        // Read again because the single tap may just have been fired. With a last id of 4, the
        // double tap gets 6 after a fired single and 5 otherwise.
        doubleTap->setID(nextID(lastTapID));
        doubleTap->setLocation(single->getLocation());
        doubleTap->setNumClicks(2);
        fireTapEvent(doubleTap.get());
    }
    // The tap is stored even if it was already reported, since pairing needs its place and end
    // time. A double tap is not stored, so a third quick tap starts a new pair.
    if (doubleTapEnabled && !isDouble) {
        pendingTap = single;
        pendingTapEndTime = firstTouchEndTime;
    }
}

void TSimpleGestureRecognizer::runSwipeStep() {
    double duration = firstTouchEndTime - firstTouchBeganTime;
    // Only the duration is limited; there is no minimum length for a swipe.
    if (!(duration < swipeThreshold)) return;
    qe::RefPtr<TGestureSwipe> swipe = makeRecord<TGestureSwipe>();
    swipe->setID(nextID(lastSwipeID));
    swipe->setLocation(firstTouchStart);
    swipe->setEndLocation(firstTouchLocation);
    swipe->setDuration(static_cast<float>(duration));
    fireSwipeEvent(swipe.get());
}

// Leaves secondTouch and pendingTap alone: the other finger may still be down, and the stored tap
// has to wait for a possible partner.
void TSimpleGestureRecognizer::endFirstTouch() {
    firstTouch.reset();
    panGesture.reset();
    pinchGesture.reset();
    rotationGesture.reset();
}

// A cancelled finger is let go without reporting a tap or swipe.
void TSimpleGestureRecognizer::onTouchCancelled(qe::Touch* touch, qe::Event*) {
    if (!touch) return;
    if (sameFinger(firstTouch, touch))
        firstTouch.reset();
    else if (sameFinger(secondTouch, touch))
        secondTouch.reset();
}

void TSimpleGestureRecognizer::longPressCheck() {
    // Lifting or moving the finger does not stop the timer, so the conditions are tested here.
    // longPressArmed covers a new first finger that went down beside a held second one: the old
    // timer may still run, but must not count for it.
    if (!longPressArmed || !firstTouch || firstTouchMoved) return;
    qe::RefPtr<TGestureLongPress> press = makeRecord<TGestureLongPress>();
    press->setID(nextID(lastLongPressID));
    press->setLocation(firstTouchStart);
    press->setThreshold(longPressThreshold);
    fireLongPressEvent(press.get());
}

void TSimpleGestureRecognizer::tapActivation() {
    // A double tap has cleared tapPending, and an overlong press has emptied pendingTap; in both
    // cases the single tap is no longer due.
    if (!tapPending || !pendingTap) return;
    qe::RefPtr<TGestureTap> tap = pendingTap;
    fireTapEvent(tap.get());
}

// ---- NodeContainsPoint --------------------------------------------------------------------

bool NodeContainsPoint(qe::Node* node, const qe::Vec2& point) {
    if (!node) return false;
    // Testing in the node's own space lets a plain rectangle from the origin serve wherever the
    // node is placed.
    qe::Vec2 local = node->convertToNodeSpace(point);
    const qe::Size& size = node->getContentSize();
    return qe::Rect(0, 0, size.width, size.height).containsPoint(local);
}
