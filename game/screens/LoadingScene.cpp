/*
 * Covers the screen with an overlay button, a spinner, a text and, depending on the kind, a cancel
 * or back button. init() builds it from the centre downwards, carrying the lower edge of what is
 * already placed in textY, so the cancel button can only be positioned last. Pressing either
 * button ends in cancelBtn(), which stops the online search if that is the game mode and then
 * removes the layer.
 */
#include "game/screens/LoadingScene.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"

namespace {

constexpr qe::Color3B kGold{255, 192, 40};
constexpr const char* kOverlay = "empty_overlay.png";

}  // namespace

LoadingScene* LoadingScene::create(int kind) {
    auto* l = new LoadingScene();
    if (!l->init(kind)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool LoadingScene::init(int k) {
    if (!qe::Layer::init()) return false;
    kind = k;

    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const qe::Vec2 centre{origin.x + visible.width / 2, origin.y + visible.height / 2};
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    LanguageManager* texts = LanguageManager::getInstance();

    std::vector<qe::MenuItem*> items;
    // The blocker enters the list before the button, so the button comes after it in the menu's
    // order.
    if (auto* blocker = ui->nodeButtonItemSprite(kOverlay, kOverlay, kOverlay, 1, 1, centre.x,
                                                 centre.y, [this](qe::Ref* s) { doNothing(s); }))
        items.push_back(blocker);

    const float buttonScale = 0.8f * scale;
    auto cancel = [this](qe::Ref* s) { cancelBtn(s); };
    if (kind == 1) {
        // Centred under the spinner and its text (placed below), clear of what the screen
        // behind shows at the bottom.
        const std::string picture = texts->getStringForKey("UI/cancel.png");
        button = ui->nodeButtonItemSprite(picture, "", "", buttonScale, buttonScale, 0, 0, cancel);
    } else if (kind == 2 || kind == 3) {
        const std::string picture = texts->getStringForKey("UI/back.png");
        button = ui->nodeButtonItemSprite(picture, "", "", buttonScale, buttonScale, 0, 0, cancel);
        if (button) {
            const qe::Size sz = button->getContentSize();
            // Half the scaled size brings the button flush with the top left corner: a picture 100
            // wide at a button scale of 0.8 is placed 40 from the left edge.
            button->setPosition(origin.x + sz.width * buttonScale / 2,
                                origin.y + visible.height - sz.height * buttonScale / 2);
            // Kind 3 gets the same button in the same place, but hidden.
            button->setVisible(kind == 2);
        }
    }
    if (button) items.push_back(button);
    qe::Menu* menu = qe::Menu::createWithArray(items);
    menu->setPosition(0, 0);
    addChild(menu);

    spinner =
        ui->nodeSprite(std::string(kSpinnerPrefix) + "1.png", scale, scale, centre.x, centre.y);
    // Falls back to the centre when the spinner picture is missing, so the text and button still
    // get a sensible place.
    float textY = centre.y;
    if (spinner) {
        addChild(spinner, 2);
        // The sequence plays the frames once, so RepeatForever keeps it turning. With no frames
        // found, the spinner simply stands still.
        if (qe::Sequence* turn = ui->nodeAnimation(spinner, kSpinnerPrefix, 1, kSpinnerFrames,
                                                   kSpinnerFrameDelay, true))
            spinner->runAction(qe::RepeatForever::create(turn));
        textY = centre.y - spinner->getContentSize().height * scale / 2;
    }
    if (qe::Label* text =
            ui->nodeLabel(texts->getStringForKey("Loading..."), kGold, "fonts/TheSans-Bold.ttf", 15,
                          centre.x, textY - 3 * scale)) {
        text->setScale(scale);
        // Anchored at its top edge, the text hangs down from its position, whatever height the
        // language's font gives it.
        text->setAnchorPoint({0.5f, 1});
        addChild(text, 2);
        // Takes off the gap and the scaled text height, leaving textY at the lower edge of the
        // text.
        textY -= 3 * scale + text->getContentSize().height * scale;
    }
    if (kind == 1 && button) {
        const float h = button->getContentSize().height * buttonScale;
        // The maximum keeps the button on screen when space runs out. With origin 0, scale 1 and a
        // picture 50 high, h is 40: textY 200 gives 180, while textY 30 would give 10 and is
        // raised to 24.
        button->setPosition(centre.x, std::max(origin.y + 0.6f * h, textY - 0.4f * h - 4 * scale));
    }
    return true;
}

void LoadingScene::cancelBtn(qe::Ref*) {
    // Decided by the game mode, not by the kind of layer; in other modes the button only closes
    // the overlay.
    if (KXSharedData::getSharedInstance()->gameMode == "online")
        KXMultiplayerBridge::shared()->cancleMatch();
    // Kept alive until the end of the frame: this runs inside its own menu's callback.
    retain();
    autorelease();
    removeFromParent();
}
