/*
 * Binds native methods of the app's Java classes to C functions purely by symbol name: the JNI
 * runtime looks for Java_, then the package, class and method joined by underscores. A Java call
 * enters here with references that are valid only while the call lasts, which is why arguments are
 * copied before any work moves to another thread. Calls that carry lists and calls that carry no
 * data work together through order: work handed over from one thread is applied in arrival order,
 * so data sent first is in place when the later signal runs.
 */
#pragma once
// The native methods the app's Java classes call, exported under their JNI names. They may be
// called on any thread: each copies its arguments at once and applies its effect on the
// engine's main thread (at once when called there, else at the start of the next frame).
// Callbacks that return a value wait for the main thread to read it.
#include "engine/jni/Jni.h"

#ifndef JNIEXPORT
// Default visibility keeps the symbols findable in a library built with hidden visibility. The
// usual jni.h defines both macros itself, so these fallbacks matter only where it has not been
// included.
#define JNIEXPORT __attribute__((visibility("default")))
#endif
#ifndef JNICALL
#define JNICALL
#endif

extern "C" {

// com/vessik/KXMultiplayerBridge
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_multiplayerGameStarted(JNIEnv* env,
                                                                                  jobject thiz);
// KXMultiplayerBridgeDelegate has a method of the same name for this event, as it has for the
// start and the top score. Its default bodies are empty, so a screen overrides just what it needs.
// The bridge's delegate pointer starts out null, so an event may arrive with no screen registered.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_multiplayerGameEnded(JNIEnv* env,
                                                                                jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_topScoreFromLeaderBoard(JNIEnv* env,
                                                                                   jobject thiz,
                                                                                   jint score);
// No argument carries a value: which of this method and setMasterFalse gets called is the whole
// message.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_setMaster(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_setMasterFalse(JNIEnv* env,
                                                                          jobject thiz);
// Turn numbers count from 0: endHere in MatchRestore.cpp steps to the next seat with (myTurn + 1)
// % players, so among 3 players turn 2 is followed by 0. A match state is ignored unless its
// "myTurn" equals the bridge's myTurn.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_setMyTurn(JNIEnv* env, jobject thiz,
                                                                     jint turn);
// A caller on another thread is blocked until the next frame, so it must not hold a lock that the
// main thread needs to get there, or both wait forever. On the main thread the value has to be
// read directly, since waiting there for its own next frame would never end.
JNIEXPORT jint JNICALL Java_com_vessik_KXMultiplayerBridge_getMyTurn(JNIEnv* env, jobject thiz);
// Uses the same numbering as setMyTurn. The bridge keeps the two apart, and restoring a match
// overwrites currentPlayerTurn from the server's "toMove" while myTurn is only compared.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_setCurrentPlayerTurn(JNIEnv* env,
                                                                                jobject thiz,
                                                                                jint turn);
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_allSynced(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_distributeCards(JNIEnv* env,
                                                                           jobject thiz);
// readIntArray, the helper for int[] arguments, turns a null array into an empty list, so after
// the copy null and "no positions" look the same.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_pleaseArrangeYourBoards(
    JNIEnv* env, jobject thiz, jintArray positions);
// jobjectArray does not say what its elements are, and neither does the symbol name. A Java
// declaration changed from String[] to another array type would still link, so both sides must be
// changed together.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_setPlayerNames(JNIEnv* env, jobject thiz,
                                                                          jobjectArray names);
// Returns nothing in spite of its name: the text comes in from Java.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_getMsg(JNIEnv* env, jobject thiz,
                                                                  jstring text);
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_passTurn(JNIEnv* env, jobject thiz,
                                                                    jstring text);
// The capital P is part of the symbol, as JNI lookup is case-sensitive. The player is given by
// name, not by turn number.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_PlayerLeft(JNIEnv* env, jobject thiz,
                                                                      jstring name);
// The match as the server holds it (a JSON object), for a table in doubt.
JNIEXPORT void JNICALL Java_com_vessik_KXMultiplayerBridge_setMatchState(JNIEnv* env, jobject thiz,
                                                                         jstring state);

