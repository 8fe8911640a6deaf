/*
 * Shows one board that leads to the voice-message shop, a button that plays a video and a way
 * back. init lays down the cover with its touch blocker, then the table, then the buttons, which
 * lie on top. The table calls back into the layer for its one cell, so the layer is both its data
 * source and its delegate and detaches itself when destroyed. Table, cell and text take their
 * measures from the same helper. The layer works as a child of the main menu or in a scene of its
 * own, and leaving differs between the two.
 */
#include "game/progress/Store.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseX_Android.h"
#include "game/progress/SoundShop.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// A plain pointer that owns nothing. init sets it and the destructor clears it, so it must not be
// used to keep the store alive.
KXShopMenu* gInstance = nullptr;

constexpr const char* kCategory = "SHOP_SCREEN";
constexpr const char* kBoardPicture = "UI/inapp_board.png";

// The board's size on screen, measured from the picture and multiplied by the screen scale.
// Without the picture it falls back to 200 by 170, so at scale 1.5 the cell is 300 by 255 and the
// table still has an area to show.
qe::Size boardSize() {
    qe::Sprite* s = qe::Sprite::create(kBoardPicture);
    const qe::Size size = s ? s->getContentSize() : qe::Size{200, 170};
    const float scale = screenScale();
    return {size.width * scale, size.height * scale};
}

}  // namespace

KXShopMenu* KXShopMenu::create() {
    return qe::createAutoreleased<KXShopMenu>();
}

qe::Scene* KXShopMenu::scene() {
    qe::Scene* s = qe::Scene::create();
    if (KXShopMenu* layer = KXShopMenu::create()) s->addChild(layer);
    return s;
}

KXShopMenu* KXShopMenu::getInstance() {
    return gInstance;
}

// The table holds bare pointers to this layer, so they are cleared in case something else still
// keeps the table alive. The instance pointer is cleared only when it is this store's own, as a
// newer store may have taken it over already.
KXShopMenu::~KXShopMenu() {
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    if (gInstance == this) gInstance = nullptr;
}

bool KXShopMenu::init() {
    if (!qe::Layer::init()) return false;
    KXWrapper::shared()->trackEvent(kCategory, "android", "Screen", "Shop Screen");
    gInstance = this;
    setBackground();
    initTableView();

    const float scale = 1.2f * screenScale();
    const qe::Vec2 o = origin();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    qe::Menu* menu = qe::Menu::create();
    // With the menu at the origin, the button positions below are plain layer coordinates.
    menu->setPosition(0, 0);
    const std::string back = localized("UI/back.png");
    if (auto* b = ui->nodeButtonItemSprite(back, back, "", scale, scale, 0, 0,
                                           [this](qe::Ref* s) { backScreen(s); })) {
        // getContentSize leaves the button's own scale out, hence the multiplications. A 40 by 30
        // picture at scale 1.2 gets its centre 24 from the left edge and 18 below the top, which
        // puts its edges exactly on the screen's corner.
        const qe::Size sz = b->getContentSize();
        b->setPosition(o.x + sz.width * scale / 2, top() - sz.height * scale / 2);
        menu->addChild(b);
    }
    const char* video = "UI/vedio_btm.png";
    if (auto* b = ui->nodeButtonItemSprite(video, video, "", scale, scale, 0, 0,
                                           [this](qe::Ref* s) { videoBtnClicked(s); })) {
        const qe::Size sz = b->getContentSize();
        // Wholly on screen: half its height below the top.
        b->setPosition(o.x + visible().width - sz.width * scale / 2,
                       top() - 0.5f * sz.height * scale);
        menu->addChild(b);
        // What the button does, to its left.
        if (qe::Label* label = ui->nodeLabel(localized("Watch a video"), kGold, kBold, 9, 0, 0)) {
            // Anchored at its right end, so a longer translation grows away from the button. Half
            // the button's width would reach its edge; 0.55 leaves a gap of a twentieth.
            label->setAnchorPoint({1, 0.5f});
            label->setPosition(b->getPositionX() - 0.55f * sz.width * scale, b->getPositionY());
            addChild(label, 10);
        }
    }
    addChild(menu, 10);
    return true;
}

void KXShopMenu::setBackground() {
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    // The store covers the menu: its own background under the touch blocker.
    addCover(this, "brown_background.png", -1);
    const char* overlay = "empty_overlay.png";
    if (auto* blocker = ui->nodeButtonItemSprite(overlay, overlay, overlay, scale, scale, mid.x,
                                                 mid.y, [this](qe::Ref* s) { doNothing(s); })) {
        qe::Menu* menu = qe::Menu::create(blocker);
        menu->setPosition(0, 0);
        addChild(menu);
    }
    if (qe::Label* title = ui->nodeLabel(localized("Store"), kGold, kBold, 15, mid.x, 0)) {
        title->setScale(scale);
        // The 1.2 used for the row height below must match the button scale in init, or the title
        // runs into the buttons. With a height of 20 the title's centre lies 14 below that row and
        // the star's upper edge 10 below the centre.
        const float height = title->getContentSize().height * scale;
        // Below the row of the back and video buttons.
        title->setPositionY(top() - topRowHeight(1.2f * scale) - 0.7f * height);
        addChild(title, 2);
        // Just below the title, clear of its letters.
        if (qe::Sprite* star = ui->nodeSprite("UI/starSeparator.png", scale, scale, mid.x, 0)) {
            star->setPositionY(title->getPositionY() - height / 2 -
                               star->getContentSize().height * scale / 2);
            addChild(star, 2);
        }
    }
}

