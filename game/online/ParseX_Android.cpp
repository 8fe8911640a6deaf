/*
 * Turns each request of the game into a call on the Java class named by kClass, giving the Java
 * method's name, a JNI signature and the arguments in the signature's order. The bool and string
 * methods hand back a result; the rest return once the call is made. Lists travel as one delimited
 * string, because the signatures hold only strings, ints and booleans. The room kind and the
 * stored experience are read at the moment of the call. createMatch, getMatch and clearArrays also
 * move the shared roomMatchLists state, on which the room match's loading code decides whether to
 * ask, wait, resume or refuse.
 */
#include "game/online/ParseX_Android.h"

#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/online/JavaCall.h"

namespace {

bool isProRoom() {
    return KXSharedData::getSharedInstance()->isProRoom;
}
int storedXp() {
    return qe::KeyValueStore::getInstance().getIntegerForKey("xp");
}

// A request whose answer is the lists of a room match: they are awaited from now on (the
// callbacks may come before the call returns), or never come when the Java side lacks it.
template <class Call>
void awaitMatchLists(Call&& call) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // Set before the call, because a callback running inside it may already record the outcome;
    // writing Requested afterwards would erase that and leave the table waiting for its timeout.
    shared->roomMatchLists = RoomMatchLists::Requested;
    // Written only when the call fails, so a state set by a callback during a successful call
    // survives. After getMatch, awaitLists sees Failed at once and refuses the match instead of
    // showing the loading overlay.
    if (!call()) shared->roomMatchLists = RoomMatchLists::Failed;
}

}  // namespace

ParseX_Android* ParseX_Android::shared() {
    // Built on the first call and never deleted, so the pointer stays valid until the process
    // ends.
    static ParseX_Android* instance = new ParseX_Android();
    return instance;
}

void ParseX_Android::getInvitationsOfPlayer() {
    javacall::callVoid(kClass, "getInvitationsOfPlayer", "()V");
}

void ParseX_Android::getRoomsOfPlayer() {
    javacall::callVoid(kClass, "getRoomsOfPlayer", "(Z)V", isProRoom());
}

void ParseX_Android::createRoom(const char* roomTitle) {
    javacall::callVoid(kClass, "createRoom", "(Ljava/lang/String;Z)V", roomTitle, isProRoom());
}

void ParseX_Android::updateRoomOfPlayer(const char* roomId, const char* roomTitle, int roomIndex) {
    // JNI finds a method by its name and exact signature: here two strings and an int (I),
    // returning nothing (V). A change to an argument's type or order must be made in the signature
    // and in the Java method too.
    javacall::callVoid(kClass, "updateRoomOfPlayer", "(Ljava/lang/String;Ljava/lang/String;I)V",
                       roomId, roomTitle, roomIndex);
}

void ParseX_Android::deleteRoomOfPlayer(const char* roomId, int roomIndex) {
    javacall::callVoid(kClass, "deleteRoomOfPlayer", "(Ljava/lang/String;I)V", roomId, roomIndex);
}

void ParseX_Android::addInviteesInRoom(const std::vector<std::string>& invitationIds,
                                       const std::string& roomId, int roomIndex) {
    // The Java method's name is shorter than this one's. The ids are packed into one string with
    // '^' as delimiter, so an id must not contain that character.
    javacall::callVoid(kClass, "addInviInRoom", "(Ljava/lang/String;Ljava/lang/String;I)V",
                       javacall::joinFollowedBy(invitationIds, '^'), roomId, roomIndex);
}

void ParseX_Android::getAllPlayersFromParse() {
    // The Java parameter is a String here, so the room kind goes as the text "true" or "false",
    // unlike the boolean (Z) that getRoomsOfPlayer and createRoom pass.
    javacall::callVoid(kClass, "getAllPlayersFromParse", "(Ljava/lang/String;I)V",
                       isProRoom() ? "true" : "false", storedXp());
}

void ParseX_Android::getKeywordPlayersFromParse(const char* keyword) {
    javacall::callVoid(kClass, "getKeywordPlayersFromParse",
                       "(Ljava/lang/String;Ljava/lang/String;I)V", keyword,
                       isProRoom() ? "true" : "false", storedXp());
}

bool ParseX_Android::updateInvitaionsOfPlayerAndIsPrivateRoom(const char* invitationField1,
                                                              const char* invitationField2,
                                                              int invitationIndex,
                                                              const char* status) {
    // The last two arguments change places: this method takes the index before the status, while
    // the Java signature wants three strings and then the int.
    return javacall::callBool(kClass, "updateInvitaionsOfPlayerAndIsPrivateRoom",
                              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)Z",
                              invitationField1, invitationField2, status, invitationIndex);
}

