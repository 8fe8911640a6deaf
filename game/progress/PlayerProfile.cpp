/*
 * Builds the profile screen in one pass and then leaves it mostly static: init() registers the
 * layer as the current instance, setBackground() lays out the backdrop, header, panel, photo and
 * numbers, and init() adds the back and achievements buttons over them. The panel is the anchor
 * for the rest, since its children are placed in fractions of its size and the achievements button
 * hangs from its position. The photo alone changes later, when an "updateDetails" notification
 * runs playerImage() again. The numbers are read once, so a changed store shows the next time the
 * screen is built.
 */
#include "game/progress/PlayerProfile.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scene/Menu.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"
#include "game/core/KXSharedData.h"
#include "game/online/ParseX_Android.h"
#include "game/progress/Achievements.h"
#include "game/progress/StatusBar.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace {

// Set in init() and not owned here; the scene graph keeps the layer alive.
PlayerProfile* gInstance = nullptr;

constexpr qe::Color3B kGold{255, 192, 40};
constexpr const char* kBold = "fonts/TheSans-Bold.ttf";
constexpr qe::Color3B kHint{235, 222, 200};
constexpr const char* kPlaceholderPicture = "UI/player_unavailable copy.png";
// Heights of the five numbers on the panel, as fractions of its height.
constexpr float kNumberHeights[5] = {0.66f, 0.6f, 0.475f, 0.34f, 0.215f};

bool arabic() {
    return qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
}
std::string localized(const char* key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}

}  // namespace

PlayerProfile* PlayerProfile::create() {
    return qe::createAutoreleased<PlayerProfile>();
}

qe::Scene* PlayerProfile::scene() {
    qe::Scene* s = qe::Scene::create();
    s->addChild(PlayerProfile::create());
    return s;
}

PlayerProfile* PlayerProfile::getInstance() {
    return gInstance;
}

PlayerProfile::~PlayerProfile() {
    // The observer's lambda captures `this`, so a notification posted after the layer's death
    // would reach freed memory without this.
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    // A newer profile may have taken the slot before this one is destroyed, and its pointer must
    // survive.
    if (gInstance == this) gInstance = nullptr;
}

bool PlayerProfile::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    // Has to come before the buttons: it creates `panel`, whose position and height place the
    // achievements button below.
    setBackground();

    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    std::vector<qe::MenuItem*> items;
    const std::string back = localized("UI/back.png");
    if (auto* b =
            ui->nodeButton(back, back, scale, scale, 0, 0, [this](qe::Ref* s) { backScreen(s); })) {
        const qe::Size sz = b->getContentSize();
        // getContentSize() ignores the node's scale, so it is multiplied in here: a button 80 wide
        // at scale 0.5 gets its centre 20 from the left edge.
        b->setPosition(origin.x + sz.width * scale / 2,
                       origin.y + visible.height - sz.height * scale / 2);
        items.push_back(b);
    }
    const std::string achievements = localized("UI/achievements.png");
    const qe::Vec2 panelPos = panel ? panel->getPosition() : qe::Vec2{};
    const float panelHeight = panel ? panel->getContentSize().height : 0;
    if (auto* a = ui->nodeButton(achievements, achievements, scale, scale, panelPos.x,
                                 panelPos.y - 0.6f * panelHeight * scale,
                                 [this](qe::Ref* s) { achievement(s); }))
        items.push_back(a);
    qe::Menu* menu = qe::Menu::createWithArray(items);
    menu->setPosition(0, 0);
    addChild(menu, 10);
    return true;
}