// The view is as large as one cell, so the offer fills it. It is placed by its lower left corner:
// 0.5 of the height would centre it, 0.58 moves it down by 8 percent, about 14 points for a board
// 170 high.
void KXShopMenu::initTableView() {
    const qe::Size board = boardSize();
    tableView = qe::TableView::create(this, {board.width, board.height});
    tableView->setDirection(qe::ScrollView::Direction::HORIZONTAL);
    tableView->setDelegate(this);
    // The one offer in the middle of the screen, under the title.
    tableView->setPosition(centre().x - board.width / 2, centre().y - 0.58f * board.height);
    addChild(tableView, 1);
    tableView->reloadData();
}

qe::Size KXShopMenu::cellSizeForTable(qe::TableView*) {
    return boardSize();
}

ssize_t KXShopMenu::numberOfCellsInTableView(qe::TableView*) {
    return 1;
}

void KXShopMenu::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    qe::log(" CEll %zd ", cell ? cell->getIdx() : ssize_t{-1});
}

// A recycled cell keeps its picture and button, which are the same for any index, and gets just
// its text again. The text is fitted anew because the new string may be wider. The label is found
// by kTextTag, so the tag given at the end of this method must stay the same.
qe::TableViewCell* KXShopMenu::tableCellAtIndex(qe::TableView* table, ssize_t) {
    const std::string text = arabic() ? localized("packeg3") : std::string(kEnglishText);
    if (qe::TableViewCell* reused = table->dequeueCell()) {
        if (auto* label = dynamic_cast<qe::Label*>(reused->getChildByTag(kTextTag))) {
            label->setString(text);
            fitWidth(label, 0.85f * boardSize().width);
        }
        return reused;
    }
    const float scale = screenScale();
    const qe::Size board = boardSize();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    auto* cell = qe::TableViewCell::create();
    if (qe::Sprite* picture = ui->nodeSprite(kBoardPicture, scale, scale, 0, 0)) {
        picture->setAnchorPoint({0, 0});
        cell->addChild(picture);
    }
    const std::string buy = localized("UI/buy.png");
    if (auto* b = ui->nodeButtonItemSprite(buy, buy, "", scale, scale, board.width / 2, 0,
                                           [this](qe::Ref* s) { inAppClicked(s); })) {
        // Counted from the cell's bottom edge: a button 40 high at scale 1 has its centre at 48
        // and its lower edge at 28.
        b->setPositionY(1.2f * b->getContentSize().height * scale);
        qe::Menu* menu = qe::Menu::create(b);
        menu->setPosition(0, 0);
        cell->addChild(menu, 2);
    }
    if (qe::Label* label =
            ui->nodeLabel(text, kBrown, kBold, 10, board.width / 2, board.height / 2)) {
        label->setHorizontalAlignment(qe::TextHAlignment::CENTER);
        fitWidth(label, 0.85f * board.width);
        cell->addChild(label, 1, kTextTag);
    }
    return cell;
}

void KXShopMenu::videoBtnClicked(qe::Ref*) {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    const std::string lastOpened = store.getStringForKey("lastOpened");
    store.flush();
    ParseX_Android::shared()->playVideo(lastOpened);
}

// The shop becomes a child of the store, above its buttons at z 10, and so goes away with it. The
// click is reported even when the shop could not be built.
void KXShopMenu::inAppClicked(qe::Ref*) {
    if (SoundShop* shop = SoundShop::create()) addChild(shop, kSoundShopZ);
    KXWrapper::shared()->trackEvent(kCategory, "android", "UI", "Buy sounds clicked");
}

void KXShopMenu::backScreen(qe::Ref*) {
    KXWrapper::shared()->trackEvent(kCategory, "android", "UI", "Shop Screen back button clicked");
    KXMainMenu* menu = KXMainMenu::getInstance();
    // The button's callback is still running inside this object when the parent lets go of it.
    // retain followed by autorelease puts the release off until the pool is drained, so the rest
    // of the call has a living object. A store in its own scene takes the other branch, even if a
    // main menu exists.
    if (menu && getParent() == menu) {
        retain();
        autorelease();
        menu->removeChild(this, true);
    } else {
        removeSafely(this);
    }
}
