#pragma once
// A scroll view of cells asked for from a data source as they come into view, one column
// (vertical) or one row (horizontal). Cells that leave the view are kept for reuse
// (dequeueCell). Vertical tables fill from the top down or from the bottom up. A tap on a cell
// (a touch that did not drag the view) is reported to the delegate.
#include <sys/types.h>

#include <vector>

#include "engine/base/Ref.h"
#include "engine/widgets/ScrollView.h"

namespace qe {

class TableView;

class TableViewCell : public Node {
  public:
    static constexpr ssize_t INVALID_INDEX = -1;
    static TableViewCell* create();
    ssize_t getIdx() const { return idx_; }
    void setIdx(ssize_t i) { idx_ = i; }
    // Called when the cell leaves the table for reuse.
    virtual void reset() { idx_ = INVALID_INDEX; }

  private:
    ssize_t idx_ = INVALID_INDEX;
};

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    // The size of one cell; by default every cell has cellSizeForTable().
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) {
        return cellSizeForTable(table);
    }
    virtual Size cellSizeForTable(TableView* table) { return {}; }
    // A new or dequeued cell showing row `idx`.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
  public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
};

class TableView : public ScrollView {
  public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize,
                             Node* container = nullptr);
    ~TableView() override;

    TableViewDataSource* getDataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* ds) { dataSource_ = ds; }
    TableViewDelegate* getDelegate() const { return tableDelegate_; }
    // Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* d) {
        tableDelegate_ = d;
        ScrollView::setDelegate(d);
    }
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }
    void setVerticalFillOrder(VerticalFillOrder order);
    // VERTICAL (the default) or HORIZONTAL.
    void setDirection(Direction d) override;

    // Asks the data source again for the count, the sizes and the cells in view. The rows in view
    // stay in view (the offset is kept from the start of the table, within the new bounds); the
    // first load shows the start.
    void reloadData();
    // A cell kept for reuse, or nullptr.
    TableViewCell* dequeueCell();
    // The cell showing row `idx`, or nullptr when that row is not in view.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    // Asks the data source for row `idx` again (when in view).
    void updateCellAtIndex(ssize_t idx);
    // A row was added or removed in the data source at `idx`: rows after it move.
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);

    ssize_t numberOfCells() const {
        return static_cast<ssize_t>(positions_.empty() ? 0 : positions_.size() - 1);
    }
    // Bottom-left corner of row `idx` in the container.
    Vec2 offsetFromIndex(ssize_t idx) const;
    // The row under a point of the container, or -1.
    ssize_t indexFromOffset(Vec2 containerPoint) const;
    const std::vector<TableViewCell*>& cellsInView() const { return used_; }

    Vec2 minContainerOffset() const override;
    Vec2 maxContainerOffset() const override;

  protected:
    bool touchBegan(Touch* t) override;
    void touchMoved(Touch* t) override;
    void touchEnded(Touch* t) override;
    void touchCancelled(Touch* t) override;
    void didScroll() override;

  private:
    bool horizontal() const;
    void computePositions();
    void layoutCells();
    void recycle(TableViewCell* cell);
    void placeCell(TableViewCell* cell, ssize_t idx);
    TableViewCell* cellAt(Vec2 worldPoint) const;
    void unhighlight();
    // Distance scrolled from the table's start along its axis.
    float scrolledFromStart() const;
    void scrollToFromStart(float d);

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::BOTTOM_UP;
    std::vector<float> positions_;      // start of each row along the fill, then the end
    std::vector<TableViewCell*> used_;  // in view, by index, each retained by the container
    std::vector<RefPtr<TableViewCell>> freed_;
    TableViewCell* touchedCell_ = nullptr;
    bool loaded_ = false;
    bool layingOut_ = false;
};

}  // namespace qe
