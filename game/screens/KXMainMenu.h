#pragma once
// The main menu: the first scene and the hub every screen returns to. It starts the match
// against the computer, the search for an online match and the rooms, opens the front end's
// layers on top of itself, and reacts to what the Java side asks for while it is on show (an
// online match ready, an auto-pilot match, the rooms list, invitations, the player's picture).
#include <string>
#include <vector>

#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/screens/LoadingScene.h"

class StatusBar;

class KXMainMenu : public qe::Layer, public KXMultiplayerBridgeDelegate {
  public:
    static qe::Scene* scene();
    static KXMainMenu* create();
    // The main menu built last (nullptr once it is gone).
    static KXMainMenu* getInstance();
    bool init() override;
    ~KXMainMenu() override;
    void onEnter() override;
    void onExit() override;

    void multiplayerGameStarted() override {}
    void multiplayerGameEnded() override {}
    void topScoreFromLeaderBoard(int) override {}

    // Layout.
    void gameMenu();
    void statusbarCalls();

    // The boxes and top buttons.
    void playNowClicked(qe::Ref* sender);
    void privateRoomsBtnClicked(qe::Ref* sender);
    void proRoomsBtnClicked(qe::Ref* sender);
    void shopBtnClicked(qe::Ref* sender);
    void modeBtnClicked(qe::Ref* sender);
    void settingsBtnClicked(qe::Ref* sender);
    void invitationBtnClicked(qe::Ref* sender);
    void sendEmailClicked(qe::Ref* sender);
    void leaderboardClicked(qe::Ref* sender);
    void championshipsClicked(qe::Ref* sender);
    // The status bar's hot spots and tips.
    void statusbarProfilePicClicked(qe::Ref* sender);
    void statusbarCoinClicked(qe::Ref* sender);
    void statusbarXpClicked(qe::Ref* sender);
    void closeAllPopUP();

    // Pop-ups.
    void popUpForPlay();
    // The message pop-up: one text and an OK button; touches beside the panel do nothing.
    void popUpForClick(const std::string& message);
    void playOnline(qe::Ref* sender);
    void playAgainstComp(qe::Ref* sender);
    // The blocker of the play pop-up: closes it (the message pop-up's blocker does nothing).
    void doNothing(qe::Ref* sender);
    void OKBtnClicked(qe::Ref* sender);

    // Observers (each only schedules the work, but "NOTIF_INVITAIONS", handled at once).
    void removeAndInit(qe::Ref* object);
    void autoPilot(qe::Ref* object);
    void privateRooms(qe::Ref* object);
    void updateIfInvite(qe::Ref* object);
    void updateImg(qe::Ref* object);
    void startMultiplayer(float dt);
    void startAutoPoilet(float dt);
    void privateRoomEnter(float dt);
    void updatePlayerImage(float dt);

    // Animations.
    void AnimateButtonBox(qe::Node* box);
    void upperButtonAnimation(qe::Node* button);

    static constexpr int kOnlineLoadingTag = 100;
    static constexpr int kRoomsLoadingTag = 95;
    static constexpr int kMessageBlockerTag = 123;
    static constexpr int kLeaderboardTag = 900;
    static constexpr int kOpenedLayerZ = 100;

    // The four boxes: play, private rooms, professional rooms, store.
    qe::MenuItemSprite* playBox = nullptr;
    qe::MenuItemSprite* privateRoomsBox = nullptr;
    qe::MenuItemSprite* proRoomsBox = nullptr;
    qe::MenuItemSprite* storeBox = nullptr;
    // The six top buttons.
    qe::MenuItemSprite* modeButton = nullptr;
    qe::MenuItemSprite* settingsButton = nullptr;
    qe::MenuItemSprite* invitationButton = nullptr;
    qe::MenuItemSprite* emailButton = nullptr;
    qe::MenuItemSprite* leaderboardButton = nullptr;
    qe::MenuItemSprite* championshipButton = nullptr;
    qe::Sprite* inviteCounter = nullptr;
    qe::Label* inviteCountLabel = nullptr;
    // Invisible: places the status bar's hot spots and tips.
    qe::Sprite* statusBarPlaceholder = nullptr;
    StatusBar* statusBar = nullptr;
    qe::Sprite* coinsTip = nullptr;
    qe::Sprite* xpTip = nullptr;
    // The pop-up on show and the menu of its blocker (nullptr when none is on show).
    qe::Sprite* popUpPanel = nullptr;
    qe::Menu* popUpBlocker = nullptr;
    // The layers opened on top and the loading overlay, held until the next one of their
    // kind opens or the menu goes (they may have removed themselves meanwhile).
    qe::RefPtr<qe::Node> storeLayer, settingsLayer, modeLayer, invitationLayer, leaderboardLayer,
        profileLayer;
    qe::RefPtr<LoadingScene> loadingLayer;

  private:
    struct Placed {
        qe::Node* node;
        qe::Vec2 place;
    };
    void closePopUp();
    void showTip(qe::Sprite* tip);
    void click(const char* sound, bool defaultOn = false) const;
    void track(const char* label) const;
    LoadingScene* showLoading(int z, int tag);
    void replaceWithMatch();
    // False (after telling the player with a message box) when card.plist cannot make a match.
    bool matchCanStart();

    std::vector<Placed> boxes_;
    std::vector<Placed> droppingButtons_;
};
