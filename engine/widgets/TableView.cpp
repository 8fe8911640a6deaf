/*
 * Shows rows from a data source inside a scroll view, holding cell nodes only for the rows in
 * view. computePositions turns the row sizes into running start positions, from which both cell
 * placement and hit tests are worked out. Each scroll reaches didScroll, where layoutCells
 * recycles cells that left the view and asks the data source for rows that came in. Cells move
 * between used_ and the reuse pool freed_. Nothing is laid out until reloadData has run once, and
 * structural changes end in scrollToFromStart, which restores the distance scrolled and triggers
 * the layout.
 */
#include "engine/widgets/TableView.h"

#include <algorithm>
#include <tuple>

#include "engine/input/Touch.h"

namespace qe {
namespace {
// Beyond this many, recycle drops the cell that has waited longest.
constexpr size_t kMaxFreedCells = 32;
}

TableViewCell* TableViewCell::create() {
    return createAutoreleased<TableViewCell>();
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize,
                             Node* container) {
    auto* t = new TableView();
    t->initWithViewSize(viewSize, container);
    t->dataSource_ = dataSource;
    t->direction_ = Direction::VERTICAL;
    t->autorelease();
    return t;
}

TableView::~TableView() = default;

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (order == fillOrder_) return;
    // Measured under the old order, since the same offset means a different distance once
    // fillOrder_ changes.
    float from = scrolledFromStart();
    fillOrder_ = order;
    if (!loaded_) return;
    for (TableViewCell* c : used_) placeCell(c, c->getIdx());
    scrollToFromStart(from);
}

void TableView::setDirection(Direction d) {
    // NONE and BOTH also become VERTICAL, as the layout handles a single axis.
    ScrollView::setDirection(d == Direction::HORIZONTAL ? Direction::HORIZONTAL
                                                        : Direction::VERTICAL);
    if (loaded_) reloadData();
}

bool TableView::horizontal() const {
    return direction_ == Direction::HORIZONTAL;
}

void TableView::computePositions() {
    ssize_t n = dataSource_ ? std::max<ssize_t>(0, dataSource_->numberOfCellsInTableView(this)) : 0;
    // One entry more than there are rows: heights 40, 50 and 60 give 0, 40, 90, 150. An empty
    // table holds a single 0.
    positions_.assign(static_cast<size_t>(n) + 1, 0);
    float pos = 0;
    for (ssize_t i = 0; i < n; ++i) {
        Size s = dataSource_->tableCellSizeForIndex(this, i);
        positions_[static_cast<size_t>(i)] = pos;
        pos += horizontal() ? s.width : s.height;
    }
    positions_.back() = pos;
    // Resizes the container directly, which neither clamps the offset nor triggers a layout.
    // Callers finish their own updates first and then scroll.
    container_->setContentSize(horizontal() ? Size(pos, viewSize_.height)
                                            : Size(viewSize_.width, pos));
}

Vec2 TableView::offsetFromIndex(ssize_t idx) const {
    if (idx < 0 || idx >= numberOfCells()) return {};
    auto i = static_cast<size_t>(idx);
    if (horizontal()) return {positions_[i], 0};
    if (fillOrder_ == VerticalFillOrder::TOP_DOWN)
        return {0, positions_.back() - positions_[i + 1]};
    return {0, positions_[i]};
}

ssize_t TableView::indexFromOffset(Vec2 p) const {
    // Also protects positions_.back() below before the first load, when the vector is empty.
    if (numberOfCells() == 0) return -1;
    float along = horizontal()                                ? p.x
                  : fillOrder_ == VerticalFillOrder::TOP_DOWN ? positions_.back() - p.y
                                                              : p.y;
    if (along < 0 || along >= positions_.back()) return -1;
    // The last start not beyond the point is the row hit. With starts 0, 40, 90, a point at 40
    // belongs to row 1, so a shared edge counts for the later row.
    auto it = std::upper_bound(positions_.begin(), positions_.end(), along);
    return static_cast<ssize_t>(it - positions_.begin()) - 1;
}

Vec2 TableView::minContainerOffset() const {
    Vec2 m = ScrollView::minContainerOffset();
    float h = getContentSize().height;
    // A short top-down table hangs from the top of the view: 150 points of rows in a 200 point
    // view rest at offset 50. maxContainerOffset returns the same value, leaving one resting
    // position.
    if (!horizontal() && fillOrder_ == VerticalFillOrder::TOP_DOWN && h < viewSize_.height)
        m.y = viewSize_.height - h;
    return m;
}

