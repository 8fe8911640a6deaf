/*
 * Covers the running scene with a dark layer holding two labels and a close button, and calls
 * `onClosed` when that button is pressed. The layer is fully built before it joins the scene, so
 * it appears complete, and its touch listener is tied to the layer itself. Nothing is kept between
 * calls: the button's handler carries the card and the callback with it.
 */
#include "services/server/SponsorCard.h"

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"

namespace services {

namespace {
constexpr int kCardZ = 100000;  // above every screen and pop-up
constexpr const char* kFont = "fonts/TheSans-Bold.ttf";
}  // namespace

void showSponsorCard(std::function<void()> onClosed) {
    auto& director = qe::Director::getInstance();
    qe::Scene* scene = director.getRunningScene();
    if (!scene) {
        if (onClosed) onClosed();
        return;
    }
    const qe::Size size = director.getVisibleSize();
    const qe::Vec2 origin = director.getVisibleOrigin();
    qe::LayerColor* card = qe::LayerColor::create({12, 40, 28, 245}, size.width, size.height);
    card->setPosition(origin);
    card->setName("SponsorCard");
    // The card takes every touch while it is on show.
    auto* blocker = qe::EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    // Returning true claims the touch, and with swallowing on, a claimed touch goes no further to
    // what lies behind the card.
    blocker->onTouchBegan = [](qe::Touch*, qe::Event*) { return true; };
    director.getEventDispatcher().addEventListenerWithSceneGraphPriority(blocker, card);

    // `y` is a fraction of the visible height: on a height of 640 the lines sit at 396.8 and 288.
    const struct {
        const char* text;
        float size, y;
    } lines[] = {{"Quintara", 40, 0.62f}, {"Thank you for watching our sponsor", 16, 0.45f}};
    for (const auto& line : lines)
        if (qe::Label* label = qe::Label::createWithTTF(line.text, kFont, line.size)) {
            label->setAnchorPoint({0.5f, 0.5f});
            label->setPosition(size.width / 2, line.y * size.height);
            card->addChild(label);
        }
    auto close = [card, onClosed](qe::Ref*) {
        if (!card->getParent()) return;
        card->runAction(qe::RemoveSelf::create());
        if (onClosed) onClosed();
    };
    qe::MenuItem* button =
        qe::MenuItemImage::create("UI/about_close_icon.png", "UI/about_close_icon.png", close);
    // The card blocks the screen under it, so a text button takes over when the picture button
    // cannot be made.
    if (!button) {
        if (qe::Label* text = qe::Label::createWithTTF("Close", kFont, 18))
            button = qe::MenuItemLabel::create(text, close);
    }
    if (button) {
        button->setName("SponsorCardClose");
        const qe::Size bs = button->getContentSize();
        // One whole button size in from the top right: a 40 x 40 button on 480 x 320 goes to (440,
        // 280).
        button->setPosition(size.width - bs.width, size.height - bs.height);
        qe::Menu* menu = qe::Menu::create(button);
        menu->setPosition(0, 0);
        card->addChild(menu);
    }
    scene->addChild(card, kCardZ);
}

}  // namespace services
