/*
 * Checks how actions change a node over time, stepping the engine by whole frames of 1/60 s. Each
 * test adds a node to the fixture's scene, starts an action, advances a number of frames and reads
 * the node's state and its count of running actions. Expected values sit on frame boundaries, so a
 * step that came one frame early or late would show.
 */
#include <vector>

#include "EngineFixture.h"
#include "engine/actions/Action.h"

using namespace qe;

class ActionsTest : public EngineTest {};

TEST_F(ActionsTest, MoveLandsOnTheFrameThatReachesItsDuration) {
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveTo::create(0.12, {12, 0}));
    frames(7);  // 0.1167 s
    EXPECT_LT(n->getPositionX(), 12.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    frames(1);  // 0.1333 s
    // At 0.1333 s the move is past its 0.12 s, yet the node stands at 12 and not at the 13.3 that
    // unlimited progress would give.
    EXPECT_FLOAT_EQ(n->getPositionX(), 12.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SequenceRunsStepsInOrderAndCallsBackOnTheRightFrames) {
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<uint64_t> calls;
    auto stamp = [&] { calls.push_back(Director::getInstance().getTotalFrames()); };
    uint64_t start = Director::getInstance().getTotalFrames();
    n->runAction(Sequence::create(MoveBy::create(0.5, {30, 0}), CallFunc::create(stamp),
                                  DelayTime::create(3.5), CallFunc::create(stamp),
                                  MoveBy::create(0.25, {0, 10})));
    // The steps take 30, 210 and 15 frames. The callbacks take no time of their own, so they fall
    // on frames 30 and 30 + 210 = 240.
    frames(30 + 210 + 15);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0] - start, 30u);
    EXPECT_EQ(calls[1] - start, 240u);
    EXPECT_FLOAT_EQ(n->getPositionX(), 30.f);
    EXPECT_FLOAT_EQ(n->getPositionY(), 10.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SpawnRunsTogetherAndLastsAsLongAsTheLongest) {
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(Spawn::create(MoveTo::create(0.5, {50, 0}), FadeOut::create(1.0)));
    frames(30);
    EXPECT_FLOAT_EQ(n->getPositionX(), 50.f);
    // Halfway through the fade the opacity is 255 / 2 = 127.5, and the tolerance allows for
    // rounding.
    EXPECT_NEAR(n->getOpacity(), 128, 2);
    frames(30);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatCountsAndRepeatForeverKeepsGoing) {
    Node* n = Node::create();
    scene->addChild(n);
    int count = 0;
    n->runAction(Repeat::create(
        Sequence::create(DelayTime::create(0.5), CallFunc::create([&] { ++count; })), 3));
    // Each round lasts 30 frames, so frame 89 is one short of the third callback.
    frames(89);
    EXPECT_EQ(count, 2);
    frames(1);
    EXPECT_EQ(count, 3);
    frames(60);
    EXPECT_EQ(count, 3);

    Node* m = Node::create();
    scene->addChild(m);
    int ticks = 0;
    m->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.25), CallFunc::create([&] { ++ticks; }))));
    frames(60 * 10);
    // 600 frames hold 40 rounds of 15. A frame lost between rounds would lower the count.
    EXPECT_EQ(ticks, 40);
    EXPECT_EQ(m->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, ActionsWaitWhileTheNodeIsOffTheSceneAndStopOnCleanup) {
    Node* n = Node::create();
    // The node has no parent yet, so the test holds its own reference, which also lets it read the
    // node after removeFromParent().
    n->retain();
    n->runAction(MoveBy::create(0.1, {10, 0}));
    frames(10);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0.f);  // not running yet
    scene->addChild(n);
    // Six frames are exactly the 0.1 s of the move, so the ten frames spent off the scene counted
    // for nothing.
    frames(6);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10.f);
    n->runAction(MoveBy::create(1, {10, 0}));
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    n->release();
}

TEST_F(ActionsTest, OrbitTurnsAboutTheVerticalAxisAndRemoveSelfDetaches) {
    Node* parent = Node::create();
    scene->addChild(parent);
    Node* card = Node::create();
    card->setContentSize({20, 30});
    parent->addChild(card);
    card->runAction(
        Sequence::create(OrbitCamera::create(0.2, 1, 0, 0, 90, 0, 0), RemoveSelf::create()));
    frames(6);
    // Half way the card is seen edge-on at cos(45 deg) of its width.
    EXPECT_NEAR(card->getBoundingBox().size.width, 20 * 0.7071f, 0.5f);
    frames(6);
    // The parent is asked, since the card may no longer exist once it has removed itself.
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}
