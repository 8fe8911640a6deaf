/*
 * Shows one list of player records as a scrolling table and moves a touched record over to the
 * opposite shared list. The panel draws from its own copy, so a touch changes three vectors: that
 * copy, the shared list it mirrors and the shared list that receives the record. The copy and the
 * mirrored list are matched by row index and must therefore keep the same order. A notification
 * then has the picker refill the other panel, while this one reloads itself.
 */
#include "game/rooms/PRPlayerSelection.h"

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "game/rooms/RoomsKit.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

constexpr const char* kRowPicture = "UI/selectionPlayerCell.png";

qe::Size rowPictureSize() {
    qe::Sprite* s = qe::Sprite::create(kRowPicture);
    return s ? s->getContentSize() : qe::Size{160, 27.5f};
}

}  // namespace

PRPlayerSelection* PRPlayerSelection::create(const std::vector<std::string>& list, int tag) {
    return qe::createAutoreleased<PRPlayerSelection>(list, tag);
}

// The table keeps this object as data source and delegate and, as a child, is still there when
// this body runs; unhooking it stops calls into a half-destroyed panel.
PRPlayerSelection::~PRPlayerSelection() {
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

bool PRPlayerSelection::init(std::vector<std::string> list, int tag) {
    if (!qe::Layer::init()) return false;
    players = std::move(list);
    panelTag = tag;
    setTag(tag);
    for (size_t i = 0; i < players.size(); ++i)
        qe::log("player after[%d] : %s", static_cast<int>(i), players[i].c_str());

    const float scale = screenScale();
    panel = KXResouceHelper::getSharedInstance()->nodeSprite("UI/playerListPopUp.png", scale, scale,
                                                             0, 0);
    if (!panel) panel = qe::Sprite::create();
    addChild(panel, 0);
    // Sizes from here on are on-screen ones, hence the factor. The side rim is also taken off top
    // and bottom: at scale 1, a 180 by 180 panel with rows 160 wide has a rim of 10, which leaves
    // a view of 160 by 160.
    const qe::Size ps = panel->getContentSize() * scale;
    const qe::Size row = cellSizeForTable(nullptr);
    // The rows fill the panel inside its rim.
    const qe::Size view{row.width, ps.height - 2 * (ps.width - row.width) / 2};
    tableView = qe::TableView::create(this, view);
    tableView->setDirection(qe::ScrollView::Direction::VERTICAL);
    tableView->setVerticalFillOrder(qe::TableView::VerticalFillOrder::TOP_DOWN);
    tableView->setDelegate(this);
    tableView->setPosition(-view.width / 2, -view.height / 2);
    addChild(tableView, 1);
    tableView->reloadData();
    return true;
}

void PRPlayerSelection::setPlayers(const std::vector<std::string>& list) {
    players = list;
}

void PRPlayerSelection::reloadList() {
    if (tableView) tableView->reloadData();
}

qe::Size PRPlayerSelection::cellSizeForTable(qe::TableView*) {
    return rowPictureSize() * screenScale();
}

ssize_t PRPlayerSelection::numberOfCellsInTableView(qe::TableView*) {
    return static_cast<ssize_t>(players.size());
}

qe::TableViewCell* PRPlayerSelection::tableCellAtIndex(qe::TableView* table, ssize_t idx) {
    qe::TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = qe::TableViewCell::create();
    // A reused cell may still carry the children of the row it showed before, which would pile up
    // under the new ones.
    roomskit::clearCell(cell);
    const float scale = screenScale();
    const qe::Size size = cellSizeForTable(table);
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    if (qe::Sprite* back =
            ui->nodeSprite(kRowPicture, scale, scale, size.width / 2, size.height / 2))
        cell->addChild(back, 0);
    if (qe::Sprite* line = ui->nodeSprite("UI/cellSeparator.png", scale, scale, size.width / 2, 0))
        cell->addChild(line, 1);
    const std::string& record = idx >= 0 && static_cast<size_t>(idx) < players.size()
                                    ? players[static_cast<size_t>(idx)]
                                    : std::string();
    const std::vector<std::string> fields = KXSharedData::splitBeforSlash(record, '|');
    const std::string name = fields.empty() ? std::string(" ") : fields[0];
    qe::log("PNAME = %s", name.c_str());
    const bool rtl = arabic();
    // The name keeps this margin at both ends: in a row 160 wide it is 9.6, so the text is cut at
    // 140.8 and starts at 9.6, or ends at 150.4 in Arabic.
    const float pad = 0.06f * size.width;
    if (qe::Label* l =
            ui->nodeLabel(name, kGold, kBold, 11, rtl ? size.width - pad : pad, size.height / 2)) {
        l->setAnchorPoint({rtl ? 1.f : 0.f, 0.5f});
        ellipsize(l, size.width - 2 * pad);
        cell->addChild(l, 2, kNameTag);
    }
    return cell;
}

void PRPlayerSelection::tableCellTouched(qe::TableView* table, qe::TableViewCell* cell) {
    if (!cell) return;
    const ssize_t idx = cell->getIdx();
    qe::log(" CEll %zd ", idx);
    if (idx < 0 || static_cast<size_t>(idx) >= players.size()) return;
    const size_t i = static_cast<size_t>(idx);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const bool offered = panelTag == kOfferedTag;
    std::vector<std::string>& from =
        offered ? shared->allPlayersNameAndIds : shared->selectedPlayers;
    std::vector<std::string>& to = offered ? shared->selectedPlayers : shared->allPlayersNameAndIds;
    // The record is copied across before the erase below destroys it. With A, B, C offered,
    // touching row 1 appends B to the selected list and leaves A, C in both the panel's copy and
    // the shared list. Erasing by index takes out one row even if two records are equal.
    to.push_back(players[i]);
    players.erase(players.begin() + idx);
    if (i < from.size()) from.erase(from.begin() + idx);
    table->removeCellAtIndex(idx);
    qe::NotificationCenter::getInstance().postNotification(offered ? "NOTIF_PLAYER_SELECTED_SECTION"
                                                                   : "NOTIF_PLAYER_SEARCH_SECTION");
    reloadList();
}