// com/vessik/ParseX
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifLeaderBoardData(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_hideLoading(JNIEnv* env, jobject thiz);
// Like the other notif methods without parameters, this is a bare signal. Whatever data belongs to
// it has to travel in a separate call, made before it if the receiver is to find it.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifGetAllPlayersFromParse(JNIEnv* env,
                                                                          jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifGetKeywordPlayersFromParse(JNIEnv* env,
                                                                              jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifGetUpdatedDetails(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifAutoPilot(JNIEnv* env, jobject thiz);
// The spelling has to match the Java declaration letter for letter. If it is altered on one side
// only, the library still builds and the call fails at run time with UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifInviteAccpted(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifCreateMatch(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifMatchNotCreated(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifGetRoomsOfPlayer(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifInviteesSend(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifGetInvitationsOfPlayer(JNIEnv* env,
                                                                          jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_userDataReady(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_getAchieveDataNotif(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_getAchievement(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setRoomNameAndIds(JNIEnv* env, jobject thiz,
                                                                jobjectArray rooms);
// Takes one entry with its index, where setRoomNameAndIds takes a whole array and
// clearRoomNameAndIDs takes nothing. Their effects depend on order, so Java should make these
// calls from one thread.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setRoomNameAndIdsAtIndex(JNIEnv* env, jobject thiz,
                                                                       jstring room, jint index);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_clearRoomNameAndIDs(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setAllPlayersNameAndIds(JNIEnv* env, jobject thiz,
                                                                      jobjectArray players);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setAllInvitersData(JNIEnv* env, jobject thiz,
                                                                 jobjectArray invitations);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setLeaderboardPlayersData(JNIEnv* env, jobject thiz,
                                                                        jobjectArray rows);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setboardData(JNIEnv* env, jobject thiz,
                                                           jobjectArray records);
// Takes a single record as text, where setboardData takes an array of them.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setboardDataUpdate(JNIEnv* env, jobject thiz,
                                                                 jstring record);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setallPlayerCards(JNIEnv* env, jobject thiz,
                                                                jobjectArray cards);
// The index comes first here but last in setRoomNameAndIdsAtIndex. Parameter types are not part of
// the symbol, so swapping them on one side would still link and the arguments would be misread.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setplayerCardUpdate(JNIEnv* env, jobject thiz,
                                                                  jint index, jstring card);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setremoverdFullHandCards(JNIEnv* env, jobject thiz,
                                                                       jintArray positions);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setPurchasedVoiceMessages(JNIEnv* env, jobject thiz,
                                                                        jobjectArray messages);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_isMatchExist(JNIEnv* env, jobject thiz);
// After the lists of getMatch or createMatch: `loaded` false when they could not be read.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_notifMatchReady(JNIEnv* env, jobject thiz,
                                                              jboolean loaded);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setFinishedMatches(JNIEnv* env, jobject thiz,
                                                                 jobjectArray matches);
// Has the same signature as setFinishedMatches, an object array in both, so only the name tells
// the two apart.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setFinishedMatch(JNIEnv* env, jobject thiz,
                                                               jobjectArray match);
// No number is passed, although the name suggests one.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_settotalPlayersInRoom(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setCurrentTurnInRoom(JNIEnv* env, jobject thiz,
                                                                   jint turn);
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getSkipCount(JNIEnv* env, jobject thiz);
// Tells rather than asks: it returns void, and the choice between this and isBGFalse carries the
// value.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_isBGTrue(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_isBGFalse(JNIEnv* env, jobject thiz);
// The value comes before its key.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setSteps(JNIEnv* env, jobject thiz, jint value,
                                                       jstring key);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_coins(JNIEnv* env, jobject thiz, jint coins);
// The parameter is a difference, while coins takes a figure. Unlike a figure, a difference
// delivered twice does not amount to the same as once.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setUpdateCoins(JNIEnv* env, jobject thiz, jint delta);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_updatedXp(JNIEnv* env, jobject thiz, jint xp);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setUpdateXp(JNIEnv* env, jobject thiz, jint delta);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_updatedScore(JNIEnv* env, jobject thiz, jint score);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_updatedWinCount(JNIEnv* env, jobject thiz, jint wins);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_updatedLoseCount(JNIEnv* env, jobject thiz,
                                                               jint losses);
// Differs from updatedWinCount by one letter and has the same parameters, so neither compiler nor
// linker notices if they are mixed up. The same goes for the two lose counts.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_updateWinCount(JNIEnv* env, jobject thiz, jint wins);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_updateLoseCount(JNIEnv* env, jobject thiz,
                                                              jint losses);
// Each of these six counters is fetched by its own call. Read one after another from a background
// thread, they can cost a wait for a frame each.
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getWinCount(JNIEnv* env, jobject thiz);
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getLoseCount(JNIEnv* env, jobject thiz);
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getseqWinsVsComputer(JNIEnv* env, jobject thiz);
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getseqWinsVsPlayer(JNIEnv* env, jobject thiz);
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getplayVscomputer(JNIEnv* env, jobject thiz);
JNIEXPORT jint JNICALL Java_com_vessik_ParseX_getplayVshuman(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setNewDate(JNIEnv* env, jobject thiz, jstring date);
// A JNIEnv belongs to one thread, and so does a local reference made with it. The returned jstring
// therefore has to be created with the caller's env on the calling thread, with only the native
// text coming from the main thread.
JNIEXPORT jstring JNICALL Java_com_vessik_ParseX_getDateString(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_customMessageBox(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_com_vessik_ParseX_customMessageBoxInvite(JNIEnv* env, jobject thiz,
                                                                     jstring text);
// The backend's prices and rewards, a JSON object under the server's setting names.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_setPrices(JNIEnv* env, jobject thiz, jstring json);
// A request the backend refused: its name (a counter reason, "rename", "referrer"), the
// server's code and sentence. Shown in the interface language; "REQUEST_REFUSED" follows.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_requestRefused(JNIEnv* env, jobject thiz,
                                                             jstring request, jstring code,
                                                             jstring error);
// A request the backend accepted that a screen waits for: "REQUEST_ACCEPTED" with its name.
JNIEXPORT void JNICALL Java_com_vessik_ParseX_requestAccepted(JNIEnv* env, jobject thiz,
                                                              jstring request);

// com/vessik/wrapper/KXWrapper and the host activity
JNIEXPORT void JNICALL Java_com_vessik_wrapper_KXWrapper_tournamentSuccess(JNIEnv* env,
                                                                           jobject thiz);
// The wrapper package is part of the symbol, so moving the Java class to another package means
// renaming this function.
JNIEXPORT void JNICALL Java_com_vessik_wrapper_KXWrapper_startMultiPlayer(JNIEnv* env,
                                                                          jobject thiz);
// Receives the dates as an array and returns nothing. The class in the symbol is the one
// kHostActivityClass names, so renaming the activity affects both places.
JNIEXPORT void JNICALL Java_com_vessik_QuintaraActivity_getDate(JNIEnv* env, jobject thiz,
                                                                jobjectArray dates);

}  // extern "C"
