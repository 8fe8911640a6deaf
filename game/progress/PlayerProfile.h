#pragma once
// The player's profile: photo, name, score, wins, losses, experience and coins, read from the
// key-value store when it is built, and the way into the achievements list. It swallows every
// touch below it until its back button removes it.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class PlayerProfile : public qe::Layer {
  public:
    static PlayerProfile* create();
    static qe::Scene* scene();
    // The profile built last (nullptr once it is gone).
    static PlayerProfile* getInstance();

    bool init() override;
    ~PlayerProfile() override;

    void setBackground();
    // Puts the picture at `path` into the photo's circle; when it cannot be loaded, shows
    // `noPhotoPicture` and "sir.png" instead.
    void playerImage(const std::string& path);

    void achievement(qe::Ref* sender);
    void backScreen(qe::Ref* sender);
    void doNothing(qe::Ref* sender) {}

    static constexpr int kPhotoTag = 89;

    qe::Label* titleLabel = nullptr;
    qe::Sprite* panel = nullptr;
    qe::Sprite* photoPlaceholder = nullptr;
    qe::Sprite* noPhotoPicture = nullptr;
    // The five numbers, in the order score, wins, losses, experience, coins.
    qe::Label* numberLabels[5] = {};
    qe::Label* nameLabel = nullptr;
};
