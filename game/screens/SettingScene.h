#pragma once
// The settings layer: sound effects, background music, the common volume, the interface
// language, the computer's level, and the way to the game rules, the about screen, the referrer
// code and sharing. Every change is stored at once. The main menu adds it at z 100, the match at z
// 10002; its back button (z 11) stays above the sub-screens (z 10) and closes them together with
// it.
#include <array>
#include <vector>

#include "core/rules/computer_levels.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Control.h"

namespace qe {
class ControlSlider;
class ControlSwitch;
}  // namespace qe

class SettingScene : public qe::Layer {
  public:
    static SettingScene* create();
    static qe::Scene* scene();
    // The settings layer built last (nullptr once it is gone).
    static SettingScene* getInstance();
    bool init() override;
    ~SettingScene() override;

    void gotoMainMenuBtnCliked(qe::Ref* sender);
    void valueChanged(qe::Ref* sender, qe::Control::EventType event);
    void sliderEvent(qe::Ref* sender, qe::Control::EventType event);
    void gameRulesBtnClicked(qe::Ref* sender);
    void referrerBtnClicked(qe::Ref* sender);
    void feedbackBtnClicked(qe::Ref* sender);
    void shareBtnClicked(qe::Ref* sender);
    // One of the three level texts: stores its level under "COMPUTER_LEVEL" ("EASY",
    // "MEDIUM", "HARD") at once. The match on show keeps the level it started with.
    void levelChosen(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    // The title back to "Settings", 0.8 of its width left of the icon (the about screen's close).
    void restoreTitle();

    static constexpr int kEffectsSwitchTag = 33;
    static constexpr int kMusicSwitchTag = 34;
    static constexpr int kLanguageSwitchTag = 36;
    static constexpr int kFirstLevelTag = 40;  // Easy 40, Medium 41, Hard 42
    static constexpr int kSubScreenZ = 10;
    static constexpr int kBackMenuZ = 11;

    qe::Label* titleLabel = nullptr;
    qe::Sprite* settingsIcon = nullptr;
    qe::Sprite* board = nullptr;
    qe::Label* effectsLabel = nullptr;
    qe::Label* musicLabel = nullptr;
    qe::Label* volumeLabel = nullptr;
    qe::Label* englishLabel = nullptr;
    qe::Label* levelLabel = nullptr;
    std::array<qe::MenuItemLabel*, 3> levelItems{};  // Easy, Medium, Hard
    qe::ControlSlider* soundSettings = nullptr;
    qe::ControlSwitch* effectsSwitch = nullptr;
    qe::ControlSwitch* musicSwitch = nullptr;
    qe::ControlSwitch* languageSwitch = nullptr;
    qe::MenuItemSprite* backButton = nullptr;
    qe::MenuItem* gameRulesButton = nullptr;
    qe::MenuItem* shareButton = nullptr;
    qe::MenuItem* aboutButton = nullptr;
    qe::MenuItem* referrerButton = nullptr;

  private:
    void markLevel(quintara::rules::ComputerLevel level);
    void buildBoard();
    qe::ControlSwitch* makeSwitch(int tag, bool on, const char* offText, const char* onText,
                                  float textSize);
    // Puts the title `factor` of its width left of the icon's centre.
    void placeTitle(float factor);
    struct SideLabels {
        qe::ControlSwitch* control;
        const char* left;
        const char* right;
        float size;
    };
    std::vector<SideLabels> sideLabels_;
};
