/*
 * Steps the fixture's scene frame by frame and counts how often node timers and updates run. The
 * expected counts rest on 60 frames to the second. Timers advance only while their node is on the
 * running scene, so the tests add the node before expecting any calls.
 */
#include "EngineFixture.h"
#include "engine/director/Scheduler.h"

using namespace qe;

class SchedulerTest : public EngineTest {};

TEST_F(SchedulerTest, IntervalTimerFiresOncePerIntervalOnTheFrameThatReachesIt) {
    Node* n = Node::create();
    scene->addChild(n);
    int fired = 0;
    n->schedule([&](float) { ++fired; }, 1.0f, "countDown");
    // 59 frames stay just short of one second and the 60th reaches it. Another 29 seconds must
    // give exactly 30 calls, so rounding may not cost or add one.
    frames(59);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
    frames(60 * 29);
    EXPECT_EQ(fired, 30);
}

TEST_F(SchedulerTest, OnceTimersFireOnceAndUnscheduleFromInsideWorks) {
    Node* n = Node::create();
    scene->addChild(n);
    int once = 0, selfStop = 0;
    n->scheduleOnce([&](float) { ++once; }, 3.5f, "computer");
    // Without an interval the timer runs every frame. It removes itself inside its own third call,
    // which the scheduler must survive while running timers.
    n->schedule(
        [&](float) {
            if (++selfStop == 3) n->unschedule("tick");
        },
        "tick");
    // 3.5 seconds are 210 frames, so nothing may fire in the first 209.
    frames(209);
    EXPECT_EQ(once, 0);
    frames(1);
    EXPECT_EQ(once, 1);
    frames(100);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(selfStop, 3);
    EXPECT_FALSE(n->isScheduled("tick"));
}

TEST_F(SchedulerTest, NodeTimersPauseOffTheSceneAndEndWithCleanup) {
    Node* n = Node::create();
    // Held by the test, because the node spends time without a parent to own it.
    n->retain();
    int fired = 0;
    n->schedule([&](float) { ++fired; }, "t");
    frames(5);
    EXPECT_EQ(fired, 0);
    scene->addChild(n);
    frames(5);
    EXPECT_EQ(fired, 5);
    // Passing false keeps the timers and only pauses them, whereas removeFromParent() below also
    // cleans up and so ends them.
    n->removeFromParentAndCleanup(false);
    frames(5);
    EXPECT_EQ(fired, 5);  // paused, still scheduled
    EXPECT_TRUE(n->isScheduled("t"));
    scene->addChild(n);
    frames(1);
    EXPECT_EQ(fired, 6);
    n->removeFromParent();
    EXPECT_FALSE(n->isScheduled("t"));
    n->release();
}

TEST_F(SchedulerTest, UpdatesRunEveryFrameWithTheFrameInterval) {
    struct Ticker : Node {
        int n = 0;
        float last = 0;
        void update(float dt) override {
            ++n;
            last = dt;
        }
    };
    auto* t = new Ticker();
    t->autorelease();
    scene->addChild(t);
    // Overriding update() is not enough; the node has to ask for the calls.
    t->scheduleUpdate();
    frames(10);
    EXPECT_EQ(t->n, 10);
    EXPECT_NEAR(t->last, 1.0 / 60, 1e-6);
}
