#pragma once
// The yes/no confirmation pop-up. "Yes" runs the confirming operation of the screen that
// opened it, chosen by the context text: "GamePlay" leaves the match (telling the multiplayer
// service first in an online match), "room" confirms on the rooms screen, any other text on
// the room settings screen. "No" and a touch beside the buttons only close it.
#include <functional>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class CustomPopUP : public qe::Layer {
  public:
    static CustomPopUP* create(const std::string& message, const std::string& context);

    using qe::Layer::init;
    // `message` is shown as given: the caller localises it.
    bool init(const std::string& message, const std::string& context);

    void yesBtnClicked(qe::Ref* sender);
    void noBtnClicked(qe::Ref* sender);
    void doNothing(qe::Ref* sender);

    // The confirming operations, installed by the screens that own them: the gameplay
    // scene's leave-the-match (`yesBtnClicked`), the rooms screen's and the room settings
    // screen's `yesBtnClicked`. One that is not installed confirms nothing (one log line).
    struct Confirmations {
        std::function<void()> gamePlay;
        std::function<void()> room;
        std::function<void()> roomSettings;
    };
    static Confirmations& confirmations();

    std::string context;
    qe::Sprite* panel = nullptr;
    qe::Menu* blockerMenu = nullptr;
    qe::Label* messageLabel = nullptr;

  private:
    void close();
};
