/*
 * Posts by name to the shared notification centre and checks which callbacks run, what object they
 * receive and what happens when the list changes during a post. An observer is known by an
 * address, here that of a local counter, and removal goes by that address. The callbacks capture
 * locals by reference and the centre outlives the test, so observers have to be removed before a
 * test returns; the final count of 0 checks this.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/NotificationCenter.h"

using namespace qe;

TEST(NotificationTest, PostsReachObserversOfTheNameWithTheObject) {
    auto& nc = NotificationCenter::getInstance();
    int a = 0, b = 0;
    std::string got;
    nc.addObserver(
        &a,
        [&](Ref* o) {
            ++a;
            if (auto* s = dynamic_cast<StringRef*>(o)) got = s->value;
        },
        "PLAYER_MOVE");
    nc.addObserver(
        &b, [&](Ref*) { ++b; }, "PASS_TURN");
    auto* text = new StringRef();
    text->value = "1,2,3";
    nc.postNotification("PLAYER_MOVE", text);
    text->release();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(got, "1,2,3");
    // The return value is the number of registrations dropped for that address.
    EXPECT_EQ(nc.removeAllObservers(&a), 1);
    EXPECT_EQ(nc.removeAllObservers(&b), 1);
    nc.postNotification("PLAYER_MOVE");
    EXPECT_EQ(a, 1);
}

TEST(NotificationTest, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    auto& nc = NotificationCenter::getInstance();
    std::vector<int> order;
    int t1 = 0, t2 = 0, t3 = 0;
    // While the post runs, this callback removes t2, whose turn has not come, and adds t3. The
    // first post must therefore record only 1: t2 is skipped and t3 waits. Once t1 is removed, the
    // second post adds just 3.
    nc.addObserver(
        &t1,
        [&](Ref*) {
            order.push_back(1);
            nc.removeAllObservers(&t2);
            nc.addObserver(
                &t3, [&](Ref*) { order.push_back(3); }, "updateDetails");
        },
        "updateDetails");
    nc.addObserver(
        &t2, [&](Ref*) { order.push_back(2); }, "updateDetails");
    nc.postNotification("updateDetails");
    EXPECT_EQ(order, (std::vector<int>{1}));
    nc.removeAllObservers(&t1);
    nc.postNotification("updateDetails");
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    nc.removeAllObservers(&t3);
    EXPECT_EQ(nc.observerCount(), 0u);
}
