// Callbacks that arrive on another thread take effect on the main thread, at the next frame;
// delegate events never reach a destroyed screen.
#include <atomic>
#include <memory>
#include <thread>

#include "BridgeTestSupport.h"
#include "game/online/JavaCallbacks.h"

namespace {

using bridge_testing::BridgeTest;
using bridge_testing::NotificationRecorder;
using bridge_testing::Posted;

// Fixture for callbacks made off the main thread. Frames run when a test asks for them, so it can
// look at the state after a callback has returned but before its effect is applied, and again
// afterwards.
class HandoffTest : public BridgeTest {
  protected:
    static void nextFrame() { qe::Director::getInstance().mainLoop(0); }
    // Runs `fn` on a thread of its own and waits for it.
    static void fromJavaThread(const std::function<void()>& fn) { std::thread(fn).join(); }
    // Runs `fn` on a thread of its own while the main thread keeps drawing frames.
    static void fromJavaThreadWithFrames(const std::function<void()>& fn) {
        // Atomic because the callback thread writes it while the main thread polls it. Frames must
        // keep running meanwhile: a callback that waits for an answer from the main thread would
        // hang if the main thread were blocked in join, as it is in fromJavaThread.
        std::atomic<bool> done{false};
        std::thread t([&] {
            fn();
            done = true;
        });
        while (!done) {
            nextFrame();
            std::this_thread::yield();
        }
        // The flag is set just before the thread ends, so it still has to be joined. Destroying a
        // joinable std::thread terminates the program.
        t.join();
    }
    NotificationRecorder posted;
};

TEST_F(HandoffTest, StoreAndStateChangesWaitForTheNextFrame) {
    store().setIntegerForKey("xp", 10);
    fromJavaThread([this] {
        Java_com_vessik_ParseX_setUpdateXp(env, thiz, 5);
        Java_com_vessik_KXMultiplayerBridge_setMyTurn(env, thiz, 1);
        Java_com_vessik_KXMultiplayerBridge_setMaster(env, thiz);
    });
    // The thread has been joined, so all three callbacks have returned. Old values here mean the
    // changes are queued, not merely late.
    EXPECT_EQ(store().getIntegerForKey("xp"), 10);
    EXPECT_EQ(bridge()->myTurn, 0);
    EXPECT_FALSE(shared()->isMaster);
    nextFrame();
    // The addition happens in the frame: the stored 10 plus the queued 5.
    EXPECT_EQ(store().getIntegerForKey("xp"), 15);
    EXPECT_EQ(store().getIntegerForKey("score"), 30);
    EXPECT_EQ(bridge()->myTurn, 1);
    EXPECT_TRUE(shared()->isMaster);
}

TEST_F(HandoffTest, TextsAndListsAreCopiedAtOnceAndAppliedInArrivalOrder) {
    fromJavaThread([this] {
        jobjectArray a = strings({"r1", "r2"});
        Java_com_vessik_ParseX_setboardData(env, thiz, a);
        // Deleted before any frame runs, so a callback that kept the reference instead of copying
        // the texts would read a dead object in the next frame.
        env->DeleteLocalRef(a);
        jstring s = str("r3");
        Java_com_vessik_ParseX_setboardDataUpdate(env, thiz, s);
        Java_com_vessik_KXMultiplayerBridge_getMsg(env, thiz, s);
        env->DeleteLocalRef(s);  // the Java side frees its objects once the call returns
        Java_com_vessik_KXMultiplayerBridge_distributeCards(env, thiz);
    });
    EXPECT_TRUE(shared()->roomBoardData.empty());
    EXPECT_TRUE(posted.drain().empty());
    nextFrame();
    // The array supplies r1 and r2, and the later single update adds r3. Running the queue in
    // another order would change the list.
    EXPECT_EQ(shared()->roomBoardData, (std::vector<std::string>{"r1", "r2", "r3"}));
    // Notifications keep the order of the calls too. The flag tells one that carries a text from
    // one that carries none.
    EXPECT_EQ(posted.drain(),
              (std::vector<Posted>{{"PLAYER_MOVE", true, "r3"}, {"DISTRIBUTE_CARDS", false, ""}}));
}

TEST_F(HandoffTest, ValueCallbacksFromAnotherThreadAnswerFromTheMainThread) {
    store().setIntegerForKey("Win", 8);
    store().setStringForKey("lastOpened", "2024-05-01");
    shared()->leaderboardSkip = 20;
    bridge()->myTurn = 2;
    jint wins = 0, skip = 0, turn = 0;
    std::string date;
    // These callbacks return values, so frames must run while the thread waits. The locals it
    // writes are read after the join inside the helper, which makes the plain variables free of a
    // data race.
    fromJavaThreadWithFrames([&] {
        wins = Java_com_vessik_ParseX_getWinCount(env, thiz);
        skip = Java_com_vessik_ParseX_getSkipCount(env, thiz);
        turn = Java_com_vessik_KXMultiplayerBridge_getMyTurn(env, thiz);
        jstring s = Java_com_vessik_ParseX_getDateString(env, thiz);
        // The text is copied into a std::string before its local reference is deleted.
        date = JniHelper::jstring2string(s);
        env->DeleteLocalRef(s);
    });
    EXPECT_EQ(wins, 8);
    EXPECT_EQ(skip, 20);
    EXPECT_EQ(turn, 2);
    EXPECT_EQ(date, "2024-05-01");
}

// ---- Delegates ---------------------------------------------------------------------------------

struct Events {
    // The counts live outside the screen so that they can be read after it is destroyed. -1 means
    // that no score arrived, which 0 could not express.
    int started = 0, ended = 0, topScore = -1;
};

// Registers itself as the bridge's delegate on construction, displacing an earlier screen. It has
// no cleanup code of its own; the tests below rely on the registration ending with the object.
class Screen : public KXMultiplayerBridgeDelegate {
  public:
    explicit Screen(Events& e) : events_(e) { KXMultiplayerBridge::shared()->delegate = this; }
    void multiplayerGameStarted() override { ++events_.started; }
    void multiplayerGameEnded() override { ++events_.ended; }
    void topScoreFromLeaderBoard(int score) override { events_.topScore = score; }

