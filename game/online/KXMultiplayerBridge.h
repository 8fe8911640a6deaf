#pragma once
// The native end of the real-time multiplayer service "com/vessik/KXMultiplayerBridge".
#include <string>
#include <vector>

class KXMultiplayerBridgeDelegate {
public:
    virtual ~KXMultiplayerBridgeDelegate() = default;
    virtual void multiplayerGameStarted() {}
    virtual void multiplayerGameEnded() {}
    virtual void topScoreFromLeaderBoard(int) {}
};

class KXMultiplayerBridge {
public:
    static KXMultiplayerBridge* shared();
    static constexpr const char* kClass = "com/vessik/KXMultiplayerBridge";

    void authenticate(int kSDKs);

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