void PlayerProfile::setBackground() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const qe::Vec2 centre{origin.x + visible.width / 2, origin.y + visible.height / 2};
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    const bool rtl = arabic();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    // 1. The background swallows every touch; a cover under it fills screens of any shape.
    screenkit::addCover(this, "brown_background.png", 0);
    // This menu sits at z 1, under the panel (2) and the button menu (10), so the real buttons
    // stay in front of the full-screen item.
    if (auto* blocker = ui->nodeButtonItemSprite("brown_background.png", "brown_background.png",
                                                 "brown_background.png", scale, scale, centre.x,
                                                 centre.y, [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu, 1);
    }

    // 2, 3. The header: icon in the top-right corner, the title left of it.
    qe::Sprite* icon = ui->nodeSprite("UI/profile_icon.png", scale, scale, 0, 0);
    qe::Vec2 iconPos{origin.x + visible.width, origin.y + visible.height};
    if (icon) {
        const qe::Size sz = icon->getContentSize();
        // The factor 0.43 instead of 0.5 lifts the icon slightly past the top edge: one 100 high
        // at scale 1 has its centre 43 below the edge, so 7 of it lie outside.
        iconPos = {origin.x + visible.width - sz.width * scale / 2,
                   origin.y + visible.height - 0.43f * sz.height * scale};
        icon->setPosition(iconPos);
        addChild(icon, 10);
    }
    titleLabel = ui->nodeLabel(localized("Profile"), kGold, kBold, 16, 0, iconPos.y);
    if (titleLabel) {
        // The x position depends on the width of the finished text, so the label is created at 0
        // and moved afterwards.
        titleLabel->setPositionX(iconPos.x - 0.8f * titleLabel->getContentSize().width * scale);
        titleLabel->setAnchorPoint(rtl ? qe::Vec2{0.5f, 0.5f} : qe::Vec2{0.7f, 0.5f});
        addChild(titleLabel, 100);
    }

    // 4. The layout direction.
    const char* panelPicture = rtl ? "UI/popUpSprite2.png" : "UI/popUpSprite1.png";
    const char* dummyPicture = rtl ? "UI/popUpSprite2-dummy.png" : "UI/popUpSprite1-dummy.png";
    // The Arabic layout mirrors the other one about the panel's middle: 0.18 is 1 - 0.82 and 0.65
    // is 1 - 0.35. The anchor is mirrored as well, so the numbers grow away from the same side of
    // their column.
    const float photoX = rtl ? 0.18f : 0.82f;
    const float numbersX = rtl ? 0.65f : 0.35f;
    const qe::Vec2 numbersAnchor = rtl ? qe::Vec2{1, 0.5f} : qe::Vec2{0, 0.5f};

    // 5, 6. The hidden no-photo picture and the panel.
    noPhotoPicture = ui->nodeSprite(dummyPicture, scale, scale, centre.x, centre.y);
    // Created before the photo is loaded, because playerImage() shows or hides it according to the
    // result.
    if (noPhotoPicture) {
        noPhotoPicture->setVisible(false);
        addChild(noPhotoPicture, 4);
    }
    panel = ui->nodeSprite(panelPicture, scale, scale, centre.x, centre.y);
    // An empty sprite keeps the later code free of null checks. Its children are still added, but
    // with no picture size to spread them out.
    if (!panel) {
        qe::log("PlayerProfile: the panel picture %s is missing", panelPicture);
        panel = qe::Sprite::create();
        panel->setPosition(centre);
    }
    addChild(panel, 2);
    const qe::Size ps = panel->getContentSize();

    // 7. The photo.
    photoPlaceholder =
        ui->nodeSprite(kPlaceholderPicture, 1.5f, 1.5f, photoX * ps.width, 0.45f * ps.height);
    if (photoPlaceholder) {
        panel->addChild(photoPlaceholder);
        playerImage(qe::FileUtils::getInstance().getWritablePath() + StatusBar::kPlayerPhotoFile);
    }

    // How a desktop player changes the photo: a picture dropped on the window (the Java
    // side keeps it and posts "updateDetails").
    if (qe::Label* hint =
            ui->nodeLabel(localized("Drop a picture on the window to change your photo"), kHint,
                          kBold, 6.5f, photoX * ps.width, 0.2f * ps.height)) {
        hint->setAlignment(qe::TextHAlignment::CENTER);
        panel->addChild(hint);
    }
    // The file name stays the same when the photo changes, so the notification needs no argument
    // and the picture is simply loaded again from that path.
    qe::NotificationCenter::getInstance().addObserver(
        this,
        [this](qe::Ref*) {
            playerImage(qe::FileUtils::getInstance().getWritablePath() +
                        StatusBar::kPlayerPhotoFile);
        },
        "updateDetails");

    // 8. The name, the first field of the backend's "name^id".
    std::vector<std::string> nameAndId =
        KXSharedData::splitBeforSlash(ParseX_Android::shared()->getNameAndId(), '^');
    // An empty answer from the backend gives an empty name; front() must not be called on an empty
    // list.
    const std::string name = nameAndId.empty() ? std::string() : nameAndId.front();
    // The bounding box includes the 1.5 scale, unlike the content size: a placeholder picture 100
    // high counts as 150, which puts the name 45 below the panel's top.
    const float placeholderHeight =
        photoPlaceholder ? photoPlaceholder->getBoundingBox().size.height : 0;
    nameLabel = ui->nodeLabel(" " + name + " ", kGold, kBold, 15, ps.width / 2,
                              ps.height - 0.3f * placeholderHeight);
    if (nameLabel) panel->addChild(nameLabel);

    // 9. The numbers; their captions are part of the panel picture.
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    const int xp = store.getIntegerForKey("xp");
    // The score is not stored but derived as twice the experience. The multiplication saturates,
    // so a huge experience value stops at the integer limit instead of overflowing.
    const int values[5] = {qe::saturatingMul(2, xp), store.getIntegerForKey("Win"),
                           store.getIntegerForKey("Lose"), xp, store.getIntegerForKey("coins")};
    for (int i = 0; i < 5; ++i) {
        numberLabels[i] = ui->nodeLabel(std::to_string(values[i]) + " ", kGold, kBold, 10,
                                        numbersX * ps.width, kNumberHeights[i] * ps.height);
        if (!numberLabels[i]) continue;
        numberLabels[i]->setAnchorPoint(numbersAnchor);
        panel->addChild(numberLabels[i]);
    }
}

