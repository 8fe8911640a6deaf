#pragma once
// The backend facade: posts the notifications the screens observe and holds the leaderboard
// rows of the page last delivered. Requests go through ParseX_Android. Main thread only.
#include <string>
#include <vector>

#include "engine/scene/Node.h"

class ParseBridge : public qe::Node {
  public:
    static ParseBridge* getSharedInstance();

    void notifLeaderBoardData();         // "LEADER_BOARD_DATA"
    void notifInviteesSend();            // "NOTIF_INVITEES_SEND"
    void notifGetAllPlayersFromParse();  // "NOTIF_GET_ALL_PLAYERS"
    void notifGetRoomsOfPlayer();        // "NOTIF_All_PRIVATE_ROOM_NAME_IDS"
    void notifGetInvitationsOfPlayer();  // "NOTIF_INVITAIONS"
    void notifCreateMatch();             // "NOTIF_MATCH_CREATED"
    void notifMatchNotCreated();         // "NOTIF_MATCH_NOT_CREATED"

    // Leaderboard rows, fields separated by "|".
    std::vector<std::string> leaderboardPlayersData;

  private:
    ParseBridge() = default;
};
