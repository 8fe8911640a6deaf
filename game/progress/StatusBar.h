#pragma once
// The strip at the top of the main menu and of the match: the player's photo in a circle, the
// coin balance and the experience points, read from the key-value store whenever
// "updateDetails" is posted.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class StatusBar : public qe::LayerColor {
  public:
    static StatusBar* create();
    static qe::Scene* scene();
    // The bar built last (nullptr once it is gone).
    static StatusBar* getInstance();

    bool init() override;
    ~StatusBar() override;

    // Reloads the photo from the writable folder and rewrites both counters.
    void updateDetails();
    // Puts the picture at `path` (or "sir.png" when it cannot be loaded) into the bar's circle.
    void playerImage(const std::string& path);

    // A sprite of the picture file at `path`, decoded afresh so that a rewritten file shows its
    // new contents; nullptr when the file is missing or is not a picture. The sprite is named
    // after the path.
    static qe::Sprite* photoFromFile(const std::string& path);

    static constexpr int kPhotoTag = 89;
    static constexpr const char* kPlayerPhotoFile = "player.png";
    static constexpr const char* kNoPhotoPicture = "sir.png";

    qe::Sprite* barSprite = nullptr;
    qe::Label* coinsLabel = nullptr;
    qe::Label* xpLabel = nullptr;
};