void PlayerProfile::playerImage(const std::string& path) {
    if (!photoPlaceholder) return;
    qe::Sprite* photo = StatusBar::photoFromFile(path);
    // The picture's visibility follows the last load, so a good photo after a failed one hides it
    // again.
    if (noPhotoPicture) noPhotoPicture->setVisible(photo == nullptr);
    if (!photo) photo = qe::Sprite::create(StatusBar::kNoPhotoPicture);

    const qe::Size holder = photoPlaceholder->getContentSize();
    // Each whole degree twice: 720 points.
    std::vector<qe::Vec2> circle;
    circle.reserve(720);
    for (int k = 0; k < 720; ++k) {
        // The integer division comes first and drops the half degrees: k = 4 and k = 5 both give 2
        // degrees.
        const double a = (k * 360 / 720) * std::numbers::pi / 180.0;
        circle.emplace_back(static_cast<float>(0.3 * holder.width * std::cos(a)),
                            static_cast<float>(0.3 * holder.height * std::sin(a)));
    }
    qe::DrawNode* stencil = qe::DrawNode::create();
    stencil->drawPolygon(circle, qe::Color4F{1, 1, 1, 1}, 0, qe::Color4F{1, 1, 1, 1});
    stencil->setPosition(holder.width / 2, holder.height / 2);

    qe::ClippingNode* clip = qe::ClippingNode::create(stencil);
    clip->setAlphaThreshold(1);
    if (photo) {
        const float photoWidth = photo->getContentSize().width;
        // The circle's radius is 0.3 of the holder's width, so a photo 0.6 wide spans its
        // diameter. The width test avoids dividing by zero for an empty picture.
        photo->setScale(photoWidth > 0 ? 0.6f * holder.width / photoWidth : 1);
        // The negative anchor moves the photo up and right of the clip's origin. Its left edge
        // lands at 0.33 * 0.6 = 0.198 of the holder's width and its middle at 0.498, practically
        // on the stencil's centre at 0.5.
        photo->setAnchorPoint({-0.33f, -0.33f});
        photo->setPosition(0, 0);
        clip->addChild(photo, 10);
    }
    // Each call builds a new clip under the same tag, so the previous one has to go first or the
    // photos would pile up.
    photoPlaceholder->removeChildByTag(kPhotoTag);
    photoPlaceholder->addChild(clip, 100, kPhotoTag);
}

void PlayerProfile::achievement(qe::Ref*) {
    qe::log("PlayerProfile: achievements");
    if (Achievements* list = Achievements::create("profile")) {
        list->setPosition(0, 0);
        addChild(list, 100);
    }
}

void PlayerProfile::backScreen(qe::Ref*) {
    // Kept alive until the end of the frame: this runs inside its own menu's callback.
    retain();
    autorelease();
    removeFromParent();
}
