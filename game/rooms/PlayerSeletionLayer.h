#pragma once
// The player picker: the players the backend offers (panel 91, with the search box over it)
// beside the players selected (panel 92), and invite and cancel buttons. A room holds its
// creator and 1, 2, 3 or 5 invitees, so the invite button refuses 0, 4 and 6 or more. Opened
// for an existing room, the room's current invitees are left out of the offer. Once the
// backend confirms the invitations, the main menu reopens the rooms screen.
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

class PRPlayerSelection;
class SearchPlayerForRoom;

class PlayerSeletionLayer : public qe::Layer {
  public:
    static PlayerSeletionLayer* create(int tag);
    // The picker on show (nullptr once it is gone).
    static PlayerSeletionLayer* getInstance();
    ~PlayerSeletionLayer() override;
    using qe::Layer::init;
    bool init(int tag);

    void setBackground();
    void reloadRightSection(qe::Ref* sender);
    void reloadLeftSection(qe::Ref* sender);
    void reloadRightSectionList(float dt);
    void reloadLeftSectionList(float dt);
    void addLoadingScene();
    void removeloadScene();
    void inviteCall(qe::Ref* sender);
    void cancelCall(qe::Ref* sender);
    void reloadAfterInvte(qe::Ref* sender);
    void doneWithInvite(float dt);
    void doNothing(qe::Ref*) {}

    static constexpr int kLoadingTag = 100;
    static constexpr float kDoneDelay = 2;

    SearchPlayerForRoom* searchBox = nullptr;
    PRPlayerSelection* offeredPanel = nullptr;
    PRPlayerSelection* selectedPanel = nullptr;
};
