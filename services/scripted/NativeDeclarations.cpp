/*
 * Keeps one fixed table of exported callback names with their Java signatures and finds an entry
 * by its exact name. ScriptedJava::invokeCallback starts from that lookup: the signature it finds
 * decides how many JSON arguments are accepted, which types they must have and through which C
 * function type the callback is called. Both functions hand out access to the same constant table,
 * so what they return can be kept without copying.
 */
#include "services/scripted/NativeDeclarations.h"

namespace services {

// The native methods the Java classes declare, with their Java signatures.
const std::vector<NativeDeclaration>& nativeDeclarations() {
    // Built on the first call and constant from then on, with thread-safe initialisation as for
    // any local static. A signature must match the parameters of the exported C++ function
    // exactly, because callNative casts a bare pointer by it and nothing else compares the two. It
    // must also be one that callNative has a branch for, or invokeCallback reports that it cannot
    // be called. For example, "(ILjava/lang/String;)V" is an int, then a string, with no result.
    static const std::vector<NativeDeclaration> table = {
        {"Java_com_vessik_KXMultiplayerBridge_multiplayerGameStarted", "()V"},
        {"Java_com_vessik_KXMultiplayerBridge_multiplayerGameEnded", "()V"},
        {"Java_com_vessik_KXMultiplayerBridge_topScoreFromLeaderBoard", "(I)V"},
        {"Java_com_vessik_KXMultiplayerBridge_setMaster", "()V"},
        {"Java_com_vessik_KXMultiplayerBridge_setMasterFalse", "()V"},
        {"Java_com_vessik_KXMultiplayerBridge_setMyTurn", "(I)V"},
        {"Java_com_vessik_KXMultiplayerBridge_getMyTurn", "()I"},
        {"Java_com_vessik_KXMultiplayerBridge_setCurrentPlayerTurn", "(I)V"},
        {"Java_com_vessik_KXMultiplayerBridge_allSynced", "()V"},
        {"Java_com_vessik_KXMultiplayerBridge_distributeCards", "()V"},
        {"Java_com_vessik_KXMultiplayerBridge_pleaseArrangeYourBoards", "([I)V"},
        {"Java_com_vessik_KXMultiplayerBridge_setPlayerNames", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_KXMultiplayerBridge_getMsg", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_KXMultiplayerBridge_passTurn", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_KXMultiplayerBridge_PlayerLeft", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_KXMultiplayerBridge_setMatchState", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_notifLeaderBoardData", "()V"},
        {"Java_com_vessik_ParseX_hideLoading", "()V"},
        {"Java_com_vessik_ParseX_notifGetAllPlayersFromParse", "()V"},
        {"Java_com_vessik_ParseX_notifGetKeywordPlayersFromParse", "()V"},
        {"Java_com_vessik_ParseX_notifGetUpdatedDetails", "()V"},
        {"Java_com_vessik_ParseX_notifAutoPilot", "()V"},
        {"Java_com_vessik_ParseX_notifInviteAccpted", "()V"},
        {"Java_com_vessik_ParseX_notifCreateMatch", "()V"},
        {"Java_com_vessik_ParseX_notifMatchNotCreated", "()V"},
        {"Java_com_vessik_ParseX_notifGetRoomsOfPlayer", "()V"},
        {"Java_com_vessik_ParseX_notifInviteesSend", "()V"},
        {"Java_com_vessik_ParseX_notifGetInvitationsOfPlayer", "()V"},
        {"Java_com_vessik_ParseX_userDataReady", "()V"},
        {"Java_com_vessik_ParseX_getAchieveDataNotif", "()V"},
        {"Java_com_vessik_ParseX_getAchievement", "()V"},
        {"Java_com_vessik_ParseX_setRoomNameAndIds", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setRoomNameAndIdsAtIndex", "(Ljava/lang/String;I)V"},
        {"Java_com_vessik_ParseX_clearRoomNameAndIDs", "()V"},
        {"Java_com_vessik_ParseX_setAllPlayersNameAndIds", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setAllInvitersData", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setLeaderboardPlayersData", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setboardData", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setboardDataUpdate", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setallPlayerCards", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setplayerCardUpdate", "(ILjava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setremoverdFullHandCards", "([I)V"},
        {"Java_com_vessik_ParseX_setPurchasedVoiceMessages", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_isMatchExist", "()V"},
        {"Java_com_vessik_ParseX_settotalPlayersInRoom", "()V"},
        {"Java_com_vessik_ParseX_setCurrentTurnInRoom", "(I)V"},
        {"Java_com_vessik_ParseX_notifMatchReady", "(Z)V"},
        {"Java_com_vessik_ParseX_setFinishedMatches", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_setFinishedMatch", "([Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_getSkipCount", "()I"},
        {"Java_com_vessik_ParseX_isBGTrue", "()V"},
        {"Java_com_vessik_ParseX_isBGFalse", "()V"},
        {"Java_com_vessik_ParseX_setSteps", "(ILjava/lang/String;)V"},
        {"Java_com_vessik_ParseX_coins", "(I)V"},
        {"Java_com_vessik_ParseX_setUpdateCoins", "(I)V"},
        {"Java_com_vessik_ParseX_updatedXp", "(I)V"},
        {"Java_com_vessik_ParseX_setUpdateXp", "(I)V"},
        {"Java_com_vessik_ParseX_updatedScore", "(I)V"},
        {"Java_com_vessik_ParseX_updatedWinCount", "(I)V"},
        {"Java_com_vessik_ParseX_updatedLoseCount", "(I)V"},
        {"Java_com_vessik_ParseX_updateWinCount", "(I)V"},
        {"Java_com_vessik_ParseX_updateLoseCount", "(I)V"},
        {"Java_com_vessik_ParseX_getWinCount", "()I"},
        {"Java_com_vessik_ParseX_getLoseCount", "()I"},
        {"Java_com_vessik_ParseX_getseqWinsVsComputer", "()I"},
        {"Java_com_vessik_ParseX_getseqWinsVsPlayer", "()I"},
        {"Java_com_vessik_ParseX_getplayVscomputer", "()I"},
        {"Java_com_vessik_ParseX_getplayVshuman", "()I"},
        {"Java_com_vessik_ParseX_setNewDate", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_ParseX_getDateString", "()Ljava/lang/String;"},
        {"Java_com_vessik_ParseX_customMessageBox", "()V"},
        {"Java_com_vessik_ParseX_customMessageBoxInvite", "(Ljava/lang/String;)V"},
        {"Java_com_vessik_wrapper_KXWrapper_tournamentSuccess", "()V"},
        {"Java_com_vessik_wrapper_KXWrapper_startMultiPlayer", "()V"},
        {"Java_com_vessik_QuintaraActivity_getDate", "([Ljava/lang/String;)V"},
    };
    // A reference, not a copy: findNativeDeclaration returns pointers into this very vector, which
    // would dangle if each call made its own.
    return table;
}

// Compares the full exported name, case included: "Java_com_vessik_ParseX_coins" finds "(I)V",
// while "coins" alone finds nothing. The pointer belongs to the table, so the caller must not
// delete it. The scan stops at the first match, so a second entry with the same name would never
// be reached.
const NativeDeclaration* findNativeDeclaration(const std::string& name) {
    // The loop variable has to be a reference, since its address is returned; the address of a
    // copy would be invalid after the return.
    for (const auto& d : nativeDeclarations())
        if (d.name == name) return &d;
    // Null means the name is not declared. Callers must test for it before reading the signature,
    // as invokeCallback does when it turns it into an error text.
    return nullptr;
}

}  // namespace services
