// Callbacks of the backend's Java class com/vessik/ParseX.
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/platform/Platform.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/online/CallbackSupport.h"
#include "game/online/JavaCallbacks.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseBridge.h"
#include "game/online/Refusals.h"
#include "game/screens/LanguageManager.h"

namespace {

KXSharedData* shared() {
    return KXSharedData::getSharedInstance();
}
qe::KeyValueStore& store() {
    return qe::KeyValueStore::getInstance();
}

// The queued lambda keeps the pointer and not a copy of the text, so `name` must be a string
// literal or live as long.
void postLater(const char* name) {
    callbacks::onMainThread([name] { callbacks::post(name); });
}

// Replaces the stored value and flushes at once. As in postLater, `key` is kept as a pointer and
// must outlive the queued call.
void storeInt(const char* key, int value) {
    callbacks::onMainThread([key, value] {
        store().setIntegerForKey(key, value);
        store().flush();
    });
}

// Reads the store on the main thread, where the setters also write it, and hands the number back
// to the Java caller.
jint readStoredInt(const char* key) {
    return callbacks::answerOnMainThread<jint>(
        [key] { return static_cast<jint>(store().getIntegerForKey(key)); });
}

// Overwrites list[index]; an index outside the list changes nothing. True when written.
bool overwrite(std::vector<std::string>& list, int index, const std::string& value,
               const char* callback) {
    // A list of 4 accepts 0 to 3; an index equal to the size is refused too, so nothing is ever
    // appended here. The sign is tested before the cast to size_t.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        qe::log("%s: index %d outside the list of %zu; ignored", callback, index, list.size());
        return false;
    }
    list[static_cast<size_t>(index)] = value;
    return true;
}

}  // namespace

