/*
 * Feeds hand-made touches to a simple gesture recognizer and checks which gestures it reports,
 * with which values and ids. The fixture owns the touches and passes their begin, move, end and
 * cancel on to the recognizer, which calls a recording handler that copies each record into a list
 * for the tests to read. Time is the director's virtual clock, so thresholds and timers move on
 * only when a test advances it. The last test stands apart and checks whether a point lies inside
 * a node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/scene/Node.h"
#include "game/gestures/TGestureRecognizer.h"

namespace {

// What a handler saw, copied during the call (records are only valid then).
struct Seen {
    int id;
    qe::Vec2 location;
    float value = 0;    // clicks, threshold, scale, rotation or duration
    qe::Vec2 vector{};  // pan translation or swipe end
    // Filled for swipes alone; the other gestures leave it at 0.
    int direction = 0;
};

// Keeps one list for each kind of gesture, so order is known within a kind but not between kinds.
// Assigning a new Recorder empties the lists while the recognizer goes on pointing at the same
// object.
class Recorder : public TGestureHandler {
  public:
    std::vector<Seen> taps, longPresses, pans, pinches, rotations, swipes;

    void onGestureTap(TGestureTap* g) override {
        taps.push_back({g->getID(), g->getLocation(), float(g->getNumClicks())});
    }
    void onGestureLongPress(TGestureLongPress* g) override {
        longPresses.push_back({g->getID(), g->getLocation(), g->getThreshold()});
    }
    void onGesturePan(TGesturePan* g) override {
        // The 0 fills `value`, which a pan does not use, so that the translation lands in
        // `vector`.
        pans.push_back({g->getID(), g->getLocation(), 0, g->getTranslation()});
    }
    void onGesturePinch(TGesturePinch* g) override {
        pinches.push_back({g->getID(), g->getLocation(), g->getScale()});
    }
    void onGestureRotation(TGestureRotation* g) override {
        rotations.push_back({g->getID(), g->getLocation(), g->getRotation()});
    }
    void onGestureSwipe(TGestureSwipe* g) override {
        swipes.push_back({g->getID(), g->getLocation(), g->getDuration(), g->getEndLocation(),
                          g->getDirection()});
    }
    // Lets a test state that no gesture of any kind was reported.
    size_t total() const {
        return taps.size() + longPresses.size() + pans.size() + pinches.size() + rotations.size() +
               swipes.size();
    }
};

class GestureTest : public ::testing::Test {
  protected:
    // The director is reset before its clock is taken up, and the handler is set after init(),
    // because init() drops it.
    void SetUp() override {
        qe::Director::getInstance().reset();
        TGestureRecognizer::useDirectorClock();
        recognizer = new TSimpleGestureRecognizer();
        recognizer->init();
        recognizer->setGestureHandler(&seen);
    }
    // The recognizer goes before the director is reset, since its destruction cancels the timers
    // it still has in the scheduler.
    void TearDown() override {
        touches.clear();
        recognizer->release();
        TGestureRecognizer::setClock({});
        qe::Director::getInstance().reset();
    }

    // Advances the director's virtual clock, running the scheduler's timers.
    static void advance(double seconds) { qe::Director::getInstance().mainLoop(seconds); }

    void down(int id, qe::Vec2 p) {
        auto* t = new qe::Touch(id, p);
        touches[id] = qe::RefPtr<qe::Touch>(t);
        // Gives up the reference from `new`; the map's pointer keeps the touch alive until up() or
        // cancel() erases it.
        t->release();
        // The recognizer returns false for each touch, a second or third finger included, and
        // still gets the later events because the fixture calls it directly.
        EXPECT_FALSE(recognizer->onTouchBegan(t, nullptr));
    }
    void move(int id, qe::Vec2 p) {
        // The touch takes its new place before the recognizer hears of it. at() throws for a
        // finger that is not down, so a slip in a test shows at once.
        touches.at(id)->moveTo(p);
        recognizer->onTouchMoved(touches.at(id).get(), nullptr);
    }
    void up(int id) {
        // The finger lifts where it last was. It is erased after the call because the recognizer
        // still reads the touch during it.
        recognizer->onTouchEnded(touches.at(id).get(), nullptr);
        touches.erase(id);
    }
    void cancel(int id) {
        recognizer->onTouchCancelled(touches.at(id).get(), nullptr);
        touches.erase(id);
    }
    // The default of 0.05 s is far below the default tap threshold of 1 s. The clock stands at the
    // moment of lifting when this returns, so a following advance() counts from there.
    void tap(qe::Vec2 p, double held = 0.05) {
        down(0, p);
        advance(held);
        up(0);
    }

    TSimpleGestureRecognizer* recognizer = nullptr;
    Recorder seen;
    std::map<int, qe::RefPtr<qe::Touch>> touches;
};

std::vector<int> clicksOf(const std::vector<Seen>& taps) {
    std::vector<int> out;
    for (const auto& t : taps) out.push_back(static_cast<int>(t.value));
    return out;
}

// Moves settings, flags and the last tap id away from their defaults, then expects a second init()
// to bring them back.
TEST_F(GestureTest, InitRestoresDefaultsAndDropsHandler) {
    recognizer->setPanEnabled(false);
    recognizer->setSwipeEnabled(false);
    recognizer->setTapFingerMoveTolerance({3, 4});
    recognizer->setTapThreshold(2);
    recognizer->setDoubleTapInterval(1);
    recognizer->setLongPressThreshold(5);
    recognizer->setTapRequiresDoubleTapRecognitionToFail(false);
    recognizer->setRotationFingersDistanceChangeTolerance(0.9f);
    recognizer->setPinchFingersDistanceChangeTolerance(0.9f);
    recognizer->setSwipeThreshold(4);
    tap({10, 10});  // a tap so that the last tap id moves
    advance(1);
    // Ids count from 0 and -1 means none so far, so 0 shows that the tap was recognized and there
    // is something for init() to reset.
    ASSERT_EQ(recognizer->getLastTapID(), 0);

    EXPECT_TRUE(recognizer->init());
    EXPECT_TRUE(recognizer->getTapEnabled() && recognizer->getDoubleTapEnabled() &&
                recognizer->getLongPressEnabled() && recognizer->getPanEnabled() &&
                recognizer->getPinchEnabled() && recognizer->getRotationEnabled() &&
                recognizer->getSwipeEnabled());
    EXPECT_EQ(recognizer->getTapFingerMoveTolerance(), qe::Vec2(10, 10));
    EXPECT_FLOAT_EQ(recognizer->getTapThreshold(), 1.0f);
    EXPECT_FLOAT_EQ(recognizer->getDoubleTapInterval(), 0.3f);
    EXPECT_FLOAT_EQ(recognizer->getLongPressThreshold(), 1.0f);
    EXPECT_TRUE(recognizer->getTapRequiresDoubleTapRecognitionToFail());
    EXPECT_FLOAT_EQ(recognizer->getRotationFingersDistanceChangeTolerance(), 0.5f);
    EXPECT_FLOAT_EQ(recognizer->getPinchFingersDistanceChangeTolerance(), 0.1f);
    EXPECT_FLOAT_EQ(recognizer->getSwipeThreshold(), 0.3f);
    for (int last : {recognizer->getLastTapID(), recognizer->getLastLongPressID(),
                     recognizer->getLastPanID(), recognizer->getLastPinchID(),
                     recognizer->getLastRotationID(), recognizer->getLastSwipeID()})
        EXPECT_EQ(last, -1);
    EXPECT_EQ(recognizer->getGestureHandler(), nullptr);
}

TEST_F(GestureTest, TouchHeldPastTapThresholdIsNoTapButALongPress) {
    down(0, {40, 60});
    // 0.99 s and then 0.02 s make 1.01 s, one step on either side of the 1 s threshold. The long
    // press must come while the finger is still down.
    advance(0.99);
    EXPECT_TRUE(seen.longPresses.empty());
    advance(0.02);
    ASSERT_EQ(seen.longPresses.size(), 1u);
    EXPECT_EQ(seen.longPresses[0].id, 0);
    EXPECT_EQ(seen.longPresses[0].location, qe::Vec2(40, 60));
    EXPECT_FLOAT_EQ(seen.longPresses[0].value, 1.0f);
    advance(0.19);  // lifted after 1.2 s
    up(0);
    advance(1);
    EXPECT_TRUE(seen.taps.empty());
    EXPECT_TRUE(seen.swipes.empty());
    // Neither the lifting nor the second after it reports the same press again.
    EXPECT_EQ(seen.longPresses.size(), 1u);
    EXPECT_EQ(recognizer->getLastLongPressID(), 0);
}

TEST_F(GestureTest, AnyMoveCancelsTheLongPress) {
    struct Case {
        qe::Vec2 moveTo;
        bool disabled;
    };
    for (Case c : {Case{{41, 60}, false}, Case{{40, 60}, true}}) {
        SCOPED_TRACE(c.disabled ? "long press disabled" : "moved by one point");
        // init() drops the handler, so it has to be set again for each case.
        recognizer->init();
        recognizer->setGestureHandler(&seen);
        seen = Recorder();
        recognizer->setLongPressEnabled(!c.disabled);
        down(0, {40, 60});
        advance(0.5);
        // In the disabled case the finger never moves, so the flag alone must hold the long press
        // back; `moveTo` is not used there.
        if (!c.disabled) move(0, c.moveTo);
        // Makes 1.5 s in all, well past the 1 s threshold.
        advance(1);
        EXPECT_TRUE(seen.longPresses.empty());
        up(0);
    }
}

TEST_F(GestureTest, DoubleTapNeedsTapsCloserThanTwentyPoints) {
    struct Case {
        float apart;
        double gap;
        std::vector<int> clicks;
    };
    // Distances are compared as squares against 400: 15 points give 225 and pass, 25 give 625 and
    // fail. A list of 1, 1, 2 means that both single taps were reported at once and the double
    // came as a third record.
    const Case cases[] = {
        {15, 0.2, {1, 1, 2}},
        {25, 0.2, {1, 1}},
        {20, 0.2, {1, 1}},   // 400 is not below 400
        {15, 0.35, {1, 1}},  // began after the double-tap interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.apart << " points, " << c.gap << " s");
        recognizer->init();
        recognizer->setGestureHandler(&seen);
        recognizer->setTapRequiresDoubleTapRecognitionToFail(false);
        seen = Recorder();
        tap({100, 100});
        advance(c.gap);
        tap({100 + c.apart, 100});
        EXPECT_EQ(clicksOf(seen.taps), c.clicks);
        if (c.clicks.size() == 3) {
            EXPECT_EQ(seen.taps[2].location, qe::Vec2(100 + c.apart, 100));
            // The double takes an id of its own after the singles' 0 and 1.
            EXPECT_EQ(seen.taps[2].id, 2);
        }
        // Lets this case's timers run out before the next one begins.
        advance(1);
    }
}

TEST_F(GestureTest, LoneTapWaitsForTheDoubleTapIntervalWhenTheDoubleMustFail) {
    tap({30, 30});
    EXPECT_TRUE(seen.taps.empty());
    // The wait runs from the lifting: 0.34 s have passed since the finger came down, yet nothing
    // fires. The next 0.02 s bring it to 0.31 s after the lifting, past the interval of 0.3 s.
    advance(0.29);
    EXPECT_TRUE(seen.taps.empty());
    advance(0.02);
    ASSERT_EQ(seen.taps.size(), 1u);
    EXPECT_EQ(seen.taps[0].value, 1);
    EXPECT_EQ(seen.taps[0].location, qe::Vec2(30, 30));
    advance(1);
    EXPECT_EQ(seen.taps.size(), 1u);
}

TEST_F(GestureTest, LoneTapFiresAtOnceWhenTheDoubleNeedNotFail) {
    recognizer->setTapRequiresDoubleTapRecognitionToFail(false);
    tap({30, 30});
    // No time passes between the lifting and this check, so the tap is reported from the end of
    // the touch itself.
    ASSERT_EQ(seen.taps.size(), 1u);
    EXPECT_EQ(seen.taps[0].value, 1);
    EXPECT_EQ(seen.taps[0].id, 0);
}

TEST_F(GestureTest, DoubleTapReplacesTheWaitingSingleTap) {
    tap({30, 30});
    advance(0.1);
    tap({35, 30});
    // The second tap is 5 points away and starts 0.1 s later, so the pair gives one record of two
    // clicks, at the second tap's place, and the first is never reported alone.
    EXPECT_EQ(clicksOf(seen.taps), std::vector<int>{2});
    EXPECT_EQ(seen.taps[0].location, qe::Vec2(35, 30));
    advance(1);  // the first tap's timer finds nothing to fire
    EXPECT_EQ(clicksOf(seen.taps), std::vector<int>{2});
}

TEST_F(GestureTest, OnlyDoubleTapsWhenSingleTapsAreOff) {
    recognizer->setTapEnabled(false);
    tap({30, 30});
    // Outlasts the 0.3 s interval, so this tap cannot pair with the next one; the two after it,
    // 0.1 s apart, do.
    advance(0.5);
    EXPECT_TRUE(seen.taps.empty());
    tap({30, 30});
    advance(0.1);
    tap({30, 30});
    EXPECT_EQ(clicksOf(seen.taps), std::vector<int>{2});
}

TEST_F(GestureTest, TapToleranceAppliesToEachMoveNotTheWholeDrag) {
    recognizer->setTapRequiresDoubleTapRecognitionToFail(false);
    recognizer->setPanEnabled(false);
    down(0, {0, 0});
    // Each move is 5 points, within the tolerance of 10, so the touch stays a tap although it ends
    // 100 points away. It is not reported as a swipe as well, even though it lasts only 0.1 s.
    for (int i = 1; i <= 20; ++i) move(0, {5.0f * i, 0});  // 100 points in steps of 5
    advance(0.1);
    up(0);
    EXPECT_EQ(seen.taps.size(), 1u);
    EXPECT_TRUE(seen.swipes.empty());

    down(0, {0, 0});
    // The count of taps stays at 1 from the first half; this touch comes out as a swipe instead.
    move(0, {0, 10.5f});  // one step beyond the tolerance
    advance(0.1);
    up(0);
    EXPECT_EQ(seen.taps.size(), 1u);
    EXPECT_EQ(seen.swipes.size(), 1u);
}

TEST_F(GestureTest, DragFiresOnePanPerMoveWithThatMovesTranslation) {
    down(0, {100, 100});
    // The expected translations are (5, 0), (3, 4), (-2, 1) and (0.25, 0). The last shows that a
    // quarter of a point is still a pan.
    const qe::Vec2 path[] = {{105, 100}, {108, 104}, {106, 105}, {106.25f, 105}};
    for (qe::Vec2 p : path) move(0, p);
    ASSERT_EQ(seen.pans.size(), 4u);
    qe::Vec2 previous{100, 100};
    for (size_t i = 0; i < 4; ++i) {
        // All moves of one drag share one id; the next drag gets a new one.
        EXPECT_EQ(seen.pans[i].id, 0);
        EXPECT_EQ(seen.pans[i].location, path[i]);
        EXPECT_EQ(seen.pans[i].vector, path[i] - previous);
        previous = path[i];
    }
    up(0);

    recognizer->setGestureHandler(nullptr);  // the last id moves without a handler too
    down(0, {0, 0});
    move(0, {1, 1});
    EXPECT_EQ(recognizer->getLastPanID(), 1);
    up(0);
    recognizer->setGestureHandler(&seen);
    down(0, {0, 0});
    move(0, {1, 1});
    // The drag without a handler used up id 1 unseen, so the fifth record carries 2.
    ASSERT_EQ(seen.pans.size(), 5u);
    EXPECT_EQ(seen.pans[4].id, 2);
}

TEST_F(GestureTest, NoPanWhileTwoFingersAreDown) {
    down(0, {100, 100});
    down(1, {200, 100});
    move(0, {101, 100});
    EXPECT_TRUE(seen.pans.empty());
}

// The change is the difference from the starting distance divided by the larger of the two: 50 /
// 150, 75 / 175 and 100 / 200 here. A pinch needs it above 0.1 and a rotation below 0.5.
TEST_F(GestureTest, SpreadingToTwiceTheDistanceIsAPinchOfTwoWithoutRotation) {
    down(0, {100, 100});
    down(1, {200, 100});
    move(0, {75, 100});  // the second finger has not moved yet
    EXPECT_EQ(seen.pinches.size() + seen.rotations.size(), 0u);
    move(1, {225, 100});  // 150 apart: change 1/3
    move(0, {50, 100});   // 175 apart: change 3/7
    move(1, {250, 100});  // 200 apart: change 1/2

    ASSERT_EQ(seen.pinches.size(), 3u);
    // The scale is the present distance over the starting 100 points: 150, 175 and 200 give these
    // values.
    const float scales[] = {1.5f, 1.75f, 2.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen.pinches[i].id, 0);
        // This is the middle of the starting points, 100 and 200. After the second report's move
        // the fingers are at 50 and 225, whose middle would be 137.5.
        EXPECT_EQ(seen.pinches[i].location, qe::Vec2(150, 100));
        EXPECT_FLOAT_EQ(seen.pinches[i].value, scales[i]);
    }
    EXPECT_EQ(seen.pinches[2].value, 2.0f);
    ASSERT_EQ(seen.rotations.size(), 2u);  // not for the move whose change is 0.5
    for (const auto& r : seen.rotations) EXPECT_EQ(r.value, 0.0f);

    up(1);  // ends the pinch; the next one has a new id
    down(1, {200, 100});
    move(1, {300, 100});
    ASSERT_EQ(seen.pinches.size(), 4u);
    EXPECT_EQ(seen.pinches[3].id, 1);
    // The first finger still rests at 50, so the fingers are 250 apart. The scale of 2.5 shows
    // that the distance is measured against 100, from the first finger's original start at 100 and
    // not from where it rests.
    EXPECT_FLOAT_EQ(seen.pinches[3].value, 2.5f);
}

TEST_F(GestureTest, TurningWithoutChangingDistanceRotatesWithoutPinch) {
    const qe::Vec2 centre{150, 100};
    // Gives a point on the circle round `centre`; 57.29578 degrees make one radian.
    auto at = [&](float degrees, float radius) {
        float r = degrees / 57.29578f;
        return qe::Vec2(centre.x + radius * std::cos(r), centre.y + radius * std::sin(r));
    };
    down(0, at(180, 50));
    down(1, at(0, 50));
    move(0, at(190, 50));
    move(1, at(10, 50));   // both turned 10 degrees counter-clockwise
    move(0, at(200, 50));  // the first finger is ahead: its angle is the larger
    move(1, at(20, 50));
    EXPECT_TRUE(seen.pinches.empty());
    ASSERT_EQ(seen.rotations.size(), 3u);
    // Counter-clockwise turns are negative. At the second report the first finger has turned 20
    // degrees and the other 10, and the larger counts, so it is -20 already. The first move of all
    // gives no report because the other finger had not moved yet.
    const float expected[] = {-10, -20, -20};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen.rotations[i].id, 0);
        EXPECT_NEAR(seen.rotations[i].value, expected[i], 1e-3);
        EXPECT_NEAR(seen.rotations[i].location.x, centre.x, 1e-4);
        EXPECT_NEAR(seen.rotations[i].location.y, centre.y, 1e-4);
    }
    EXPECT_EQ(recognizer->getLastRotationID(), 0);
    EXPECT_EQ(recognizer->getLastPinchID(), -1);
}

// Moving from 100 to 150 points apart is a change of 1/3, which suits both a pinch and a rotation,
// so the flags alone decide which is reported.
TEST_F(GestureTest, PinchAndRotationFollowTheirEnabledFlags) {
    recognizer->setRotationEnabled(false);
    down(0, {100, 100});
    down(1, {200, 100});
    move(0, {75, 100});
    move(1, {225, 100});
    EXPECT_EQ(seen.pinches.size(), 1u);
    EXPECT_TRUE(seen.rotations.empty());
    recognizer->setRotationEnabled(true);
    recognizer->setPinchEnabled(false);
    // The flags were changed with both fingers still down and apply from this move on. At 155
    // apart the change is 55 / 155, about 0.35, still within both limits.
    move(0, {70, 100});
    EXPECT_EQ(seen.pinches.size(), 1u);
    EXPECT_EQ(seen.rotations.size(), 1u);
}

TEST_F(GestureTest, SwipeDirections) {
    struct Case {
        qe::Vec2 offset;
        int code;
    };
    // 100 divided by the square root of 2, so that the diagonal swipes are 100 points long like
    // the straight ones.
    const float d = 70.710678f;
    const Case cases[] = {{{100, 0}, 7}, {{0, -100}, 4}, {{-d, d}, 2},  {{0, 100}, 1},
                          {{d, d}, 3},   {{d, -d}, 6},   {{-d, -d}, 5}, {{-100, 0}, 8}};
    int expectedID = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << "," << c.offset.y);
        const qe::Vec2 start{200, 150};
        down(0, start);
        move(0, start + c.offset);
        advance(0.1);
        up(0);
        // Exactly one new swipe for each case, and its id goes up by one.
        ASSERT_EQ(seen.swipes.size(), size_t(expectedID + 1));
        const Seen& s = seen.swipes.back();
        EXPECT_EQ(s.direction, c.code);
        EXPECT_EQ(s.id, expectedID);
        EXPECT_EQ(s.location, start);
        EXPECT_EQ(s.vector, start + c.offset);
        EXPECT_NEAR(s.value, 0.1, 1e-6);
        ++expectedID;
    }
}

// Works on a bare record without the recognizer: equal start and end count as UP, an end that is
// not a number gives NONE, and one point is enough for a direction.
TEST_F(GestureTest, SwipeDirectionOfDegenerateRecords) {
    auto* swipe = new TGestureSwipe();
    swipe->setLocation({5, 5});
    swipe->setEndLocation({5, 5});
    EXPECT_EQ(swipe->getDirection(), TGestureSwipe::UP);
    swipe->setEndLocation({std::nanf(""), 5});
    EXPECT_EQ(swipe->getDirection(), TGestureSwipe::NONE);
    swipe->setEndLocation({5, 4});
    EXPECT_EQ(swipe->getDirection(), TGestureSwipe::DOWN);
    swipe->release();
}

TEST_F(GestureTest, SwipeMustBeShorterThanTheSwipeThreshold) {
    struct Case {
        double held;
        bool reported;
    };
    // One case on each side of the default threshold of 0.3 s. The move of 50 points is far beyond
    // the tap tolerance, so the slower touch is reported neither as a swipe nor as a tap.
    for (Case c : {Case{0.25, true}, Case{0.35, false}}) {
        SCOPED_TRACE(c.held);
        seen = Recorder();
        down(0, {0, 0});
        move(0, {50, 0});
        advance(c.held);
        up(0);
        EXPECT_EQ(seen.swipes.size(), c.reported ? 1u : 0u);
        EXPECT_TRUE(seen.taps.empty());
    }
}

TEST_F(GestureTest, LiftingTheFirstFingerWhileTheSecondIsDownRecognizesNothing) {
    recognizer->setTapRequiresDoubleTapRecognitionToFail(false);
    down(0, {100, 100});
    down(1, {200, 100});
    up(0);
    // Longer than the 1 s of a long press, so the finger left behind must not turn into one, nor
    // into a tap when it lifts.
    advance(1.5);
    up(1);
    EXPECT_EQ(seen.total(), 0u);

    down(0, {100, 100});
    down(1, {200, 100});
    move(0, {160, 100});  // no longer a tap candidate: would be a swipe alone
    up(0);
    advance(1);
    EXPECT_EQ(seen.total(), 0u);
    up(1);

    // Shows that the two-finger touches left nothing behind that would block the next tap.
    tap({10, 10});  // the recognizer is idle again
    EXPECT_EQ(seen.taps.size(), 1u);
}

TEST_F(GestureTest, CancelledTouchFiresNothing) {
    recognizer->setTapRequiresDoubleTapRecognitionToFail(false);
    down(0, {10, 10});
    cancel(0);
    // Long enough for a pending tap or long press to fire if the cancel had left one waiting.
    advance(1.5);
    EXPECT_EQ(seen.total(), 0u);
    tap({10, 10});
    EXPECT_EQ(seen.taps.size(), 1u);
}

TEST_F(GestureTest, ThirdFingerIsIgnored) {
    down(0, {100, 100});
    down(1, {200, 100});
    down(2, {300, 300});
    // Neither the third finger's move nor its lifting may end or change the pair; the first two
    // then give 150 / 100 = 1.5 as if it had never been there.
    move(2, {400, 400});
    up(2);
    move(0, {75, 100});
    move(1, {225, 100});
    ASSERT_EQ(seen.pinches.size(), 1u);
    EXPECT_FLOAT_EQ(seen.pinches[0].value, 1.5f);
}

TEST_F(GestureTest, DestroyingTheRecognizerCancelsItsTimers) {
    auto& scheduler = qe::Director::getInstance().getScheduler();
    // The count is taken first and compared by difference, so timers that others have in the
    // scheduler do not matter.
    size_t before = scheduler.timerCount();
    auto* other = new TSimpleGestureRecognizer();
    other->init();
    other->setGestureHandler(&seen);
    auto* touch = new qe::Touch(7, {1, 1});
    other->onTouchBegan(touch, nullptr);
    other->onTouchEnded(touch, nullptr);  // long-press timer and pending-tap timer
    EXPECT_EQ(scheduler.timerCount(), before + 2);
    other->release();
    touch->release();
    EXPECT_EQ(scheduler.timerCount(), before);
    // Runs past both the tap interval and the long-press threshold: a timer still alive would now
    // call the handler.
    advance(2);
    EXPECT_EQ(seen.total(), 0u);
}

TEST(NodeContainsPointTest, TestsInTheNodesOwnSpaceWithEdgesInside) {
    auto* node = qe::Node::create();
    node->setContentSize({100, 50});
    node->setPosition(200, 100);
    node->setScale(2);
    struct Case {
        qe::Vec2 world;
        bool inside;
    };
    // At scale 2 the node of 100 by 50 covers x from 200 to 400 and y from 100 to 200. Two
    // opposite corners count as inside, while half a point or a point beyond an edge is outside.
    const Case cases[] = {{{200, 100}, true},     {{400, 200}, true},  {{300, 150}, true},
                          {{400.5f, 150}, false}, {{199, 100}, false}, {{300, 201}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(NodeContainsPoint(node, c.world), c.inside) << c.world.x << "," << c.world.y;
    qe::Director::getInstance().mainLoop(0);  // drains the autoreleased node
}

}  // namespace