  private:
    // Held by reference, so the Events object must outlive the screen.
    Events& events_;
};

// Sends one event of each kind. Called on the main thread, they take effect at once, which is why
// some tests check the results without running a frame; from another thread they wait for the next
// one.
void sendAllEvents(JNIEnv* env) {
    Java_com_vessik_KXMultiplayerBridge_multiplayerGameStarted(env, nullptr);
    Java_com_vessik_KXMultiplayerBridge_multiplayerGameEnded(env, nullptr);
    Java_com_vessik_KXMultiplayerBridge_topScoreFromLeaderBoard(env, nullptr, 77);
}

TEST_F(HandoffTest, EventsReachTheScreenRegisteredLast) {
    Events first, second;
    auto a = std::make_unique<Screen>(first);
    auto b = std::make_unique<Screen>(second);
    sendAllEvents(env);
    EXPECT_EQ(first.started + first.ended, 0);
    EXPECT_EQ(second.started, 1);
    EXPECT_EQ(second.ended, 1);
    EXPECT_EQ(second.topScore, 77);
    a.reset();  // not registered: the registration stays with the second screen
    // Destroying a screen may clear the registration only if it is the one registered; otherwise
    // closing an old screen would cut off its successor.
    EXPECT_EQ(bridge()->delegate, b.get());
}

TEST_F(HandoffTest, ADestroyedScreenGetsNoEvents) {
    Events events;
    auto screen = std::make_unique<Screen>(events);
    screen.reset();
    EXPECT_EQ(bridge()->delegate, nullptr);
    sendAllEvents(env);  // under the address sanitizer a call into the freed screen would fail here
    EXPECT_EQ(events.started, 0);
    EXPECT_EQ(events.topScore, -1);
    int dropped = 0;
    // Each of the three events must leave its own log line, so a dropped event is reported and not
    // silently lost. A match adds 1 to the count.
    for (auto& line : qe::drainLogLines())
        dropped += line.find("event dropped") != std::string::npos;
    EXPECT_EQ(dropped, 3);
}

TEST_F(HandoffTest, AnEventQueuedBeforeTheScreenWentIsDroppedAtTheNextFrame) {
    Events first, second;
    auto screen = std::make_unique<Screen>(first);
    // Queued while the first screen is still registered. The receiver is looked up when the frame
    // runs, not when the event arrives, so destroying the screen in between is enough to drop all
    // three.
    fromJavaThread([this] { sendAllEvents(env); });
    screen.reset();
    nextFrame();
    EXPECT_EQ(first.started, 0);
    // A screen registered before the frame receives what was queued.
    fromJavaThread([this] { sendAllEvents(env); });
    auto next = std::make_unique<Screen>(second);
    nextFrame();
    // Exactly 1: the batch dropped in the earlier frame is not kept and delivered to the new
    // screen as well.
    EXPECT_EQ(second.started, 1);
    EXPECT_EQ(second.topScore, 77);
}

}  // namespace
