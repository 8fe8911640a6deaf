/*
 * Sets up and inspects the process-wide state that the JNI callbacks change. The store, shared
 * data, bridges, log and message boxes outlive a single test, so the fixture points the store at a
 * new temporary directory and resets the listed fields before the body runs, then resets them
 * again afterwards. A test builds Java arguments with the small helpers, calls a callback, and
 * looks at the singletons or drains the recorder. Draining empties what it returns, so the order
 * of drains decides which calls a check covers. Reopening the store tells flushed values from
 * those held in memory.
 */
#pragma once
// Fixture for the bridge tests: a fresh key-value store, the scripted Java side, cleared
// bridge state and a recorder of the notifications the screens observe.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/jni/Jni.h"
#include "engine/platform/Platform.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseBridge.h"
#include "services/scripted/ScriptedJava.h"

namespace bridge_testing {

// Every notification name the bridges post.
inline const std::vector<std::string>& notificationNames() {
    // The recorder subscribes to exactly these names, so a notification posted under a name absent
    // here goes unseen, and a check that nothing was posted would still pass. Spelling must match
    // the posted string to the letter.
    static const std::vector<std::string> names = {"PLAYER_MOVE",
                                                   "PASS_TURN",
                                                   "PLAYER_LEFT",
                                                   "DISTRIBUTE_CARDS",
                                                   "NOTIF_MATCH_CREATED",
                                                   "NOTIF_MATCH_NOT_CREATED",
                                                   "NOTIF_All_PRIVATE_ROOM_NAME_IDS",
                                                   "NOTIF_INVITAIONS",
                                                   "NOTIF_IMAGE_READY",
                                                   "AUTO_POILET",
                                                   "updateDetails",
                                                   "LEADER_BOARD_DATA",
                                                   "ACHIEVEMEMT_DATA",
                                                   "NOTIF_GET_ALL_PLAYERS",
                                                   "INVITE_ACCEPTED",
                                                   "NOTIF_GET_FILTERED_PLAYERS",
                                                   "NOTIF_INVITEES_SEND",
                                                   "REQUEST_REFUSED",
                                                   "REQUEST_ACCEPTED"};
    return names;
}

// hasText separates a notification carrying an empty string from one carrying no text object:
// {"PLAYER_MOVE", true, ""} and {"PLAYER_MOVE", false, ""} compare unequal. The defaulted equality
// lets tests compare whole vectors.
struct Posted {
    std::string name;
    bool hasText = false;
    std::string text;
    bool operator==(const Posted&) const = default;
};

class NotificationRecorder {
  public:
    // The handler receives the object but not the name, so one observer is added per name and its
    // lambda keeps a copy of that name.
    NotificationRecorder() {
        for (const auto& name : notificationNames())
            qe::NotificationCenter::getInstance().addObserver(
                this,
                [this, name](qe::Ref* object) {
                    // A null object and an object of another type both give a null pointer here,
                    // and both are recorded with hasText false.
                    auto* s = dynamic_cast<qe::StringRef*>(object);
                    posted_.push_back({name, s != nullptr, s ? s->value : std::string()});
                },
                name);
    }
    // The lambdas hold this pointer, so they must be unregistered before the recorder's memory
    // goes. Copying is deleted for the same reason: the observers would still point at the
    // original.
    ~NotificationRecorder() { qe::NotificationCenter::getInstance().removeAllObservers(this); }
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;
    // Leaves an empty list behind, so the next drain returns just what was posted since this one.
    std::vector<Posted> drain() { return std::exchange(posted_, {}); }
    std::vector<std::string> drainNames() {
        std::vector<std::string> out;
        for (auto& p : drain()) out.push_back(p.name);
        return out;
    }

  private:
    std::vector<Posted> posted_;
};

class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qe::Director::getInstance();  // the test thread is the main thread
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quintara-bridge-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a mutable
        // string and is copied to dir_ afterwards. A failure here ends SetUp, and the test body is
        // skipped.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        qe::KeyValueStore::getInstance().open(dir_);
        services::ScriptedJava::getInstance().install();
        services::ScriptedJava::getInstance().drainCalls();
        resetState();
        env = JniHelper::getEnv();
        qe::drainLogLines();
        qe::drainMessageBoxes();
    }
    void TearDown() override {
        // Pending work and pooled objects are dealt with before the reset, so anything they change
        // in the shared state is cleared as well.
        qe::Director::getInstance().processMainThreadQueue();
        qe::AutoreleasePool::current().drain();
        resetState();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Covers the listed fields and no others. A test that changes something else, such as the
    // prices, has to put it back itself.
    static void resetState() {
        KXSharedData* s = KXSharedData::getSharedInstance();
        s->isMaster = s->allSynced = s->isProRoom = s->roomMatchExists = s->appInBackground = false;
        s->roomNameAndIds.clear();
        s->allPlayersNameAndIds.clear();
        s->allInvitersData.clear();
        s->roomBoardData.clear();
        s->roomPlayerCards.clear();
        s->removedFullHandCards.clear();
        s->purchasedVoiceMessages.clear();
        s->totalPlayersInRoom = s->currentTurnInRoom = s->leaderboardSkip = 0;
        KXMultiplayerBridge* b = KXMultiplayerBridge::shared();
        b->delegate = nullptr;
        b->myTurn = b->currentPlayerTurn = 0;
        b->dealtIndices.clear();
        b->playerNames.clear();
        ParseBridge::getSharedInstance()->leaderboardPlayersData.clear();
    }

    jstring str(const std::string& s) { return env->NewStringUTF(s.c_str()); }
    jobjectArray strings(const std::vector<std::string>& items) {
        jobjectArray a = env->NewObjectArray(static_cast<jsize>(items.size()), nullptr, nullptr);
        for (size_t i = 0; i < items.size(); ++i) {
            jstring s = str(items[i]);
            env->SetObjectArrayElement(a, static_cast<jsize>(i), s);
            // The array keeps its own hold on the element, so the local reference can go at once.
            // Tests that compare live reference counts then start with the array alone added.
            env->DeleteLocalRef(s);
        }
        return a;
    }
    jintArray ints(const std::vector<int>& items) {
        jintArray a = env->NewIntArray(static_cast<jsize>(items.size()));
        // An empty vector may return a null data pointer, so the copy is skipped and the
        // zero-length array is returned as created.
        if (!items.empty())
            env->SetIntArrayRegion(a, 0, static_cast<jsize>(items.size()), items.data());
        return a;
    }
    static qe::KeyValueStore& store() { return qe::KeyValueStore::getInstance(); }
    // Reads the store back from its file: what a callback flushed survives this.
    void reloadStore() { store().open(dir_); }
    static KXSharedData* shared() { return KXSharedData::getSharedInstance(); }
    static KXMultiplayerBridge* bridge() { return KXMultiplayerBridge::shared(); }

    // Set in SetUp, so it is still null while the members of a derived fixture are being
    // constructed.
    JNIEnv* env = nullptr;
    jobject thiz = nullptr;

  private:
    std::string dir_;
};

}  // namespace bridge_testing
