/*
 * Draws a bar at the top of the screen with the coin and XP counts and the player's photo cut to a
 * circle. The counts come from the key-value store and the photo from the writable folder; nothing
 * is cached here, so changed data shows once updateDetails runs. init builds the bar and labels,
 * then calls updateDetails, which also runs on each "updateDetails" notification. Code that
 * changes the stored values or the photo can post that notification without holding a pointer to
 * the bar.
 */
#include "game/progress/StatusBar.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"
#include "game/core/KXSharedData.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"

namespace {

// The bar whose init last got past the base layer setup; null before that and after that bar is
// destroyed. It is a plain pointer and keeps nothing alive.
StatusBar* gInstance = nullptr;

constexpr qe::Color3B kGold{255, 192, 40};
constexpr const char* kCounterFont = "fonts/High School USA Serif.ttf";
constexpr float kCounterSize = 9;
// The photo's circle is the size of this picture.
constexpr const char* kPhotoReference = "playEnviornment/player_unavailable_StatusBar.png";

std::string number(int value) {
    return std::to_string(value);
}

}  // namespace

StatusBar* StatusBar::create() {
    return qe::createAutoreleased<StatusBar>();
}

qe::Scene* StatusBar::scene() {
    qe::Scene* s = qe::Scene::create();
    s->addChild(StatusBar::create());
    return s;
}

StatusBar* StatusBar::getInstance() {
    return gInstance;
}

// The observer's lambda captures this, so it must be removed before the object goes. The
// comparison keeps an older bar from clearing the pointer to a newer one.
StatusBar::~StatusBar() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    if (gInstance == this) gInstance = nullptr;
}

// Reads and decodes the file on every call, so a photo overwritten at the same path is picked up.
// Returns nullptr when the file is not found or its bytes do not decode, which lets playerImage
// choose the placeholder.
qe::Sprite* StatusBar::photoFromFile(const std::string& path) {
    std::string full = qe::FileUtils::getInstance().fullPathForFilename(path);
    if (full.empty()) return nullptr;
    std::vector<uint8_t> bytes = qe::FileUtils::getInstance().getDataFromFile(full);
    auto* texture = new qe::Texture2D();
    qe::Sprite* sprite =
        texture->initWithImageData(bytes) ? qe::Sprite::createWithTexture(texture) : nullptr;
    // Gives up the reference taken by new, on the failure path as well.
    texture->release();
    if (sprite) sprite->setName(path);
    return sprite;
}

bool StatusBar::init() {
    if (!qe::LayerColor::initWithColor(qe::Color4B{0, 0, 0, 0},
                                       qe::Director::getInstance().getWinSize().width,
                                       qe::Director::getInstance().getWinSize().height))
        return false;
    gInstance = this;
    qe::NotificationCenter::getInstance().addObserver(
        this, [this](qe::Ref*) { updateDetails(); }, "updateDetails");

    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    barSprite = ui->nodeSprite(LanguageManager::getInstance()->getStringForKey("UI/statue_bar.png"),
                               1, 1, 0, 0);
    if (!barSprite) {
        qe::log("StatusBar: the bar picture is missing");
        // An empty sprite stands in so that the positions below and playerImage still have a node
        // to work with.
        barSprite = qe::Sprite::create();
    }
    const qe::Size bar = barSprite->getContentSize();
    // With a visible height of 320 and a bar 100 high, the centre lies 57 below the top edge,
    // leaving a gap of 7 above the bar.
    barSprite->setPosition(origin.x + bar.width / 2,
                           origin.y + visible.height - 0.57f * bar.height);
    addChild(barSprite, 1);

    // The labels are children of the layer, not of the bar, so their places are worked out from
    // the bar's position.
    const float x = barSprite->getPositionX(),
                y = barSprite->getPositionY() - 0.1f * bar.height * scale;
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    coinsLabel = ui->nodeLabel(number(store.getIntegerForKey("coins")), kGold, kCounterFont,
                               kCounterSize, x - 0.05f * bar.width * scale, y);
    xpLabel = ui->nodeLabel(number(store.getIntegerForKey("xp")), kGold, kCounterFont, kCounterSize,
                            x + 0.3f * bar.width * scale, y);
    if (coinsLabel) addChild(coinsLabel, 20);
    if (xpLabel) addChild(xpLabel, 20);

    updateDetails();
    return true;
}

void StatusBar::updateDetails() {
    playerImage(qe::FileUtils::getInstance().getWritablePath() + kPlayerPhotoFile);
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    if (coinsLabel) coinsLabel->setString(number(store.getIntegerForKey("coins")));
    if (xpLabel) xpLabel->setString(number(store.getIntegerForKey("xp")));
}

// Builds a new clipped photo and swaps it for the current one. If the placeholder cannot be loaded
// either, an empty clip still replaces the old photo.
void StatusBar::playerImage(const std::string& path) {
    if (!barSprite) return;
    qe::Sprite* photo = photoFromFile(path);
    if (!photo) photo = qe::Sprite::create(kNoPhotoPicture);

    // Used when the reference picture cannot be loaded.
    qe::Size reference = {25, 25};
    if (qe::Sprite* ref = qe::Sprite::create(kPhotoReference)) reference = ref->getContentSize();

    // A circle of one point per whole degree, the size of the reference picture.
    std::vector<qe::Vec2> circle;
    circle.reserve(360);
    // For a 25 by 25 reference the radius is 12.5: degree 0 gives (12.5, 0) and degree 90 gives
    // (0, 12.5).
    for (int degree = 0; degree < 360; ++degree) {
        const double a = degree * std::numbers::pi / 180.0;
        circle.emplace_back(static_cast<float>(0.5 * reference.width * std::cos(a)),
                            static_cast<float>(0.5 * reference.height * std::sin(a)));
    }
    qe::DrawNode* stencil = qe::DrawNode::create();
    stencil->drawPolygon(circle, qe::Color4F{1, 1, 1, 1}, 0, qe::Color4F{1, 1, 1, 1});
    const qe::Size bar = barSprite->getContentSize();
    stencil->setPosition(0.13f * bar.width, 0.51f * bar.height);

    qe::ClippingNode* clip = qe::ClippingNode::create(stencil);
    clip->setAlphaThreshold(1);
    if (photo) {
        const float photoWidth = photo->getContentSize().width;
        // Fits the photo's width to the circle: 100 wide against 25 gives 0.25. A width of zero
        // keeps scale 1 and avoids dividing by zero.
        photo->setScale(photoWidth > 0 ? reference.width / photoWidth : 1);
        // Centred on the circle, so that the photo fills it.
        photo->setAnchorPoint({0.5f, 0.5f});
        photo->setPosition(stencil->getPosition());
        clip->addChild(photo, 10);
    }
    // The old clip is removed before the new one takes the same tag, so repeated updates do not
    // stack photos.
    barSprite->removeChildByTag(kPhotoTag);
    barSprite->addChild(clip, 100, kPhotoTag);
}
