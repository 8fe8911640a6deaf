#pragma once
// The loading overlay: covers the screen, swallows every touch and shows a spinner with
// "Loading..." while a screen waits for the backend or the multiplayer service. Its kind
// chooses the button: 1 a cancel button at the bottom centre, 2 a back button in the top-left
// corner, 3 that back button hidden, any other none. The opener adds it and removes it by its
// tag when the answer arrives.
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class LoadingScene : public qe::Layer {
  public:
    static LoadingScene* create(int kind);

    using qe::Layer::init;
    bool init(int kind);

    // Cancel and back: stops the search for an opponent while the game mode is "online", then
    // removes the overlay.
    void cancelBtn(qe::Ref* sender);
    void doNothing(qe::Ref* sender) {}

    static constexpr const char* kSpinnerPrefix = "UI/loading/";
    static constexpr int kSpinnerFrames = 20;
    static constexpr float kSpinnerFrameDelay = 0.05f;

    int kind = 0;
    qe::MenuItem* button = nullptr;  // nullptr for kinds without one
    qe::Sprite* spinner = nullptr;
};
