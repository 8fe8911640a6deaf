#pragma once
// Requests to the backend's Java class "com/vessik/ParseX". Most answer later through the
// callbacks of ParseXCallbacks.cpp; the yes/no and the three text requests return the Java
// side's answer, which it gives at once from what it holds (never waiting for the network on
// this thread) and puts right through the callbacks that follow. A method the Java side lacks
// is skipped: yes/no requests then answer false, text requests an empty text. Call on the
// engine's main thread.
#include <string>
#include <vector>

// What a coin or experience change is for. The Java side learns it just before the change
// (setCounterReason) and asks the server for that, never for an amount: the server keeps the
// prices, and knows which changes another request pays or which it credits itself.
enum class CounterReason {
    Hint,
    PowerUp,
    VoiceSend,   // a voice message sent in the auto-pilot match
    MatchVoice,  // one sent in a real-time match (the server charges its relay)
    RoomVoice,   // one sent in a room match (the room's voice request pays it)
    VoiceBuy,    // a voice message bought (its purchase request pays it)
    Room,        // a new room (its creation pays it)
    OnlineWin,   // a won real-time or room match (the server credits it)
    OfflineWin,  // a won match against the computer (reported with the win)
};
// The name on the wire: "hint", "power-up", "voice-send", "match-voice", "room-voice",
// "voice-buy", "room", "online-win", "offline-win".
const char* counterReasonName(CounterReason reason);

class ParseX_Android {
  public:
    static ParseX_Android* shared();
    static constexpr const char* kClass = "com/vessik/ParseX";

    void getInvitationsOfPlayer();
    void getRoomsOfPlayer();
    void createRoom(const char* roomTitle);
    void updateRoomOfPlayer(const char* roomId, const char* roomTitle, int roomIndex);
    void deleteRoomOfPlayer(const char* roomId, int roomIndex);
    void addInviteesInRoom(const std::vector<std::string>& invitationIds, const std::string& roomId,
                           int roomIndex);
    void getAllPlayersFromParse();
    void getKeywordPlayersFromParse(const char* keyword);
    // True when the invitation's room is a private room, false for a professional one.
    bool updateInvitaionsOfPlayerAndIsPrivateRoom(const char* invitationField1,
                                                  const char* invitationField2, int invitationIndex,
                                                  const char* status);
    bool checkIfMatchExist(const std::string& roomId, int roomIndex);
    bool checkRoomExpiry(const std::string& roomId, int roomIndex);
    // Extends an expired room's life (free); true when the renewal is on its way. Whether it
    // took comes with the rooms list that follows the backend's answer (checkRoomExpiry).
    bool renewRoom(std::string roomId, int roomIndex);
    void createMatch(const std::string& roomId, int roomIndex,
                     const std::vector<std::string>& moveRecords,
                     const std::vector<std::string>& cardNames,
                     const std::vector<int>& deckPositions);
    // getMatch and createMatch mark the match's lists as awaited (`roomMatchLists`); the Java
    // side answers with the lists and then `notifMatchReady`.
    void getMatch(const std::string& roomId, int roomIndex);
    void getUpdatedMatch(const std::string& roomId, int roomIndex);
    void updateMatch(const std::string& roomId, int roomIndex, const std::string& moveRecord,
                     int handBlockFirst, int handBlockEnd,
                     const std::vector<std::string>& handCardNames,
                     const std::vector<std::string>& recipientIds);
    void matchEnded(const std::string& roomId, int roomIndex);
    void deleteMatchDataAfterMatchEnd(const std::string& roomId, int roomIndex);
    void clearArrays();
    // The finished matches the backend keeps for a room: `setFinishedMatches` with one summary
    // each, then "NOTIF_FINISHED_MATCHES"; one of them whole: `setFinishedMatch`, then
    // "NOTIF_FINISHED_MATCH".
    void getFinishedMatches(const std::string& roomId);
    void getFinishedMatch(const std::string& roomId, const std::string& matchId);
    void updateWinLose(bool won);
    // The change goes to the Java side with its reason (setCounterReason, then the change).
    void updateCoins(int delta, CounterReason reason);
    void updateXp(int delta, CounterReason reason);
    void updateAchievements();
    void getSoundsOfPlayer();
    void sendSound(const std::string& clipPath, const std::vector<std::string>& recipientIds);
    // Only `limit` goes to the Java side; it reads the offset back through getSkipCount.
    void getleadrBoardData(int skip, int limit);
    // The answer comes as requestAccepted or requestRefused ("referrer"); false when the Java
    // side lacks the method (no answer will come).
    bool useRefererCode(const char* code);
    void playVideo(const std::string& text);
    void playTutorialVideo();
    void sendEmail();
    void openURL(const std::string& address);
    // The local player's display name and id joined by "^", the name first.
    std::string getNameAndId();
    std::string getGCenterID();
    std::string getPlayerID();
    void setBGTrue();
    void setBGFalse();

  private:
    ParseX_Android() = default;
};
