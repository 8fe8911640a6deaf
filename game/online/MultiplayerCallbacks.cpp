// Callbacks of the Java class com/vessik/KXMultiplayerBridge.
#include "engine/base/Log.h"
#include "game/core/KXSharedData.h"
#include "game/online/CallbackSupport.h"
#include "game/online/JavaCallbacks.h"
#include "game/online/KXMultiplayerBridge.h"

namespace {

KXMultiplayerBridge* bridge() {
    return KXMultiplayerBridge::shared();
}
KXSharedData* shared() {
    return KXSharedData::getSharedInstance();
}

// The delegate is read when the event is applied, so a screen destroyed in between gets nothing.
void toDelegate(const char* event,
                const std::function<void(KXMultiplayerBridgeDelegate*)>& deliver) {
    // The lambda keeps just the pointer `event`, so the text must outlive the queued call; the
    // callers below pass string literals.
    callbacks::onMainThread([event, deliver] {
        if (KXMultiplayerBridgeDelegate* d = bridge()->delegate)
            deliver(d);
        else
            qe::log("%s: no screen registered with the multiplayer bridge; event dropped", event);
    });
}

}  // namespace

extern "C" {

void Java_com_vessik_KXMultiplayerBridge_multiplayerGameStarted(JNIEnv*, jobject) {
    toDelegate("multiplayerGameStarted",
               [](KXMultiplayerBridgeDelegate* d) { d->multiplayerGameStarted(); });
}

void Java_com_vessik_KXMultiplayerBridge_multiplayerGameEnded(JNIEnv*, jobject) {
    toDelegate("multiplayerGameEnded",
               [](KXMultiplayerBridgeDelegate* d) { d->multiplayerGameEnded(); });
}

void Java_com_vessik_KXMultiplayerBridge_topScoreFromLeaderBoard(JNIEnv*, jobject, jint score) {
    toDelegate("topScoreFromLeaderBoard",
               [score](KXMultiplayerBridgeDelegate* d) { d->topScoreFromLeaderBoard(score); });
}

void Java_com_vessik_KXMultiplayerBridge_setMaster(JNIEnv*, jobject) {
    // deal() in OnlineMatch.cpp branches on this flag: the master deals and sends the positions,
    // the others rebuild the deal from them.
    callbacks::onMainThread([] { shared()->isMaster = true; });
}

void Java_com_vessik_KXMultiplayerBridge_setMasterFalse(JNIEnv*, jobject) {
    callbacks::onMainThread([] { shared()->isMaster = false; });
}

void Java_com_vessik_KXMultiplayerBridge_setMyTurn(JNIEnv*, jobject, jint turn) {
    // A zero-based turn index: makeMove hands the turn to myTurn + 1, and the match opens with
    // index 0.
    callbacks::onMainThread([turn] { bridge()->myTurn = turn; });
}

jint Java_com_vessik_KXMultiplayerBridge_getMyTurn(JNIEnv*, jobject) {
    // Java needs the number back, so the read goes through answerOnMainThread, which returns a
    // value, instead of being posted like the setters.
    return callbacks::answerOnMainThread<jint>([] { return static_cast<jint>(bridge()->myTurn); });
}

void Java_com_vessik_KXMultiplayerBridge_setCurrentPlayerTurn(JNIEnv*, jobject, jint turn) {
    // deal() and applyMoveRecord compare this with myTurn to decide whether a drawn card is shown
    // face up on this device.
    callbacks::onMainThread([turn] { bridge()->currentPlayerTurn = turn; });
}

void Java_com_vessik_KXMultiplayerBridge_allSynced(JNIEnv*, jobject) {
    callbacks::onMainThread([] { shared()->allSynced = true; });
}

void Java_com_vessik_KXMultiplayerBridge_distributeCards(JNIEnv*, jobject) {
    // Posts the same event as pleaseArrangeYourBoards, but leaves dealtIndices as they are.
    callbacks::onMainThread([] { callbacks::post("DISTRIBUTE_CARDS"); });
}

void Java_com_vessik_KXMultiplayerBridge_pleaseArrangeYourBoards(JNIEnv* env, jobject,
                                                                 jintArray positions) {
    // The array is copied on the calling thread, because a JNIEnv and its local references belong
    // to that thread. The main thread then works on the C++ vector alone.
    std::vector<int> dealt = callbacks::readIntArray(env, positions);
    env->DeleteLocalRef(positions);
    callbacks::onMainThread([dealt = std::move(dealt)] {
        for (int p : dealt) qe::log("%d \n", p);
        // Stored before the event is posted, so an observer that starts the deal finds the new
        // positions; deal() reads them on every device but the master's.
        bridge()->dealtIndices = dealt;
        callbacks::post("DISTRIBUTE_CARDS");
    });
}

void Java_com_vessik_KXMultiplayerBridge_setPlayerNames(JNIEnv* env, jobject, jobjectArray names) {
    std::vector<std::string> roster = callbacks::readStringArray(env, names);
    env->DeleteLocalRef(names);
    callbacks::onMainThread([roster = std::move(roster)] {
        // Order matters: seatPlayers takes the name of player id n from index n - 1. The names go
        // after those already held.
        auto& list = bridge()->playerNames;
        list.insert(list.end(), roster.begin(), roster.end());
    });
}

void Java_com_vessik_KXMultiplayerBridge_getMsg(JNIEnv* env, jobject, jstring text) {
    // The capture initialiser runs readString now, on the Java thread, while `env` and `text` are
    // valid; the queued lambda holds an ordinary string. The three callbacks below rely on the
    // same order.
    callbacks::onMainThread(
        [t = callbacks::readString(env, text)] { callbacks::postText("PLAYER_MOVE", t); });
}

void Java_com_vessik_KXMultiplayerBridge_passTurn(JNIEnv* env, jobject, jstring text) {
    // The text is a turn number in decimal: passTurnWithOutMove sends myTurn + 1 under this same
    // name.
    callbacks::onMainThread(
        [t = callbacks::readString(env, text)] { callbacks::postText("PASS_TURN", t); });
}

void Java_com_vessik_KXMultiplayerBridge_PlayerLeft(JNIEnv* env, jobject, jstring name) {
    callbacks::onMainThread(
        [t = callbacks::readString(env, name)] { callbacks::postText("PLAYER_LEFT", t); });
}

void Java_com_vessik_KXMultiplayerBridge_setMatchState(JNIEnv* env, jobject, jstring state) {
    callbacks::onMainThread(
        [t = callbacks::readString(env, state)] { callbacks::postText("MATCH_STATE", t); });
}

}  // extern "C"
