/*
 * Turns backend events into notifications that carry a name and no data, so what an observer needs
 * must already be stored elsewhere when the post is made.
 */
#include "game/online/ParseBridge.h"

#include "engine/events/NotificationCenter.h"

namespace {
void post(const char* name) {
    qe::NotificationCenter::getInstance().postNotification(name);
}
}  // namespace

ParseBridge* ParseBridge::getSharedInstance() {
    // Construction and init() form one initialiser, so both run once, on the first call, and no
    // caller receives a node before init().
    static ParseBridge* instance = [] {
        auto* bridge = new ParseBridge();  // never released
        bridge->init();
        return bridge;
    }();
    return instance;
}

void ParseBridge::notifLeaderBoardData() {
    post("LEADER_BOARD_DATA");
}
void ParseBridge::notifInviteesSend() {
    post("NOTIF_INVITEES_SEND");
}
void ParseBridge::notifGetAllPlayersFromParse() {
    post("NOTIF_GET_ALL_PLAYERS");
}
void ParseBridge::notifGetRoomsOfPlayer() {
    post("NOTIF_All_PRIVATE_ROOM_NAME_IDS");
}
void ParseBridge::notifGetInvitationsOfPlayer() {
    post("NOTIF_INVITAIONS");
}
void ParseBridge::notifCreateMatch() {
    post("NOTIF_MATCH_CREATED");
}
void ParseBridge::notifMatchNotCreated() {
    post("NOTIF_MATCH_NOT_CREATED");
}
