#pragma once
// The native end of the real-time multiplayer service "com/vessik/KXMultiplayerBridge":
// requests by name and signature, and the state its callbacks (MultiplayerCallbacks.cpp)
// deliver. Call on the engine's main thread.
#include <string>
#include <vector>

// Receives the service's match events. A delegate unregisters itself from the bridge when it
// is destroyed, so no event reaches a destroyed screen.
class KXMultiplayerBridgeDelegate {
  public:
    virtual ~KXMultiplayerBridgeDelegate();
    virtual void multiplayerGameStarted() {}
    virtual void multiplayerGameEnded() {}
    virtual void topScoreFromLeaderBoard(int) {}
};

class KXMultiplayerBridge {
  public:
    static KXMultiplayerBridge* shared();
    static constexpr const char* kClass = "com/vessik/KXMultiplayerBridge";

    void authenticate(int kSDKs);
    void cancleMatch();
    void startMultiplayerOnline(int numberOfPlayers);
    // Sends the items each followed by "|", then the label.
    void sendCardsFromDeckToOtherPlayers(const std::vector<std::string>& items, const char* label);
    // The Java method takes the kind first, then the payload.
    void sendMessegeToOtherPlayer(const char* payload, const char* kind);
    void playerQuit();

    // The screen that receives the service's events (not owned); the last to register wins.
    KXMultiplayerBridgeDelegate* delegate = nullptr;
    std::string serviceText1, serviceText2;  // empty in this system
    std::string signInClientId;
    std::string leaderboardId;
    int myTurn = 0;
    int currentPlayerTurn = 0;
    std::vector<int> dealtIndices;
    std::vector<std::string> playerNames;

  private:
    KXMultiplayerBridge() = default;
};