bool ParseX_Android::checkIfMatchExist(const std::string& roomId, int roomIndex) {
    return javacall::callBool(kClass, "checkIfMatchExist", "(Ljava/lang/String;I)Z", roomId,
                              roomIndex);
}

bool ParseX_Android::checkRoomExpiry(const std::string& roomId, int roomIndex) {
    return javacall::callBool(kClass, "checkRoomExpiry", "(Ljava/lang/String;I)Z", roomId,
                              roomIndex);
}

bool ParseX_Android::renewRoom(std::string roomId, int roomIndex) {
    return javacall::callBool(kClass, "renewRoom", "(Ljava/lang/String;I)Z", roomId, roomIndex);
}

void ParseX_Android::createMatch(const std::string& roomId, int roomIndex,
                                 const std::vector<std::string>& moveRecords,
                                 const std::vector<std::string>& cardNames,
                                 const std::vector<int>& deckPositions) {
    // The lambda may capture by reference because awaitMatchLists runs it before returning. Its
    // result must be passed on, since that is what tells Requested from Failed. roomIndex moves to
    // the end of the Java arguments, and the deck positions are joined with ',' where the two text
    // lists use '^'.
    awaitMatchLists([&] {
        return javacall::callVoid(
            kClass, "createMatch",
            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", roomId,
            javacall::joinFollowedBy(moveRecords, '^'), javacall::joinFollowedBy(cardNames, '^'),
            javacall::joinFollowedBy(deckPositions, ','), roomIndex);
    });
}

void ParseX_Android::getMatch(const std::string& roomId, int roomIndex) {
    // The caller must empty the shared match lists before this call, as awaitLists does; emptying
    // them afterwards could wipe lists delivered while the call was still running.
    awaitMatchLists([&] {
        return javacall::callVoid(kClass, "getMatch", "(Ljava/lang/String;I)V", roomId, roomIndex);
    });
}

void ParseX_Android::getFinishedMatches(const std::string& roomId) {
    javacall::callVoid(kClass, "getFinishedMatches", "(Ljava/lang/String;)V", roomId);
}

void ParseX_Android::getFinishedMatch(const std::string& roomId, const std::string& matchId) {
    javacall::callVoid(kClass, "getFinishedMatch", "(Ljava/lang/String;Ljava/lang/String;)V",
                       roomId, matchId);
}

void ParseX_Android::getUpdatedMatch(const std::string& roomId, int roomIndex) {
    // Not wrapped in awaitMatchLists: the room match polls this every 5 seconds while another seat
    // moves, and each poll would put the state of lists already loaded back to Requested.
    javacall::callVoid(kClass, "getUpdatedMatch", "(Ljava/lang/String;I)V", roomId, roomIndex);
}

void ParseX_Android::updateMatch(const std::string& roomId, int roomIndex,
                                 const std::string& moveRecord, int handBlockFirst,
                                 int handBlockEnd, const std::vector<std::string>& handCardNames,
                                 const std::vector<std::string>& recipientIds) {
    // All seven Java parameters are strings, so the three ints are sent as decimal text, after
    // both joined lists. The hand block runs from its first index to one past its last: with
    // blocks of 5 cards, turn 2 sends "10" and "15", and the next seat's block starts at 15.
    javacall::callVoid(kClass, "updateMatch",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
                       "String;Ljava/lang/String;"
                       "Ljava/lang/String;Ljava/lang/String;)V",
                       roomId, moveRecord, javacall::joinFollowedBy(handCardNames, '^'),
                       javacall::joinFollowedBy(recipientIds, '^'), std::to_string(roomIndex),
                       std::to_string(handBlockFirst), std::to_string(handBlockEnd));
}

void ParseX_Android::matchEnded(const std::string& roomId, int roomIndex) {
    javacall::callVoid(kClass, "matchEnded", "(Ljava/lang/String;I)V", roomId, roomIndex);
}

void ParseX_Android::deleteMatchDataAfterMatchEnd(const std::string& roomId, int roomIndex) {
    javacall::callVoid(kClass, "deleteMatchDataAfterMatchEnd", "(Ljava/lang/String;I)V", roomId,
                       roomIndex);
}

