#include "game/progress/Notification.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/TextRenderer.h"
#include "engine/storage/KeyValueStore.h"

namespace {

constexpr qe::Color3B kGold{255, 192, 40};
constexpr const char* kPlainFont = "fonts/TheSans-Plain.ttf";
constexpr float kTextSize = 15;
// The text starts at 0.2 of the width (0.8 right to left) and may take this much of it.
constexpr float kTextArea = 0.72f;

// The notice's label: the system font for Arabic (right to left, joined), else TrueType.
qe::Label* makeTextLabel(const std::string& text, bool arabic) {
    return arabic ? qe::Label::createWithSystemFont(text, kPlainFont, kTextSize)
                  : qe::Label::createWithTTF(text, kPlainFont, kTextSize);
}

}  // namespace

void Notification::prepare(const std::string& text) {
    const bool arabic = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    qe::Label* label = makeTextLabel(text, arabic);  // laid out: the layout is cached
    // The raster too, at the density the renderer set, when frames are drawn.
    if (label && qe::Director::getInstance().getRenderer())
        qe::textRenderer().rasterize(text, label->getStyle());
}

Notification* Notification::create(const std::string& text, bool autoHide) {
    auto* n = new Notification();
    if (!n->init(text, autoHide)) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

bool Notification::init(const std::string& text, bool hide) {
    autoHide = hide;
    if (!initWithFile(kPicture)) {
        qe::log("Notification: the picture %s is missing", kPicture);
        return false;
    }
    setAnchorPoint({0.5f, 0});
    // Narrow screens show the whole picture, shrunk to the visible width.
    const float visibleWidth = qe::Director::getInstance().getVisibleSize().width;
    if (getContentSize().width > visibleWidth) setScale(visibleWidth / getContentSize().width);

    const bool arabic = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    textLabel = makeTextLabel(text, arabic);
    if (!textLabel) return true;
    textLabel->setColor(kGold);
    const qe::Size size = getContentSize();
    if (arabic) {
        textLabel->setAnchorPoint({1, 0.5f});
        textLabel->setPosition(0.8f * size.width, size.height / 2);
    } else {
        textLabel->setAnchorPoint({0, 0.5f});
        textLabel->setPosition(0.2f * size.width, size.height / 2);
    }
    // A text longer than the picture's text area is shrunk to fit it.
    const float room = kTextArea * size.width, width = textLabel->getContentSize().width;
    if (width > room) textLabel->setScale(room / width);
    addChild(textLabel, 1);
    return true;
}

void Notification::animation() {
    const float drop = 0.9f * getContentSize().height * getScaleY();
    qe::MoveBy* down = qe::MoveBy::create(0.5, {0, -drop});
    if (!autoHide) {
        runAction(down);
        return;
    }
    runAction(qe::Sequence::create(down, qe::DelayTime::create(1),
                                   qe::MoveBy::create(0.5, {0, drop}), qe::DelayTime::create(1),
                                   qe::RemoveSelf::create()));
}

void Notification::popupPos(const qe::Vec2& position) {
    setPosition(position);
}
