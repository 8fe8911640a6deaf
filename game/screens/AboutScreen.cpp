/*
 * Shows a panel with the maker's logo, a credit line and four social icons, and opens the matching
 * page when one is touched. The icon and logo callbacks take one path: linkAddress reads the
 * address from the deployment settings at the moment of the touch, and openLink checks it before
 * the Android bridge gets it. init sets up the touch blocker and then calls initSocialBoard once
 * to build the panel. Closing goes through crossClicked, which restores the settings title and
 * leaves the removal to backScreen.
 */
#include "game/screens/AboutScreen.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/net/HttpClient.h"
#include "game/app/DeploymentSettings.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/SettingScene.h"

using namespace screenkit;

AboutUs* AboutUs::create() {
    return qe::createAutoreleased<AboutUs>();
}

qe::Scene* AboutUs::scene() {
    qe::Scene* s = qe::Scene::create();
    if (AboutUs* layer = AboutUs::create()) s->addChild(layer);
    return s;
}

bool AboutUs::init() {
    if (!qe::Layer::init()) return false;
    // Touches beside the panel stop here instead of reaching the settings board underneath.
    auto* blocker = qe::EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    // Returning true claims the touch; together with swallowing, that keeps it from listeners of
    // lower priority.
    blocker->onTouchBegan = [](qe::Touch*, qe::Event*) { return true; };
    // Scene graph priority ties the listener to this layer's place in the drawing order, so
    // buttons drawn above the layer still get their touches first.
    qe::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(blocker,
                                                                                            this);
    initSocialBoard();
    return true;
}

void AboutUs::initSocialBoard() {
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    panel = ui->nodeSprite("settings_board2.png", scale, scale, mid.x, mid.y);
    // A missing picture is replaced by an empty sprite, so that the code below can use panel
    // without checking it.
    if (!panel) {
        panel = qe::Sprite::create();
        panel->setPosition(mid);
        panel->setScale(scale);
    }
    addChild(panel);
    // This is the unscaled size. Children are placed in the panel's own coordinates and grow with
    // its scale, which is why the buttons below are made at scale 1.
    const qe::Size ps = panel->getContentSize();

    qe::Menu* menu = qe::Menu::create();
    menu->setPosition(0, 0);
    closeButton = ui->nodeButtonItemSprite("UI/about_close_icon.png", "", "", 1, 1, 0, 0,
                                           [this](qe::Ref* s) { crossClicked(s); });
    if (closeButton) {
        const qe::Size cs = closeButton->getContentSize();
        // On a 400 x 300 panel a 20 x 20 icon lands at (374, 274), 1.3 icon sizes in from the top
        // right corner.
        closeButton->setPosition(ps.width - 1.3f * cs.width, ps.height - 1.3f * cs.height);
        menu->addChild(closeButton);
    }
    logoButton = ui->nodeButtonItemSprite("UI/about_pellar_logo.png", "", "", 1, 1, ps.width / 2,
                                          0.6f * ps.height, [this](qe::Ref* s) { logoClicked(s); });
    // The credit line and the icons are spaced by the logo's height. With a panel 300 high and a
    // logo of 50, the logo sits at 180, the credit at 215 and the icons at 125; without a logo the
    // three heights coincide at 180.
    const float logoHeight = logoButton ? logoButton->getContentSize().height : 0;
    if (logoButton) menu->addChild(logoButton);
    panel->addChild(menu, 2);

    creditLabel = qe::Label::createWithSystemFont(localized("Design and development"), "Arial", 12);
    if (creditLabel) {
        creditLabel->setColor(qe::Color3B::WHITE);
        creditLabel->setPosition(ps.width / 2, 0.6f * ps.height + 0.7f * logoHeight);
        panel->addChild(creditLabel, 1);
    }

    socialMenu = qe::Menu::create();
    const std::pair<const char*, void (AboutUs::*)(qe::Ref*)> socials[] = {
        {"UI/about_snapchat_icon.png", &AboutUs::snapchatClicked},
        {"UI/about_instagram_icon.png", &AboutUs::instaClicked},
        {"UI/about_twitter_icon.png", &AboutUs::twitterClicked},
        {"UI/about_facebook_icon.png", &AboutUs::facebookClicked}};
    for (const auto& social : socials) {
        // The member pointer is copied so that the lambda can hold it by value; the table it comes
        // from is gone once this method returns.
        auto handler = social.second;
        if (auto* b =
                ui->nodeButtonItemSprite(social.first, "", "", 1, 1, 0, 0,
                                         [this, handler](qe::Ref* s) { (this->*handler)(s); }))
            socialMenu->addChild(b);
    }
    // Aligning works on the items already in the menu, so it has to follow the loop. A missing
    // icon leaves no gap in the row.
    socialMenu->alignItemsHorizontally(12);
    socialMenu->setPosition(ps.width / 2, 0.6f * ps.height - 1.1f * logoHeight);
    panel->addChild(socialMenu, 11);
}

std::string AboutUs::linkAddress(int link) {
    const DeploymentSettings& s = DeploymentSettings::get();
    switch (link) {
        case kSnapchat:
            return s.makerSnapchatUrl;
        case kInstagram:
            return s.makerInstagramUrl;
        case kTwitter:
            return s.makerTwitterUrl;
        case kFacebook:
            return s.makerFacebookUrl;
        case kWebSite:
            return s.makerSiteUrl;
        default:
            // A number outside the Link values gives an empty address.
            return {};
    }
}

bool AboutUs::openLink(const std::string& address) {
    // The check stands before the bridge call, so an address of another kind is logged and false
    // is returned without reaching the bridge.
    if (!qe::HttpClient::isFetchable(address)) {
        qe::log("AboutUs: not opening \"%s\": only http and https addresses open", address.c_str());
        return false;
    }
    ParseX_Android::shared()->openURL(address);
    return true;
}

void AboutUs::snapchatClicked(qe::Ref*) {
    openLink(linkAddress(kSnapchat));
}
void AboutUs::instaClicked(qe::Ref*) {
    openLink(linkAddress(kInstagram));
}
void AboutUs::twitterClicked(qe::Ref*) {
    openLink(linkAddress(kTwitter));
}
void AboutUs::facebookClicked(qe::Ref*) {
    openLink(linkAddress(kFacebook));
}
void AboutUs::logoClicked(qe::Ref*) {
    openLink(linkAddress(kWebSite));
}

void AboutUs::crossClicked(qe::Ref* sender) {
    // There may be no settings screen, for instance when this layer was opened through scene(), so
    // the title is restored only if one exists.
    if (SettingScene* settings = SettingScene::getInstance()) settings->restoreTitle();
    backScreen(sender);
}

void AboutUs::backScreen(qe::Ref*) {
    click();
    // The button that runs this callback sits inside this layer, so the removal comes last and
    // nothing touches the layer after it.
    removeSafely(this);
}