void ParseX_Android::clearArrays() {
    // Idle makes the next awaitLists empty the lists and send getMatch. A Ready left over from an
    // earlier match would make it resume at once from whatever the lists hold.
    KXSharedData::getSharedInstance()->roomMatchLists = RoomMatchLists::Idle;
    javacall::callVoid(kClass, "clearArrays", "()V");
}
void ParseX_Android::updateWinLose(bool won) {
    javacall::callVoid(kClass, "updateWinLose", "(Z)V", won);
}
// These texts are used in both directions: updateCoins and updateXp send them, and refusalText
// compares a refused request with them to find its price. Changing one here alone breaks the match
// with the Java side.
const char* counterReasonName(CounterReason reason) {
    switch (reason) {
        case CounterReason::Hint:
            return "hint";
        case CounterReason::PowerUp:
            return "power-up";
        case CounterReason::VoiceSend:
            return "voice-send";
        case CounterReason::MatchVoice:
            return "match-voice";
        case CounterReason::RoomVoice:
            return "room-voice";
        case CounterReason::VoiceBuy:
            return "voice-buy";
        case CounterReason::Room:
            return "room";
        case CounterReason::OnlineWin:
            return "online-win";
        case CounterReason::OfflineWin:
            return "offline-win";
    }
    // Reached only for a value outside the enumerators; a new reason needs its own case above.
    return "";
}

void ParseX_Android::updateCoins(int delta, CounterReason reason) {
    // The reason travels in a call of its own, so nothing may set another reason between this call
    // and the change below, or the change would be counted under the wrong one.
    javacall::callVoid(kClass, "setCounterReason", "(Ljava/lang/String;)V",
                       counterReasonName(reason));
    javacall::callVoid(kClass, "updateCoins", "(I)V", delta);
}
void ParseX_Android::updateXp(int delta, CounterReason reason) {
    // Set again even right after a coin change, because both kinds of change go through the same
    // setCounterReason and may have different reasons.
    javacall::callVoid(kClass, "setCounterReason", "(Ljava/lang/String;)V",
                       counterReasonName(reason));
    javacall::callVoid(kClass, "updateXp", "(I)V", delta);
}
void ParseX_Android::updateAchievements() {
    javacall::callVoid(kClass, "updateAchievements", "()V");
}
void ParseX_Android::getSoundsOfPlayer() {
    javacall::callVoid(kClass, "getSoundsOfPlayer", "()V");
}

void ParseX_Android::sendSound(const std::string& clipPath,
                               const std::vector<std::string>& recipientIds) {
    javacall::callVoid(kClass, "sendSound", "(Ljava/lang/String;Ljava/lang/String;)V", clipPath,
                       javacall::joinFollowedBy(recipientIds, '^'));
}

void ParseX_Android::getleadrBoardData(int /*skip*/, int limit) {
    // The Java name is spelled differently from this method's, as is "PlayVideo" below with its
    // capital P; the lookup is case-sensitive, so these strings follow the Java side.
    javacall::callVoid(kClass, "getLeaderboardData", "(I)V", limit);
}

bool ParseX_Android::useRefererCode(const char* code) {
    // The result tells whether the call could be made, not whether the code was accepted.
    return javacall::callVoid(kClass, "useRefererCode", "(Ljava/lang/String;)V", code);
}

void ParseX_Android::playVideo(const std::string& text) {
    javacall::callVoid(kClass, "PlayVideo", "(Ljava/lang/String;)V", text);
}

void ParseX_Android::playTutorialVideo() {
    javacall::callVoid(kClass, "playTutorialVideo", "()V");
}
void ParseX_Android::sendEmail() {
    javacall::callVoid(kClass, "sendEmail", "()V");
}

void ParseX_Android::openURL(const std::string& address) {
    javacall::callVoid(kClass, "openURL", "(Ljava/lang/String;)V", address);
}

std::string ParseX_Android::getNameAndId() {
    return javacall::callString(kClass, "getMyNameAndId", "()Ljava/lang/String;");
}
std::string ParseX_Android::getGCenterID() {
    return javacall::callString(kClass, "getGCenterID", "()Ljava/lang/String;");
}
std::string ParseX_Android::getPlayerID() {
    return javacall::callString(kClass, "getPlayerID", "()Ljava/lang/String;");
}

void ParseX_Android::setBGTrue() {
    javacall::callVoid(kClass, "setBGTrue", "()V");
}
void ParseX_Android::setBGFalse() {
    javacall::callVoid(kClass, "setBGFalse", "()V");
}
