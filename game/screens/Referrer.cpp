/*
 * Shows a pop-up form in which the player types a referrer code to win coins, and follows the
 * request until it is answered. The text reaches `code` when editing ends, and the send button
 * passes it to the Java side. From then on `waiting_` is true and the form is hidden until a
 * notification either removes the layer or brings the form back. Sending with no code shows an
 * error and an OK button instead, which leads back to the same form.
 */
#include "game/screens/Referrer.h"

#include "engine/actions/Action.h"
#include "engine/events/NotificationCenter.h"
#include "game/core/Prices.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// The layer whose init() ran last; nullptr before the first one and after that one is destroyed.
Referrer* gInstance = nullptr;

constexpr qe::Color3B kTitleColour{154, 103, 52};
constexpr const char* kRequest = "referrer";
// A share of the visible height: on a 320-unit-high view the panel rises 64 units.
constexpr float kPanelLift = 0.2f;
constexpr double kLiftSeconds = 0.15;

// The title: the reward in force.
std::string invitation() {
    return fillIn(localized("Enter referrer code to win %s coins"),
                  {std::to_string(prices().referrerCoins)});
}

// A null object, or one that is not a StringRef, fails the cast and counts as not ours.
bool isOurs(qe::Ref* object) {
    auto* request = dynamic_cast<qe::StringRef*>(object);
    return request && request->value == kRequest;
}

}  // namespace

Referrer* Referrer::create() {
    return qe::createAutoreleased<Referrer>();
}

qe::Scene* Referrer::scene() {
    qe::Scene* s = qe::Scene::create();
    if (Referrer* layer = Referrer::create()) s->addChild(layer);
    return s;
}

Referrer* Referrer::getInstance() {
    return gInstance;
}

// The observers capture `this` and the edit box holds it as delegate, so both ties are cut before
// the memory goes. The instance pointer is cleared only if no newer layer has taken it over.
Referrer::~Referrer() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    if (editBox) editBox->setDelegate(nullptr);
    if (gInstance == this) gInstance = nullptr;
}

