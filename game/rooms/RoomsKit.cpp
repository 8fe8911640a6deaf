/*
 * Builds the menus, touch blockers, text boxes and tables of the rooms screens by wrapping engine
 * calls with fixed settings. The builders keep no state and hand back plain pointers; popUpBlocker
 * starts from menuOf's empty menu. Only listTable attaches its result to a parent, so a caller
 * adds the other pieces itself. listTable also loads the rows before it returns, so its data
 * source must be ready by then.
 */
#include "game/rooms/RoomsKit.h"

#include <algorithm>

#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

namespace roomskit {

qe::Menu* menuOf(qe::MenuItem* item) {
    qe::Menu* menu = qe::Menu::create();
    menu->setPosition(0, 0);
    if (item) menu->addChild(item);
    return menu;
}

void clearCell(qe::Node* cell) {
    if (!cell) return;
    // The retain is balanced by the autorelease, so a child outlives the removal below without
    // leaking.
    for (qe::Node* child : cell->getChildren()) {
        child->retain();
        child->autorelease();
    }
    cell->removeAllChildren();
}

qe::Menu* popUpBlocker(const std::string& blockerPicture, float blockerScale, bool dim,
                       const std::string& panelPicture, float panelScale,
                       const qe::MenuCallback& onBlocker, const qe::MenuCallback& onPanel) {
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    const qe::Vec2 mid = screenkit::centre();
    qe::Menu* menu = menuOf(nullptr);
    // A button that cannot be built is left out, so the menu may come back with one item or none.
    if (auto* blocker = ui->nodeButtonItemSprite(blockerPicture, blockerPicture, "", blockerScale,
                                                 blockerScale, mid.x, mid.y, onBlocker)) {
        if (dim) screenkit::dimUnder(blocker);
        menu->addChild(blocker);
    }
    if (auto* swallow = ui->nodeButtonItemSprite(panelPicture, panelPicture, "", panelScale,
                                                 panelScale, mid.x, mid.y, onPanel)) {
        // Hidden through opacity alone, because the item still has to take the touches over the
        // panel.
        swallow->setOpacity(0);
        menu->addChild(swallow, 1);
    }
    return menu;
}

qe::EditBox* titleBox(const qe::Size& size, int tag, const std::string& font, float fontSize,
                      int maxLength, qe::EditBoxDelegate* delegate) {
    qe::EditBox* box = qe::EditBox::create(size, " ");
    if (!box) return nullptr;
    box->setTag(tag);
    box->setFont(font, fontSize);
    box->setFontColor(qe::Color3B::BLACK);
    box->setMaxLength(maxLength);
    box->setInputMode(qe::EditBox::InputMode::SINGLE_LINE);
    box->setReturnType(qe::EditBox::KeyboardReturnType::DONE);
    box->setDelegate(delegate);
    box->setAnchorPoint({0.5f, 0.5f});
    return box;
}

qe::TableView* listTable(qe::Node* parent, int z, qe::TableViewDataSource* source,
                         qe::TableViewDelegate* delegate, float width, float rowHeight, float top,
                         float bottom) {
    // With top 200, bottom 190 and rows of 30 the height is 30, so the table then reaches down to
    // 170, past bottom.
    const float height = std::max(rowHeight, top - bottom);
    qe::TableView* table = qe::TableView::create(source, {width, height});
    table->setDirection(qe::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(qe::TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(delegate);
    // The position is the lower left corner, hence half the width to the left of the centre and a
    // full height below top.
    table->setPosition(screenkit::centre().x - width / 2, top - height);
    parent->addChild(table, z);
    table->reloadData();
    return table;
}

}  // namespace roomskit
