#pragma once
// The zoom mode screen: a switch between pinch zoom (mode one, "ZOOM_PINCH") and the
// alternative zoom (mode two, "ZoomTwo"). The choice goes into the shared state and is stored
// under "MODE_SELECTED" and flushed at once.
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlSwitch.h"

class SelectMode : public qe::Layer {
  public:
    static SelectMode* create();
    static qe::Scene* scene();
    // The screen built last (nullptr once it is gone).
    static SelectMode* getInstance();

    bool init() override;
    ~SelectMode() override;

    void setBackground();
    void modeToggled();
    void targetsToggle();
    void valueChanged(qe::Ref* sender, qe::Control::EventType event);
    void backScreen(qe::Ref* sender);
    void doNothing(qe::Ref* sender) {}

    static constexpr const char* kModeOne = "ZOOM_PINCH";
    static constexpr const char* kModeTwo = "ZoomTwo";

    qe::ControlSwitch* modeSwitch = nullptr;
    qe::ControlSwitch* targetsSwitch = nullptr;
    qe::Label* titleLabel = nullptr;
};
