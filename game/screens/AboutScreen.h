#pragma once
// Who made the game: the maker's logo and social pages, opened in the browser. The settings
// screen adds it at z 10 and changes its title while it is on show; closing restores it.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class AboutUs : public qe::Layer {
  public:
    static AboutUs* create();
    static qe::Scene* scene();
    bool init() override;
    void initSocialBoard();

    void snapchatClicked(qe::Ref* sender);
    void instaClicked(qe::Ref* sender);
    void twitterClicked(qe::Ref* sender);
    void facebookClicked(qe::Ref* sender);
    void logoClicked(qe::Ref* sender);
    void crossClicked(qe::Ref* sender);
    void backScreen(qe::Ref* sender);

    // The five link addresses of the deployment, in button order: Snapchat, Instagram,
    // Twitter, Facebook, the web site.
    static std::string linkAddress(int link);
    // Opens an http or https address through the backend bridge; anything else is refused.
    static bool openLink(const std::string& address);

    enum Link { kSnapchat, kInstagram, kTwitter, kFacebook, kWebSite };

    qe::Sprite* panel = nullptr;
    qe::MenuItemSprite* closeButton = nullptr;
    qe::MenuItemSprite* logoButton = nullptr;
    qe::Label* creditLabel = nullptr;
    qe::Menu* socialMenu = nullptr;
};