bool Referrer::init() {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    const char* overlay = "empty_overlay.png";
    if (auto* blocker = ui->nodeButtonItemSprite(overlay, overlay, "", scale, scale, mid.x, mid.y,
                                                 [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu, 5);
    }

    panel = ui->nodeSprite("UI/newRoomPopUp.png", scale, scale, mid.x, mid.y);
    // Without the picture an empty sprite takes its place, so the code below can use `panel`
    // unchecked.
    if (!panel) {
        panel = qe::Sprite::create();
        panel->setPosition(mid);
        panel->setScale(scale);
    }
    addChild(panel, 101);
    const qe::Size ps = panel->getContentSize();

    titleLabel =
        ui->nodeLabel(invitation(), kTitleColour, kBold, 13, ps.width / 2, 0.72f * ps.height);
    if (titleLabel) {
        titleLabel->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        panel->addChild(titleLabel, 2);
    }

    boxPicture = ui->nodeSprite("UI/titleBox.png", 1.2f, 1.3f, ps.width / 2, ps.height / 2);
    if (boxPicture) panel->addChild(boxPicture, 2);
    // The fallback size keeps the edit box and send button laid out when the box picture is
    // missing.
    const qe::Size boxSize = boxPicture ? boxPicture->getContentSize() : qe::Size{180, 27.5f};

    editBox = qe::EditBox::create({boxSize.width * scale, boxSize.height * scale}, " ");
    if (editBox) {
        editBox->setInputMode(qe::EditBox::InputMode::SINGLE_LINE);
        editBox->setReturnType(qe::EditBox::KeyboardReturnType::DONE);
        editBox->setFont("Arial", 12);
        editBox->setFontColor(qe::Color3B::BLACK);
        editBox->setTag(kEditBoxTag);
        editBox->setMaxLength(kMaxCodeLength);
        editBox->setDelegate(this);
        editBox->setAnchorPoint({0.5f, 0.5f});
        editBox->setPosition(ps.width / 2 - 0.15f * boxSize.width, ps.height / 2);
        panel->addChild(editBox, 4);
    }

    const std::string send = localized("UI/send.png");
    sendButton = ui->nodeButtonItemSprite(send, send, "", 1, 1, ps.width / 2, 0,
                                          [this](qe::Ref* s) { sendButtonClicked(s); });
    if (sendButton) {
        // Below the box, clear of the panel's lower edge.
        const float boxBottom = ps.height / 2 - 1.3f * boxSize.height / 2;
        // 1.3 repeats the vertical scale given to the box picture. With a height of 27.5 its lower
        // edge lies 17.875 below the panel's middle, and the button goes 1.1 of its own height
        // under that.
        sendButton->setPositionY(boxBottom - 1.1f * sendButton->getContentSize().height);
        sendMenu = qe::Menu::create(sendButton);
        sendMenu->setPosition(0, 0);
        panel->addChild(sendMenu, 4);
    }
    auto& centre = qe::NotificationCenter::getInstance();
    centre.addObserver(
        this,
        [this](qe::Ref* o) {
            // Both observers ignore an answer that carries another request's name or comes when no
            // code is pending.
            if (waiting_ && isOurs(o)) removeSafely(this);
        },
        "REQUEST_ACCEPTED");
    // The reason is in the message box; the form is back for another code.
    centre.addObserver(
        this,
        [this](qe::Ref* o) {
            if (waiting_ && isOurs(o)) showForm();
        },
        "REQUEST_REFUSED");
    return true;
}

// `panelRaised_` lets only one lift through until editBoxReturn() lowers the panel by the same
// distance; the moves are relative, so a second lift would leave it displaced.
void Referrer::editBoxEditingDidBegin(qe::EditBox*) {
    if (!panel || panelRaised_) return;
    panelRaised_ = true;
    panel->runAction(qe::MoveBy::create(kLiftSeconds, {0, kPanelLift * visible().height}));
}

void Referrer::editBoxReturn(qe::EditBox* box) {
    if (panel && panelRaised_) {
        panelRaised_ = false;
        panel->runAction(qe::MoveBy::create(kLiftSeconds, {0, -kPanelLift * visible().height}));
    }
    // The only place `code` is set. The text is not trimmed, so blanks alone count as a code.
    if (box && box->getTag() == kEditBoxTag) code = box->getText();
}

void Referrer::sendButtonClicked(qe::Ref*) {
    click();
    // A second press while an answer is pending must not send the code again.
    if (waiting_) return;
    if (!code.empty()) {
        // Without the Java method no answer comes: nothing more to wait for.
        if (!ParseX_Android::shared()->useRefererCode(code.c_str())) {
            removeSafely(this);
            return;
        }
        waiting_ = true;
        if (editBox) editBox->setVisible(false);
        if (sendMenu) sendMenu->setVisible(false);
        if (titleLabel) titleLabel->setString(localized("Please wait"));
        return;
    }
    // `waiting_` stays false on this path, as nothing was sent.
    if (editBox) editBox->setVisible(false);
    if (sendButton) sendButton->setVisible(false);
    if (sendMenu) sendMenu->setVisible(false);
    if (titleLabel) titleLabel->setString(localized("you can't send\n empty field"));
    // Built at the first empty send, then only hidden and shown again.
    if (!okMenu && panel) {
        const float scale = screenScale();
        const std::string ok = localized("UI/ok.png");
        const qe::Size ps = panel->getContentSize();
        // Same fallback height as in init(): at scale 1 the button sits at 1.6 * 27.5 = 44 in the
        // panel.
        const float boxHeight = boxPicture ? boxPicture->getContentSize().height : 27.5f;
        // The panel is scaled already: the button's own scale is left at 1 inside it.
        if (auto* b = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(
                ok, ok, "", 1, 1, ps.width / 2, 1.6f * boxHeight * scale,
                [this](qe::Ref* s) { OKBtnClicked(s); })) {
            okMenu = qe::Menu::create(b);
            okMenu->setPosition(0, 0);
            panel->addChild(okMenu, 4);
        }
    }
    if (okMenu) okMenu->setVisible(true);
}

void Referrer::OKBtnClicked(qe::Ref*) {
    click();
    showForm();
}

// Undoes both the waiting state and the empty-field message. `code` and the typed text are kept,
// so pressing send again without editing repeats the same code.
void Referrer::showForm() {
    waiting_ = false;
    if (titleLabel) titleLabel->setString(invitation());
    if (sendButton) sendButton->setVisible(true);
    if (sendMenu) sendMenu->setVisible(true);
    if (editBox) editBox->setVisible(true);
    if (okMenu) okMenu->setVisible(false);
}