extern "C" {

// ---- Notifications ----------------------------------------------------------------------

void Java_com_vessik_ParseX_notifLeaderBoardData(JNIEnv*, jobject) {
    // Goes through ParseBridge, whose method posts the event, while the callbacks below post
    // theirs directly by name.
    callbacks::onMainThread([] { ParseBridge::getSharedInstance()->notifLeaderBoardData(); });
}
void Java_com_vessik_ParseX_hideLoading(JNIEnv*, jobject) {
    // Uses the leaderboard's own event, so an observer cannot tell this call from
    // notifLeaderBoardData.
    postLater("LEADER_BOARD_DATA");
}
void Java_com_vessik_ParseX_notifGetAllPlayersFromParse(JNIEnv*, jobject) {
    postLater("NOTIF_GET_ALL_PLAYERS");
}
void Java_com_vessik_ParseX_notifGetKeywordPlayersFromParse(JNIEnv*, jobject) {
    postLater("NOTIF_GET_FILTERED_PLAYERS");
}
void Java_com_vessik_ParseX_notifGetUpdatedDetails(JNIEnv*, jobject) {
    postLater("updateDetails");
}
void Java_com_vessik_ParseX_notifAutoPilot(JNIEnv*, jobject) {
    // The event names are matched as text, so their spelling has to stay the same as in the
    // observers.
    postLater("AUTO_POILET");
}
void Java_com_vessik_ParseX_notifInviteAccpted(JNIEnv*, jobject) {
    postLater("INVITE_ACCEPTED");
}
void Java_com_vessik_ParseX_notifCreateMatch(JNIEnv*, jobject) {
    postLater("NOTIF_MATCH_CREATED");
}
void Java_com_vessik_ParseX_notifMatchNotCreated(JNIEnv*, jobject) {
    postLater("NOTIF_MATCH_NOT_CREATED");
}
void Java_com_vessik_ParseX_notifGetRoomsOfPlayer(JNIEnv*, jobject) {
    postLater("NOTIF_All_PRIVATE_ROOM_NAME_IDS");
}
void Java_com_vessik_ParseX_notifInviteesSend(JNIEnv*, jobject) {
    postLater("NOTIF_INVITEES_SEND");
}
void Java_com_vessik_ParseX_notifGetInvitationsOfPlayer(JNIEnv*, jobject) {
    postLater("NOTIF_INVITAIONS");
}
void Java_com_vessik_ParseX_userDataReady(JNIEnv*, jobject) {
    postLater("NOTIF_IMAGE_READY");
}
void Java_com_vessik_ParseX_getAchieveDataNotif(JNIEnv*, jobject) {
    postLater("ACHIEVEMEMT_DATA");
}
void Java_com_vessik_ParseX_getAchievement(JNIEnv*, jobject) {}

// ---- Lists ------------------------------------------------------------------------------

void Java_com_vessik_ParseX_setRoomNameAndIds(JNIEnv* env, jobject, jobjectArray rooms) {
    // `mutable` is needed for the move: without it the captured list would be const and std::move
    // would end in a copy.
    callbacks::onMainThread([list = callbacks::readStringArray(env, rooms)]() mutable {
        // The list is replaced before the event goes out, so an observer reads the new rooms.
        shared()->roomNameAndIds = std::move(list);
        callbacks::post("NOTIF_All_PRIVATE_ROOM_NAME_IDS");
    });
}

void Java_com_vessik_ParseX_setRoomNameAndIdsAtIndex(JNIEnv* env, jobject, jstring room,
                                                     jint index) {
    callbacks::onMainThread([text = callbacks::readString(env, room), index] {
        // The event follows a successful write alone; an index outside the list is logged and the
        // screens hear nothing. The entry must exist already, from setRoomNameAndIds.
        if (overwrite(shared()->roomNameAndIds, index, text, "setRoomNameAndIdsAtIndex"))
            callbacks::post("NOTIF_INVITEES_SEND");
    });
}

void Java_com_vessik_ParseX_clearRoomNameAndIDs(JNIEnv*, jobject) {
    callbacks::onMainThread([] { shared()->roomNameAndIds.clear(); });
}

void Java_com_vessik_ParseX_setAllPlayersNameAndIds(JNIEnv* env, jobject, jobjectArray players) {
    // Stores the list silently; notifGetAllPlayersFromParse is the separate callback that posts
    // NOTIF_GET_ALL_PLAYERS.
    callbacks::onMainThread([list = callbacks::readStringArray(env, players)]() mutable {
        shared()->allPlayersNameAndIds = std::move(list);
    });
}

void Java_com_vessik_ParseX_setAllInvitersData(JNIEnv* env, jobject, jobjectArray invitations) {
    callbacks::onMainThread([list = callbacks::readStringArray(env, invitations)]() mutable {
        shared()->allInvitersData = std::move(list);
        callbacks::post("NOTIF_INVITAIONS");
    });
}

void Java_com_vessik_ParseX_setLeaderboardPlayersData(JNIEnv* env, jobject, jobjectArray rows) {
    // Replaces the former page without an event, so the rows have to be delivered before
    // notifLeaderBoardData is called.
    callbacks::onMainThread([list = callbacks::readStringArray(env, rows)]() mutable {
        ParseBridge::getSharedInstance()->leaderboardPlayersData = std::move(list);
    });
}

void Java_com_vessik_ParseX_setboardData(JNIEnv* env, jobject, jobjectArray records) {
    callbacks::onMainThread([list = callbacks::readStringArray(env, records)] {
        // Records are added after those already held, so several batches build one list: 3 held
        // and 2 received make 5, in order of arrival.
        auto& board = shared()->roomBoardData;
        board.insert(board.end(), list.begin(), list.end());
    });
}

void Java_com_vessik_ParseX_setboardDataUpdate(JNIEnv* env, jobject, jstring record) {
    // Adds one record at the end of the list that setboardData fills, keeping the order of
    // arrival.
    callbacks::onMainThread(
        [text = callbacks::readString(env, record)] { shared()->roomBoardData.push_back(text); });
}

void Java_com_vessik_ParseX_setallPlayerCards(JNIEnv* env, jobject, jobjectArray cards) {
    callbacks::onMainThread([list = callbacks::readStringArray(env, cards)] {
        // Batches add up here as well, and setplayerCardUpdate counts over the whole list: after
        // two batches of 7, index 7 is the first entry of the second.
        auto& hands = shared()->roomPlayerCards;
        hands.insert(hands.end(), list.begin(), list.end());
        qe::log("SIZE OF PLAYERS CARDS IN PARSE_ANDROID : %lu",
                static_cast<unsigned long>(hands.size()));
    });
}

void Java_com_vessik_ParseX_setplayerCardUpdate(JNIEnv* env, jobject, jint index, jstring card) {
    callbacks::onMainThread([index, text = callbacks::readString(env, card)] {
        // The result is not used because no event depends on it; a wrong index is just logged.
        overwrite(shared()->roomPlayerCards, index, text, "setplayerCardUpdate");
    });
}

void Java_com_vessik_ParseX_setremoverdFullHandCards(JNIEnv* env, jobject, jintArray positions) {
    callbacks::onMainThread([list = callbacks::readIntArray(env, positions)]() mutable {
        // Logged before the move below, after which the contents of `list` can no longer be relied
        // on.
        for (int p : list) qe::log("%d \n", p);
        shared()->removedFullHandCards = std::move(list);
    });
}

void Java_com_vessik_ParseX_setPurchasedVoiceMessages(JNIEnv* env, jobject, jobjectArray messages) {
    callbacks::onMainThread([list = callbacks::readStringArray(env, messages)]() mutable {
        shared()->purchasedVoiceMessages = std::move(list);
    });
}

// ---- Room match state --------------------------------------------------------------------

void Java_com_vessik_ParseX_isMatchExist(JNIEnv*, jobject) {
    // No callback in this group sets the flag back to false.
    callbacks::onMainThread([] { shared()->roomMatchExists = true; });
}

void Java_com_vessik_ParseX_notifMatchReady(JNIEnv*, jobject, jboolean loaded) {
    // A jboolean is a byte, so comparing with JNI_FALSE treats every nonzero value as true.
    callbacks::onMainThread([complete = loaded != JNI_FALSE] {
        shared()->roomMatchLists = complete ? RoomMatchLists::Ready : RoomMatchLists::Failed;
        // Posted for a failed load too, so an observer must look at roomMatchLists to tell Ready
        // from Failed.
        callbacks::post("NOTIF_MATCH_READY");
    });
}

void Java_com_vessik_ParseX_setFinishedMatches(JNIEnv* env, jobject, jobjectArray matches) {
    callbacks::onMainThread([list = callbacks::readStringArray(env, matches)]() mutable {
        shared()->finishedMatches = std::move(list);
        callbacks::post("NOTIF_FINISHED_MATCHES");
    });
}

void Java_com_vessik_ParseX_setFinishedMatch(JNIEnv* env, jobject, jobjectArray match) {
    callbacks::onMainThread([list = callbacks::readStringArray(env, match)]() mutable {
        // Holds the strings of a single match, apart from the finishedMatches list above; the two
        // event names differ just in their ending.
        shared()->finishedMatch = std::move(list);
        callbacks::post("NOTIF_FINISHED_MATCH");
    });
}

void Java_com_vessik_ParseX_settotalPlayersInRoom(JNIEnv*, jobject) {
    callbacks::onMainThread([] {
        // The count is taken from the bridge's roster, so setPlayerNames must have been applied
        // first; with an empty roster it is 0.
        shared()->totalPlayersInRoom =
            static_cast<int>(KXMultiplayerBridge::shared()->playerNames.size());
    });
}

void Java_com_vessik_ParseX_setCurrentTurnInRoom(JNIEnv*, jobject, jint turn) {
    callbacks::onMainThread([turn] { shared()->currentTurnInRoom = turn; });
}

jint Java_com_vessik_ParseX_getSkipCount(JNIEnv*, jobject) {
    // Java waits for this number, so it is fetched with answerOnMainThread and not posted.
    return callbacks::answerOnMainThread<jint>(
        [] { return static_cast<jint>(shared()->leaderboardSkip); });
}

void Java_com_vessik_ParseX_isBGTrue(JNIEnv*, jobject) {
    callbacks::onMainThread([] { shared()->appInBackground = true; });
}

void Java_com_vessik_ParseX_isBGFalse(JNIEnv*, jobject) {
    callbacks::onMainThread([] { shared()->appInBackground = false; });
}

// ---- Counters in the key-value store --------------------------------------------------------

void Java_com_vessik_ParseX_setSteps(JNIEnv* env, jobject, jint value, jstring key) {
    // The key comes from Java and is captured as a string of its own. storeInt would not do, as it
    // keeps a bare pointer that would dangle once this call returned.
    callbacks::onMainThread([value, name = callbacks::readString(env, key)] {
        store().setIntegerForKey(name, value);
        store().flush();
    });
}

void Java_com_vessik_ParseX_coins(JNIEnv*, jobject, jint coins) {
    // Sets the balance outright, whereas setUpdateCoins adds to it.
    storeInt("coins", coins);
}

void Java_com_vessik_ParseX_setUpdateCoins(JNIEnv*, jobject, jint delta) {
    callbacks::onMainThread([delta] {
        // Reading and writing in the same main-thread task keeps two updates from overwriting each
        // other. With 100 stored, a delta of -30 leaves 70; a sum beyond the int range stops at
        // the limit instead of overflowing.
        store().setIntegerForKey("coins",
                                 qe::saturatingAdd(store().getIntegerForKey("coins"), delta));
        store().flush();
    });
}

void Java_com_vessik_ParseX_updatedXp(JNIEnv*, jobject, jint xp) {
    // Writes "xp" alone; unlike setUpdateXp it leaves "score" as it was.
    storeInt("xp", xp);
}

void Java_com_vessik_ParseX_setUpdateXp(JNIEnv*, jobject, jint delta) {
    callbacks::onMainThread([delta] {
        // The score is kept at twice the XP: 120 stored and a delta of 30 give xp 150 and score
        // 300. Both steps saturate, so a very large XP cannot turn the score negative.
        int xp = qe::saturatingAdd(store().getIntegerForKey("xp"), delta);
        store().setIntegerForKey("xp", xp);
        store().setIntegerForKey("score", qe::saturatingMul(2, xp));
        store().flush();
    });
}

void Java_com_vessik_ParseX_updatedScore(JNIEnv*, jobject, jint score) {
    storeInt("score", score);
}
void Java_com_vessik_ParseX_updatedWinCount(JNIEnv*, jobject, jint wins) {
    // Stores the count as given, unlike updateWinCount below, whose name differs by one letter.
    storeInt("Win", wins);
}
void Java_com_vessik_ParseX_updatedLoseCount(JNIEnv*, jobject, jint losses) {
    storeInt("Lose", losses);
}
void Java_com_vessik_ParseX_updateWinCount(JNIEnv*, jobject, jint wins) {
    // Adds 1 to the count Java passes, not to the stored one: an argument of 7 stores 8 whatever
    // "Win" held before.
    storeInt("Win", qe::saturatingAdd(wins, 1));
}
void Java_com_vessik_ParseX_updateLoseCount(JNIEnv*, jobject, jint losses) {
    // Works like updateWinCount: the argument is the count before this loss.
    storeInt("Lose", qe::saturatingAdd(losses, 1));
}

jint Java_com_vessik_ParseX_getWinCount(JNIEnv*, jobject) {
    return readStoredInt("Win");
}
jint Java_com_vessik_ParseX_getLoseCount(JNIEnv*, jobject) {
    return readStoredInt("Lose");
}
jint Java_com_vessik_ParseX_getseqWinsVsComputer(JNIEnv*, jobject) {
    return readStoredInt("TEN_SEQ_MATCH_VS_COMP");
}
jint Java_com_vessik_ParseX_getseqWinsVsPlayer(JNIEnv*, jobject) {
    return readStoredInt("TEN_SEQ_MATCH_VS_OPO");
}
jint Java_com_vessik_ParseX_getplayVscomputer(JNIEnv*, jobject) {
    return readStoredInt("TWENTY_OFFLINE_MATCHES");
}
jint Java_com_vessik_ParseX_getplayVshuman(JNIEnv*, jobject) {
    return readStoredInt("TWENTY_ONLINE_MATCHES");
}

void Java_com_vessik_ParseX_setNewDate(JNIEnv* env, jobject, jstring date) {
    // The date is kept as the text Java sent, without parsing, and getDateString returns it the
    // same way.
    callbacks::onMainThread([text = callbacks::readString(env, date)] {
        store().setStringForKey("lastOpened", text);
        store().flush();
    });
}

jstring Java_com_vessik_ParseX_getDateString(JNIEnv* env, jobject) {
    std::string text = callbacks::answerOnMainThread<std::string>(
        [] { return store().getStringForKey("lastOpened"); });
    // Built on the calling thread, because `env` is valid there and not on the main thread.
    // NewStringUTF copies the characters, so the local string may go away when the function
    // returns.
    return env->NewStringUTF(text.c_str());
}

// ---- Prices and refusals --------------------------------------------------------------------

void Java_com_vessik_ParseX_setPrices(JNIEnv* env, jobject, jstring json) {
    callbacks::onMainThread([text = callbacks::readString(env, json)] {
        std::string problem;
        // `problem` is filled by the reader and logged when it reports failure; parsing happens on
        // the main thread, like the other changes to the shared data.
        if (!shared()->prices.read(text, problem))
            qe::log("setPrices: %s; the prices held stay for it", problem.c_str());
    });
}

void Java_com_vessik_ParseX_requestRefused(JNIEnv* env, jobject, jstring request, jstring code,
                                           jstring error) {
    // All three Java strings are copied before the task is queued, as their references end with
    // this call.
    callbacks::onMainThread([what = callbacks::readString(env, request),
                             why = callbacks::readString(env, code),
                             said = callbacks::readString(env, error)] {
        qe::log("The backend refused %s (%s): %s", what.c_str(), why.c_str(), said.c_str());
        LanguageManager* texts = LanguageManager::getInstance();
        qe::messageBox(refusalText(what, why, said), texts->getStringForKey("Ooops!"));
        // Carries the name of the request, so an observer can tell which one was refused; the box
        // has been requested by then.
        callbacks::postText("REQUEST_REFUSED", what);
    });
}

void Java_com_vessik_ParseX_requestAccepted(JNIEnv* env, jobject, jstring request) {
    // Counterpart of requestRefused: the same kind of event with the request's name, but no
    // message box.
    callbacks::onMainThread([what = callbacks::readString(env, request)] {
        callbacks::postText("REQUEST_ACCEPTED", what);
    });
}

// ---- Message boxes --------------------------------------------------------------------------

void Java_com_vessik_ParseX_customMessageBox(JNIEnv*, jobject) {
    // The text is looked up inside the task, so LanguageManager is used on the main thread.
    callbacks::onMainThread([] {
        qe::messageBox(
            LanguageManager::getInstance()->getStringForKey("You have already watched the video"),
            "");
    });
}

void Java_com_vessik_ParseX_customMessageBoxInvite(JNIEnv* env, jobject, jstring text) {
    // The message is shown as Java sent it, with no lookup in LanguageManager.
    callbacks::onMainThread(
        [t = callbacks::readString(env, text)] { qe::messageBox(t, "Match Invite"); });
}

}  // extern "C"
