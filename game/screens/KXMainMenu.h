#pragma once
// The main menu: the first scene and the hub every screen returns to.
#include "engine/scene/Scene.h"
#include "game/online/KXMultiplayerBridge.h"

class KXMainMenu : public qe::Layer, public KXMultiplayerBridgeDelegate {
public:
    static qe::Scene* scene();
    static KXMainMenu* create();
    static KXMainMenu* getInstance();
    bool init() override;
    ~KXMainMenu() override;

    void multiplayerGameStarted() override {}
    void multiplayerGameEnded() override {}
    void topScoreFromLeaderBoard(int) override {}
};
