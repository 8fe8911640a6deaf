#pragma once
// The rules of the game as one long picture in a vertical scroll view, and the tutorial video.
// The settings screen adds it at z 10; it has no close button of its own (the settings back
// button above it closes both).
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ScrollView.h"

class GameRules : public qe::Layer {
  public:
    static GameRules* create();
    static qe::Scene* scene();
    bool init() override;

    void video(qe::Ref* sender);
    void doNothing(qe::Ref*) {}

    qe::Sprite* panel = nullptr;
    qe::Label* titleLabel = nullptr;
    qe::ScrollView* scrollView = nullptr;
    qe::Sprite* rulesPicture = nullptr;
    // A bar beside the view that shows there is more to read and where the view is.
    qe::Node* scrollTrack = nullptr;
    qe::Node* scrollThumb = nullptr;
    void updateScrollBar(float dt);
};
