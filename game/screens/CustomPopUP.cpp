/*
 * Asks a yes/no question over a darkened screen and runs an operation picked by the context text
 * when the answer is yes. init stores the context and builds the blocker, the panel, the message
 * and the two buttons. The operations live in one set shared by the pop-ups, which other screens
 * fill through confirmations(), so the pop-up needs no pointer to its opener. The three button
 * callbacks end in close(), and each first keeps the object alive until the autorelease pool
 * drains.
 */
#include "game/screens/CustomPopUP.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace {

constexpr qe::Color3B kBrown{127, 53, 14};
constexpr float kTextWidth = 0.85f;  // of the panel's width

// Calling an empty std::function would throw, so an operation nobody installed is logged instead.
void confirm(const std::function<void()>& operation, const char* what) {
    if (operation)
        operation();
    else
        qe::log("CustomPopUP: nothing confirms %s", what);
}

}  // namespace

CustomPopUP::Confirmations& CustomPopUP::confirmations() {
    static Confirmations* all = new Confirmations();  // never released, like the singletons
    // The reference lets owners install or clear a field directly. An operation stays until it is
    // replaced, so an owner that captures itself has to clear its field before it goes.
    return *all;
}

CustomPopUP* CustomPopUP::create(const std::string& message, const std::string& context) {
    auto* p = new CustomPopUP();
    // Until autorelease is called the object belongs to this method, so a failed init has to
    // delete it here.
    if (!p->init(message, context)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool CustomPopUP::init(const std::string& message, const std::string& ctx) {
    if (!qe::Layer::init()) return false;
    context = ctx;

    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const qe::Vec2 centre{origin.x + visible.width / 2, origin.y + visible.height / 2};
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    LanguageManager* texts = LanguageManager::getInstance();

    blockerMenu = qe::Menu::create();
    blockerMenu->setPosition(0, 0);
    // Despite its name, doNothing closes the pop-up, so a touch on the darkened area counts as a
    // no.
    if (auto* blocker =
            ui->nodeButtonItemSprite("UI/disabledSprite.png", "UI/disabledSprite.png", "", 1, 1,
                                     centre.x, centre.y, [this](qe::Ref* s) { doNothing(s); })) {
        screenkit::dimUnder(blocker);
        blockerMenu->addChild(blocker);
    }
    addChild(blockerMenu, 100);

    panel = ui->nodeSprite("UI/popUpSprite.png", 0.8f * scale, 0.8f * scale, centre.x, centre.y);
    if (!panel) {
        qe::log("CustomPopUP: the panel picture is missing");
        panel = qe::Sprite::create();
        panel->setPosition(centre);
    }
    addChild(panel, 101);
    // The sizes below are in the panel's unscaled coordinates, since the label and the buttons are
    // its children.
    const qe::Size ps = panel->getContentSize();

    messageLabel = ui->nodeLabel(message, kBrown, "fonts/TheSans-Bold.ttf", 15, ps.width / 2,
                                 0.65f * ps.height);
    if (messageLabel) {
        // Long texts wrap inside the panel.
        messageLabel->setDimensions(kTextWidth * ps.width, 0);
        messageLabel->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        panel->addChild(messageLabel);
    }

    qe::Menu* buttons = qe::Menu::create();
    buttons->setPosition(0, 0);
    const std::string yes = texts->getStringForKey("UI/yes.png");
    const std::string no = texts->getStringForKey("UI/no.png");
    // The stored flag is read each time a pop-up is built, so an open one keeps its layout when
    // the language changes.
    const bool arabic = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    if (auto* y = ui->nodeButton(yes, yes, 1, 1, 0, 0, [this](qe::Ref* s) { yesBtnClicked(s); })) {
        const qe::Size sz = y->getContentSize();
        // With the anchor at the bottom centre, x means the button's middle and y its lower edge.
        // On a panel 300 wide a button 60 wide stands at x 84, or at 216 in Arabic.
        y->setAnchorPoint({0.5f, 0});
        // Yes on the side a reader starts from: the left, or the right in Arabic.
        y->setPosition(arabic ? ps.width - 1.4f * sz.width : 1.4f * sz.width, 1.7f * sz.height);
        buttons->addChild(y);
    }
    if (auto* n = ui->nodeButton(no, no, 1, 1, 0, 0, [this](qe::Ref* s) { noBtnClicked(s); })) {
        const qe::Size sz = n->getContentSize();
        n->setAnchorPoint({0.5f, 0});
        // The mirror image of Yes: 216 on that same panel, or 84 in Arabic.
        n->setPosition(arabic ? 1.4f * sz.width : ps.width - 1.4f * sz.width, 1.7f * sz.height);
        buttons->addChild(n);
    }
    panel->addChild(buttons, 100);
    return true;
}

void CustomPopUP::yesBtnClicked(qe::Ref*) {
    // The confirmed operation may remove the screen that holds this pop-up.
    retain();
    autorelease();
    // The set is looked up at the touch, so an operation installed after the pop-up opened still
    // counts.
    Confirmations& ops = confirmations();
    if (context == "GamePlay") {
        // The service hears of the quit before the operation leaves the match.
        if (KXSharedData::getSharedInstance()->gameMode == "online")
            KXMultiplayerBridge::shared()->playerQuit();
        confirm(ops.gamePlay, "leaving the match");
    } else if (context == "room") {
        confirm(ops.room, "the rooms screen's question");
    } else {
        // Any context other than the two exact texts above lands here, a misspelt one included.
        confirm(ops.roomSettings, "the room settings' question");
    }
    // Runs after the operation, even if that has already removed the parent screen; the retain
    // above keeps the members valid until here.
    close();
}

void CustomPopUP::noBtnClicked(qe::Ref*) {
    retain();
    autorelease();
    close();
}

void CustomPopUP::doNothing(qe::Ref*) {
    retain();
    autorelease();
    close();
}

void CustomPopUP::close() {
    // The children may be destroyed here, so the pointers to them are cleared straight afterwards.
    removeAllChildren();
    panel = nullptr;
    blockerMenu = nullptr;
    messageLabel = nullptr;
    removeFromParent();
}
