// Pan and pinch of the table with the pinch zoom style, fed by the gesture recognizer.
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/input/EventListener.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"

namespace {
constexpr int kGesturePriority = -256;
// Where the table's position goes whenever a pinch shrinks it, wherever the fingers are.
constexpr qe::Vec2 kPinchOutCentre{240, 160};
}  // namespace

void KXGameplay::initGestureRecognizer() {
    recognizer_ = TSimpleGestureRecognizer::create();
    // The touch callbacks below capture this raw pointer, so recognizer_ must keep the object
    // alive for as long as the listener is registered.
    TSimpleGestureRecognizer* r = recognizer_.get();
    r->setGestureHandler(this);
    r->setTapEnabled(false);
    r->setDoubleTapEnabled(true);
    r->setLongPressEnabled(false);
    r->setPanEnabled(true);
    r->setPinchEnabled(true);
    r->setRotationEnabled(false);
    r->setSwipeEnabled(false);
    r->setTapRequiresDoubleTapRecognitionToFail(false);
    // With any other zoom style the recognizer is set up, but this method connects no touches to
    // it, so it has nothing to turn into a pan or pinch.
    if (KXSharedData::getSharedInstance()->zoomType != "ZOOM_PINCH") return;

    // Claims every touch without swallowing it, so that the recognizer sees each move and end
    // while the menus below still get their taps.
    auto* listener = qe::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [r](qe::Touch* t, qe::Event* e) {
        r->onTouchBegan(t, e);
        return true;
    };
    listener->onTouchMoved = [r](qe::Touch* t, qe::Event* e) { r->onTouchMoved(t, e); };
    listener->onTouchEnded = [r](qe::Touch* t, qe::Event* e) { r->onTouchEnded(t, e); };
    listener->onTouchCancelled = [r](qe::Touch* t, qe::Event* e) { r->onTouchCancelled(t, e); };
    qe::Director::getInstance().getEventDispatcher().addEventListenerWithFixedPriority(
        listener, kGesturePriority);
    gestureListener_ = listener;
}

void KXGameplay::onGesturePan(TGesturePan* pan) {
    // A new ID means a new gesture. Whether it counts is settled once, at its first call: a drag
    // that starts beside the table does not move it, even after crossing onto it.
    if (pan->getID() != panId_) {
        panId_ = pan->getID();
        panInside_ = boardLayer->getBoundingBox().containsPoint(pan->getLocation());
    }
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    if (panInside_) {
        // The step is tried on a copy of the box first, so a refused one leaves the table
        // untouched.
        qe::Rect moved = boardLayer->getBoundingBox();
        moved.origin = moved.origin + pan->getTranslation();
        const qe::Vec2 topRight{origin.x + visible.width, origin.y + visible.height};
        // Both screen corners must stay covered, or a gap would show beside the table. With a 480
        // x 320 screen and the box at (-30, -20), 600 x 400 in size, a step of 20 to the right
        // leaves the left edge at -10 and is taken; a step of 40 puts it at 10 and is refused.
        // Refused steps are dropped whole, not shortened to fit.
        if (moved.containsPoint({0, 0}) && moved.containsPoint(topRight) && panEnabled)
            boardLayer->setPosition(boardLayer->getPosition() + pan->getTranslation());
    }
    const qe::Rect box = boardLayer->getBoundingBox();
    qe::log("origin : %f, %f", box.origin.x, box.origin.y);
    qe::log("size : %f, %f", box.size.width, box.size.height);
    qe::log("Content : %f, %f", boardWidth, boardHeight);
    qe::log("Position %f, %f ", boardLayer->getPositionX(), boardLayer->getPositionY());
    qe::log("-- layer Content : %f, %f", getContentSize().width, getContentSize().height);
}

void KXGameplay::onGesturePinch(TGesturePinch* pinch) {
    if (pinch->getID() != pinchId_) {
        pinchId_ = pinch->getID();
        pinchInside_ = boardLayer->getBoundingBox().containsPoint(pinch->getLocation());
        // Kept for the whole gesture, because the pinch factor is applied to the scale at its
        // start. Applying it to the current scale would compound it at every call.
        pinchStartScale_ = boardLayer->getScale();
    }
    const float screenScale = KXSharedData::getSharedInstance()->screenScale;
    float s = pinchStartScale_ * pinch->getScale();
    // Example: a start of 1.5 with a factor of 1.2 gives 1.8, while a factor of 0.6 gives 0.9 and
    // snaps to screenScale, the table's resting size.
    if (s <= 1.0f) s = screenScale;
    if (pinchInside_) {
        // Compared with the start of the gesture, not with the previous call: fingers that spread
        // and then close a little still zoom in until the scale is back at its start. An equal
        // scale counts as zooming out.
        const bool zoomingIn = s > pinchStartScale_;
        if (zoomingIn) {
            qe::log("zooming in");
        } else {
            qe::log("Zooming out");
            // Only the zoom's own actions: the computer's pending move runs on the table too.
            stopZoomActions();
            panEnabled = true;  // a stopped lost-turn reset would otherwise leave panning off
        }
        const qe::Size visible = qe::Director::getInstance().getVisibleSize();
        constexpr float kRounding = 0.5f;  // the visible size comes from a float division
        // The half unit absorbs rounding: a table 479.8 wide still covers 480, one 479.4 wide does
        // not. The unscaled table size is compared, so the current zoom plays no part.
        const bool covers =
            boardWidth + kRounding >= visible.width && boardHeight + kRounding >= visible.height;
        // A scale beyond the limit is ignored rather than capped, so the table stays at the last
        // one accepted.
        if (s <= kPinchLimit && covers) {
            if (zoomingIn) {
                // Set directly, so the table follows the fingers at once and keeps its position.
                boardLayer->setScale(s);
            } else {
                // The table moves to the centre while it shrinks, because a position panned to at
                // a larger scale could leave part of the screen bare at a smaller one.
                runZoomAction(qe::Spawn::create(qe::MoveTo::create(0.1, kPinchOutCentre),
                                                qe::ScaleTo::create(0.05, s)));
            }
        }
    }
    const qe::Rect box = boardLayer->getBoundingBox();
    qe::log("pinch origin : %f, %f", box.origin.x, box.origin.y);
    qe::log("pinch size : %f, %f", box.size.width, box.size.height);
    qe::log("pinch Content : %f, %f", boardWidth, boardHeight);
    qe::log("pinch Position %f, %f ", boardLayer->getPositionX(), boardLayer->getPositionY());
}

// Empty because initGestureRecognizer switches single taps off.
void KXGameplay::onGestureTap(TGestureTap*) {}