Vec2 TableView::maxContainerOffset() const {
    Vec2 m = ScrollView::maxContainerOffset();
    float h = getContentSize().height;
    if (!horizontal() && fillOrder_ == VerticalFillOrder::TOP_DOWN && h < viewSize_.height)
        m.y = viewSize_.height - h;
    return m;
}

float TableView::scrolledFromStart() const {
    Vec2 o = getContentOffset();
    if (horizontal()) return -o.x;
    // The start of a top-down table shows at the lowest offset: with a minimum of -300, an offset
    // of -250 means 50 points scrolled.
    if (fillOrder_ == VerticalFillOrder::TOP_DOWN) return o.y - minContainerOffset().y;
    return -o.y;
}

void TableView::scrollToFromStart(float d) {
    Vec2 o;
    if (horizontal())
        o = {-d, 0};
    else if (fillOrder_ == VerticalFillOrder::TOP_DOWN)
        o = {0, minContainerOffset().y + d};
    else
        o = {0, -d};
    // Clamps the distance to the new bounds, stops any motion, and through didScroll lays out the
    // cells.
    setContentOffset(o, false);
}

void TableView::reloadData() {
    // Has to be read before computePositions changes the bounds it is measured against.
    float from = loaded_ ? scrolledFromStart() : 0;
    unhighlight();
    // Loops over a copy because recycle erases from used_.
    for (TableViewCell* c : std::vector<TableViewCell*>(used_)) recycle(c);
    computePositions();
    // Set before scrolling, as layoutCells does nothing until the table is loaded.
    loaded_ = true;
    scrollToFromStart(from);
}

TableViewCell* TableView::dequeueCell() {
    if (freed_.empty()) return nullptr;
    // Takes the cell recycled last. This reference keeps it alive between leaving the pool and
    // being handed to the autorelease pool.
    RefPtr<TableViewCell> c = freed_.back();
    freed_.pop_back();
    c->retain();
    c->autorelease();  // the caller adds it back or lets the frame's pool free it
    return c.get();
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    for (TableViewCell* c : used_)
        if (c->getIdx() == idx) return c;
    return nullptr;
}

void TableView::recycle(TableViewCell* cell) {
    if (cell == touchedCell_) unhighlight();
    // Told before reset, while the cell still carries its row index.
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
    used_.erase(std::remove(used_.begin(), used_.end(), cell), used_.end());
    // The pool takes its reference before the container gives up its own; the other way round the
    // cell could be destroyed here.
    freed_.emplace_back(cell);
    if (cell->getParent() == container_) container_->removeChild(cell, true);
    cell->reset();
    if (freed_.size() > kMaxFreedCells) freed_.erase(freed_.begin());
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx) {
    cell->setIdx(idx);
    cell->setIgnoreAnchorPointForPosition(false);
    cell->setAnchorPoint({0, 0});
    cell->setPosition(offsetFromIndex(idx));
    // Only a cell without a size gets the data source's, so a reused cell keeps the size it had.
    if (cell->Node::getContentSize() == Size() && dataSource_)
        cell->Node::setContentSize(dataSource_->tableCellSizeForIndex(this, idx));
}

void TableView::layoutCells() {
    // Recycling and data source calls can move the container and come back here through didScroll;
    // the flag stops that nested pass from changing used_ midway.
    if (!loaded_ || layingOut_) return;
    layingOut_ = true;
    ssize_t n = numberOfCells();
    ssize_t first = 0, last = -1;
    if (n > 0) {
        Vec2 o = getContentOffset();
        float lenView = horizontal() ? viewSize_.width : viewSize_.height;
        float a = horizontal() ? -o.x : -o.y, b = a + lenView;
        if (!horizontal() && fillOrder_ == VerticalFillOrder::TOP_DOWN) {
            float h = positions_.back();
            // The window is mirrored for a top-down fill: with 500 points of rows, [100, 300) from
            // the bottom is [200, 400) from the top. The pair is built first, so both results use
            // the old values.
            std::tie(a, b) = std::pair(h - b, h - a);
        }
        // Rows overlapping [a, b) along the fill.
        first = static_cast<ssize_t>(std::upper_bound(positions_.begin(), positions_.end() - 1, a) -
                                     positions_.begin()) -
                1;
        last = static_cast<ssize_t>(std::lower_bound(positions_.begin(), positions_.end() - 1, b) -
                                    positions_.begin()) -
               1;
        first = std::clamp<ssize_t>(first, 0, n - 1);
        // May stay at -1 when the window lies wholly before the first row; then no cells are
        // wanted and the ones in use are recycled.
        last = std::clamp<ssize_t>(last, -1, n - 1);
    }
    for (TableViewCell* c : std::vector<TableViewCell*>(used_))
        if (c->getIdx() < first || c->getIdx() > last) recycle(c);
    for (ssize_t i = first; i <= last; ++i) {
        // Rows already shown keep their cells, so a small scroll asks only for newly exposed ones.
        if (cellAtIndex(i)) continue;
        TableViewCell* cell = dataSource_->tableCellAtIndex(this, i);
        if (!cell) continue;
        // The data source may hand back a cell that is already in use; removing it first keeps it
        // from being listed twice.
        used_.erase(std::remove(used_.begin(), used_.end(), cell), used_.end());
        placeCell(cell, i);
        if (cell->getParent() != container_) {
            // Holds the cell while it changes parents, since leaving the old one may drop its last
            // reference.
            cell->retain();
            if (cell->getParent()) cell->removeFromParentAndCleanup(false);
            container_->addChild(cell);
            cell->release();
        }
        // Inserting by index keeps used_ sorted whichever way the table scrolls.
        used_.insert(std::upper_bound(used_.begin(), used_.end(), cell,
                                      [](TableViewCell* x, TableViewCell* y) {
                                          return x->getIdx() < y->getIdx();
                                      }),
                     cell);
    }
    layingOut_ = false;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    // Recycling leaves a gap that layoutCells fills by asking again. Row positions are not
    // recomputed.
    if (TableViewCell* c = cellAtIndex(idx)) recycle(c);
    layoutCells();
}

