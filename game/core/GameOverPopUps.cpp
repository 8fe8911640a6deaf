// The end-of-match pop-ups: after a win, after a loss, and after a draw. Each blocks the table
// under it at once and offers the two buttons that leave the match; the panel itself comes up
// once the end has been seen (after the win's flying seat and chips, a moment after a loss), and
// the win's panel sits below the row of won chips.
#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/screens/LanguageManager.h"

namespace {

constexpr int kPanelZ = 10001;
constexpr int kPanelTopZ = 20000;  // above the winning particles
constexpr int kOverlayZ = 20;
constexpr uint8_t kOverlayOpacity = 220;
constexpr qe::Color3B kTextColour{127, 53, 14};
constexpr double kWinPanelDelay = 3.2;  // the last chip lands at 3.1 s
constexpr double kLossPanelDelay = 1.0;
constexpr float kChipRowTop = 0.72f;  // of the visible height: below the won chips

// Hidden until `delay` has passed.
void showAfter(qe::Node* node, double delay) {
    if (!node || delay <= 0) return;
    node->setVisible(false);
    node->runAction(qe::Sequence::create(qe::DelayTime::create(delay), qe::Show::create()));
}

std::string picture(const char* name) {
    return LanguageManager::getInstance()->getStringForKey(name);
}

qe::Vec2 visibleCentre() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    return {origin.x + visible.width / 2, origin.y + visible.height / 2};
}

}  // namespace

// The panel at `centre` with `scale` over a button that swallows every touch beside it, the
// text picture (or, without one, a line of text) and the yes and no buttons.
qe::Sprite* KXGameplay::endOfMatchPanel(qe::Vec2 centre, float scale, const char* textPicture,
                                        const std::string& text, double delay, bool dimmed) {
    if (qe::Sprite* cover = qe::Sprite::create("UI/disabledSprite.png")) {
        auto* blocker = qe::MenuItemSprite::create(cover, nullptr, nullptr, [](qe::Ref*) {});
        blocker->setScale(boardLayer->getScale() * 1.3f);
        blocker->setPosition(visibleCentre());
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu, kPanelZ);
    }
    // The table dims as the panel comes up, unless its own overlay already does.
    if (!dimmed) {
        auto& director = qe::Director::getInstance();
        const qe::Size vis = director.getVisibleSize();
        if (qe::LayerColor* dim = qe::LayerColor::create({0, 0, 0, 150}, vis.width, vis.height)) {
            dim->setPosition(director.getVisibleOrigin());
            addChild(dim, kPanelZ);
            showAfter(dim, delay);
        }
    }
    qe::Sprite* panel = qe::Sprite::create(picture("UI/popUpSprite.png"));
    if (!panel) return nullptr;
    panel->setScale(scale);
    panel->setPosition(centre);
    panel->setName("endOfMatchPanel");
    addChild(panel, kPanelTopZ);
    const qe::Size size = panel->getContentSize();
    qe::Node* words = textPicture ? qe::Sprite::create(picture(textPicture)) : nullptr;
    const bool sentence = !words;
    if (sentence) {
        words = qe::Label::createWithTTF(text, "fonts/TheSans-Bold.ttf", 22);
        if (qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE"))
            words = qe::Label::createWithSystemFont(text, "fonts/TheSans-Bold.ttf", 22 * 1.1f);
        words->setColor(kTextColour);
    }
    if (words) {
        // Long sentences (the draw's, in either language) are shrunk to stay inside the panel.
        const float room = 0.85f * size.width;
        if (sentence && words->getContentSize().width > room)
            words->setScale(room / words->getContentSize().width);
        words->setPosition(size.width / 2, 0.62f * size.height);
        panel->addChild(words, 1);
    }
    const bool arabic = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    auto* yes = qe::MenuItemImage::create(picture("UI/yes.png"), picture("UI/yes.png"),
                                          [this](qe::Ref* s) { yesBtnClicked(s); });
    auto* no = qe::MenuItemImage::create(picture("UI/no.png"), picture("UI/no.png"),
                                         [this](qe::Ref* s) { noBtnClicked(s); });
    qe::Menu* buttons = qe::Menu::create();
    buttons->setPosition(0, 0);
    const float yesX = arabic ? 0.7f : 0.3f;
    if (yes) {
        yes->setPosition(yesX * size.width, 0.22f * size.height);
        buttons->addChild(yes);
    }
    if (no) {
        no->setPosition((1 - yesX) * size.width, 0.22f * size.height);
        buttons->addChild(no);
    }
    panel->addChild(buttons, 2);
    showAfter(panel, delay);
    return panel;
}

void KXGameplay::popUpForGameover() {
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    if (qe::Sprite* overlay = qe::Sprite::create("empty_overlay.png")) {
        overlay->setScale(1.3f * scale);
        overlay->setOpacity(kOverlayOpacity);
        overlay->setPosition(boardWidth / 2, boardHeight / 2);
        boardLayer->addChild(overlay, kOverlayZ);
    }
    // Between the row of won chips and the bottom of the screen, no larger than it was drawn.
    qe::Vec2 at = boardLayer->getPosition();
    float panelScale = scale;
    if (qe::Sprite* probe = qe::Sprite::create(picture("UI/popUpSprite.png"))) {
        auto& director = qe::Director::getInstance();
        const float bottom = director.getVisibleOrigin().y + 4;
        const float topRoom =
            director.getVisibleOrigin().y + kChipRowTop * director.getVisibleSize().height;
        const float h = probe->getContentSize().height;
        if (h > 0) panelScale = std::min(scale, (topRoom - bottom) / h);
        at.y = std::min(at.y, topRoom - h * panelScale / 2);
    }
    endOfMatchPanel(at, panelScale, "TextImages/gameOverWinText.png", "", kWinPanelDelay, false);
}

void KXGameplay::popUpForGameover1() {
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    endOfMatchPanel(visibleCentre(), 0.8f * scale, "TextImages/gameOverLoseText.png", "",
                    kLossPanelDelay, false);
}

void KXGameplay::popUpForDraw() {
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    endOfMatchPanel(visibleCentre(), 0.8f * scale, "TextImages/gameOverDrawText.png",
                    LanguageManager::getInstance()->getStringForKey("Match Draw no one Win"),
                    kLossPanelDelay, false);
}
