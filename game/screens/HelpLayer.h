#pragma once
// The help overlay of a match: darkens the table and puts a hot spot over each control of the
// gameplay scene; touching a hot spot shows the picture that explains that control. The
// gameplay scene adds it at z 10004 (having hidden its controls and, offline, paused the
// match); the help hot spot closes it, shows the controls again and resumes the match.
#include <vector>

#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class HelpLayer : public qe::Layer {
  public:
    static HelpLayer* create();
    static qe::Scene* scene();
    // The help layer built last (nullptr once it is gone).
    static HelpLayer* getInstance();
    bool init() override;
    ~HelpLayer() override;

    void backBtnInfo(qe::Ref* sender);
    void settingBtnInfo(qe::Ref* sender);
    void helpBtnBack(qe::Ref* sender);
    void sendMsgBtnInfo(qe::Ref* sender);
    void cursorBtnInfo(qe::Ref* sender);
    void sendVoiceMsgBtnInfo(qe::Ref* sender);
    void statusbarProfilePicClicked(qe::Ref* sender);
    void statusbarCoinClicked(qe::Ref* sender);
    void statusbarXpClicked(qe::Ref* sender);
    // A touch anywhere else: hides every tip.
    void tempMenuBtn(qe::Ref* sender);
    void closeAllPopUP();
    // Shows the gameplay scene's controls and status bar again.
    void showAllButtons();

    static constexpr int kOverlayOpacity = 180;

    // The tips in the order of their hot spots: exit, settings, cheat, hint, voice, then the
    // status bar's photo, coins and experience.
    enum Tip {
        kExitTip,
        kSettingsTip,
        kCheatTip,
        kHintTip,
        kVoiceTip,
        kProfileTip,
        kCoinsTip,
        kXpTip,
        kTipCount
    };
    qe::Sprite* tips[kTipCount] = {};
    qe::Menu* hotSpots = nullptr;
    qe::Menu* statusBarSpots = nullptr;
    qe::Sprite* shadedStatusBar = nullptr;

  private:
    void showTip(int tip);
    // Where a gameplay control with `picture` is, in this layer's space; `fallback` (a point of
    // the 480 x 320 table) when the match has no such control on show.
    qe::Vec2 controlPlace(const char* picture, qe::Vec2 fallback) const;
    qe::Vec2 tablePoint(qe::Vec2 p) const;
};