void TableView::insertCellAtIndex(ssize_t idx) {
    if (!loaded_) return;
    float from = scrolledFromStart();
    // The data source must already include the new row, as count and sizes are read again here.
    computePositions();
    for (TableViewCell* c : used_)
        if (c->getIdx() >= idx) c->setIdx(c->getIdx() + 1);
    for (TableViewCell* c : used_) placeCell(c, c->getIdx());
    scrollToFromStart(from);
}

void TableView::removeCellAtIndex(ssize_t idx) {
    if (!loaded_) return;
    // The removed row's cell goes first, so no two cells share an index after the shift below.
    if (TableViewCell* c = cellAtIndex(idx)) recycle(c);
    float from = scrolledFromStart();
    computePositions();
    for (TableViewCell* c : used_)
        if (c->getIdx() > idx) c->setIdx(c->getIdx() - 1);
    for (TableViewCell* c : std::vector<TableViewCell*>(used_)) {
        if (c->getIdx() >= numberOfCells())
            recycle(c);
        else
            placeCell(c, c->getIdx());
    }
    scrollToFromStart(from);
}

void TableView::didScroll() {
    // Cells are updated before the delegate hears of the scroll, so cellsInView matches the new
    // offset.
    layoutCells();
    ScrollView::didScroll();
}

// ---- touches on cells ---------------------------------------------------------------------
TableViewCell* TableView::cellAt(Vec2 world) const {
    // Rows extend beyond the view, so a point outside it must not hit a hidden part of a cell.
    if (!viewRectInWorld().containsPoint(world)) return nullptr;
    return cellAtIndex(indexFromOffset(container_->convertToNodeSpace(world)));
}

void TableView::unhighlight() {
    TableViewCell* c = touchedCell_;
    // Cleared before the callback, so a nested call cannot report the same cell twice.
    touchedCell_ = nullptr;
    if (c && tableDelegate_) tableDelegate_->tableCellUnhighlight(this, c);
}

bool TableView::touchBegan(Touch* t) {
    if (!ScrollView::touchBegan(t)) return false;
    touchedCell_ = cellAt(t->getLocation());
    if (touchedCell_ && tableDelegate_) tableDelegate_->tableCellHighlight(this, touchedCell_);
    return true;
}

void TableView::touchMoved(Touch* t) {
    ScrollView::touchMoved(t);
    // Once the touch has become a drag it can no longer be a tap, and the highlight goes.
    if (touchMoved_) unhighlight();
}

void TableView::touchEnded(Touch* t) {
    if (t != touch_) return;
    // The tap state and the cell are saved first, because unhighlight clears touchedCell_.
    bool tapped = !touchMoved_;
    TableViewCell* cell = touchedCell_;
    unhighlight();
    ScrollView::touchEnded(t);
    // The finger must lift over the cell it pressed. If that cell was recycled meanwhile, recycle
    // has already cleared touchedCell_ and no tap is reported. The delegate is called last, with
    // the touch state already reset.
    if (tapped && cell && tableDelegate_ && cellAt(t->getLocation()) == cell)
        tableDelegate_->tableCellTouched(this, cell);
}

void TableView::touchCancelled(Touch* t) {
    if (t != touch_) return;
    unhighlight();
    ScrollView::touchCancelled(t);
}

}  // namespace qe
