#pragma once
// The layer above the match: the multiplayer bridge's delegate while a match is on show (its
// events need no answer there). Building it clears the shared coin count.
#include "engine/scene/Scene.h"
#include "game/online/KXMultiplayerBridge.h"

class KXHudLayer : public qe::Layer, public KXMultiplayerBridgeDelegate {
  public:
    static KXHudLayer* create();
    // The layer built last, while it exists.
    static KXHudLayer* getInstance();
    bool init() override;
    ~KXHudLayer() override;

    void multiplayerGameStarted() override {}
    void multiplayerGameEnded() override {}
    void topScoreFromLeaderBoard(int) override {}
};
