#pragma once
// Requests to the backend's Java class "com/vessik/ParseX". Most answer later through the
// callbacks of ParseXCallbacks.cpp; the yes/no and the three text requests return the Java
// side's answer, which it gives at once from what it holds (never waiting for the network on
// this thread) and puts right through the callbacks that follow. A method the Java side lacks
// is skipped: yes/no requests then answer false, text requests an empty text. Call on the
// engine's main thread.
#include <string>
#include <vector>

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
    void updateCoins(int delta);
    void updateXp(int delta);
    void updateAchievements();
    void getSoundsOfPlayer();
    void sendSound(const std::string& clipPath, const std::vector<std::string>& recipientIds);
    // Only `limit` goes to the Java side; it reads the offset back through getSkipCount.
    void getleadrBoardData(int skip, int limit);
    void useRefererCode(const char* code);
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
