// Table views: fill order, cell reuse, content offsets, touches on cells, bounce and inertia.
#include <algorithm>

#include "engine/widgets/TableView.h"
#include "tests/engine/widgets/WidgetFixture.h"

namespace qe::test {
namespace {

// A data source and delegate that counts each call. The defaults, 30 rows of 40 points, make 1200
// points of content for the 200-point view used by most tests. Tests change count and cell
// directly, and a table already made learns of it on its next reload or on an insert or remove.
struct Rows : TableViewDataSource, TableViewDelegate {
    ssize_t count = 30;
    Size cell{200, 40};
    int created = 0, reused = 0, highlights = 0, unhighlights = 0, recycled = 0, scrolled = 0;
    std::vector<ssize_t> touched;

    Size cellSizeForTable(TableView*) override { return cell; }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* c = table->dequeueCell();
        if (c)
            ++reused;
        else {
            c = TableViewCell::create();
            ++created;
        }
        // The tag stays as set here while the table manages the index itself, so a tag that
        // differs from getIdx() reveals a cell showing the wrong row.
        c->setTag(static_cast<int>(idx));  // what the row shows
        return c;
    }
    void tableCellTouched(TableView*, TableViewCell* c) override { touched.push_back(c->getIdx()); }
    void tableCellHighlight(TableView*, TableViewCell*) override { ++highlights; }
    void tableCellUnhighlight(TableView*, TableViewCell*) override { ++unhighlights; }
    void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }
    void scrollViewDidScroll(ScrollView*) override { ++scrolled; }
};

class TableViewTest : public WidgetTest {
  protected:
    // A 200 x 200 table with its bottom-left corner at (100, 60).
    TableView* makeTable(
        ScrollView::Direction dir = ScrollView::Direction::VERTICAL,
        TableView::VerticalFillOrder order = TableView::VerticalFillOrder::TOP_DOWN) {
        // The table is given the address of rows, so the fixture's member must outlive it.
        // Direction, fill order and delegate are set before reloadData(), which lays out the first
        // cells. Tests that need other sizes or counts change rows before calling this.
        auto* t = TableView::create(&rows, {200, 200});
        t->setDirection(dir);
        t->setVerticalFillOrder(order);
        t->setDelegate(&rows);
        t->setPosition(100, 60);
        scene->addChild(t);
        t->reloadData();
        return t;
    }
    // Row numbers in the order cellsInView() gives them; the tests expect that order to be
    // ascending.
    static std::vector<ssize_t> indices(TableView* t) {
        std::vector<ssize_t> out;
        for (auto* c : t->cellsInView()) out.push_back(c->getIdx());
        return out;
    }
    Rows rows;
};

TEST_F(TableViewTest, FirstRowStartsWhereTheFillBegins) {
    struct Case {
        ScrollView::Direction dir;
        TableView::VerticalFillOrder order;
        Size cell;
        // The bottom-left corner of row 0. Filling from the top it is at 60 + 200 - 40 = 220;
        // filling from the bottom, or sideways, it is at the table's own corner.
        Vec2 firstRowOrigin;  // world
    } cases[] = {
        {ScrollView::Direction::VERTICAL,
         TableView::VerticalFillOrder::TOP_DOWN,
         {200, 40},
         {100, 220}},
        {ScrollView::Direction::VERTICAL,
         TableView::VerticalFillOrder::BOTTOM_UP,
         {200, 40},
         {100, 60}},
        {ScrollView::Direction::HORIZONTAL,
         TableView::VerticalFillOrder::TOP_DOWN,
         {40, 200},
         {100, 60}},
    };
    for (const Case& c : cases) {
        // The previous table goes first because it still points at rows. Resetting rows by
        // assignment keeps its address, and clears the counters along with the sizes.
        scene->removeAllChildren();
        rows = Rows();
        rows.cell = c.cell;
        TableView* t = makeTable(c.dir, c.order);
        // 200 / 40 fits five rows exactly, so no sixth one is partly in view.
        EXPECT_EQ(indices(t), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
        TableViewCell* first = t->cellAtIndex(0);
        ASSERT_NE(first, nullptr);
        Vec2 o = first->convertToWorldSpace({0, 0});
        EXPECT_FLOAT_EQ(o.x, c.firstRowOrigin.x);
        EXPECT_FLOAT_EQ(o.y, c.firstRowOrigin.y);
        EXPECT_EQ(first->getTag(), 0);
        EXPECT_EQ(t->getContentSize(),
                  c.dir == ScrollView::Direction::HORIZONTAL ? Size(1200, 200) : Size(200, 1200));
    }
}

TEST_F(TableViewTest, CellsAreReusedWhileScrolling) {
    TableView* t = makeTable();
    Vec2 top = t->getContentOffset();
    std::vector<float> distances;
    // Steps of 13 do not divide 40, so most positions cut a row at both ends. The loop ends at
    // 988, which is why 1000, the full distance of 1200 - 200, is added by hand.
    for (float d = 0; d < 1000; d += 13) distances.push_back(d);
    distances.push_back(1000);  // the bottom
    for (float d : distances) {
        t->setContentOffset({0, top.y + d});
        // Checked at each step, not just at the end, to catch a reused cell that kept the content
        // of an earlier row.
        for (TableViewCell* c : t->cellsInView()) ASSERT_EQ(c->getTag(), c->getIdx());
    }
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{25, 26, 27, 28, 29}));
    // At most six rows touch the view at once, five whole ones or four with a part at each end;
    // the limit leaves one spare cell.
    EXPECT_LE(rows.created, 7);
    EXPECT_GE(rows.reused, 20);
    // Every cell handed out is recycled once, except for the five still in view.
    EXPECT_EQ(rows.recycled, rows.created + rows.reused - 5);
}

TEST_F(TableViewTest, ContentOffsetIsTheContainersPositionWithinBounds) {
    rows.count = 20;
    TableView* t = makeTable();
    // The lowest position is the view's height less the content's: 20 * 40 = 800, so -600. It
    // shows the first rows, because a top-down table has them at the upper end of its container.
    EXPECT_EQ(t->minContainerOffset(), Vec2(0, 200 - 800));
    EXPECT_EQ(t->getContentOffset(), t->minContainerOffset());  // the top
    // Minus ten rows from the bottom end: the rows just before row 10 are in view.
    t->setContentOffset({0, -10 * t->getContentSize().height / 20});
    // At -400 the view covers container heights 400 to 600. Row 5 spans 560..600 and row 9 spans
    // 400..440, which gives these five.
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{5, 6, 7, 8, 9}));
    t->setContentOffset({0, -5000});
    EXPECT_EQ(t->getContentOffset(), t->minContainerOffset());
    t->setContentOffset({0, 300});
    // Offsets beyond either end are cut to the nearest bound, here 0, where the last rows are in
    // view.
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{15, 16, 17, 18, 19}));
}

TEST_F(TableViewTest, TheIndicatorShowsTheShareInViewAndWhereItIs) {
    // 30 rows of 40 in a 200-high view: a sixth of the content, so a sixth of the track.
    TableView* t = makeTable();
    // The track is the view's length less 2 points at each end, 196, so the indicator is about
    // 32.7 long.
    const float track = 200 - 2 * 2;
    Rect top = t->scrollIndicatorRect();
    EXPECT_NEAR(top.size.height, track / 6, 0.01f);
    EXPECT_NEAR(top.getMaxY(), 200 - 2, 0.01f);  // the first rows in view: at the top
    EXPECT_NEAR(top.getMaxX(), 200 - 2, 0.01f);  // along the right edge
    t->setContentOffset(t->maxContainerOffset());
    EXPECT_NEAR(t->scrollIndicatorRect().getMinY(), 2, 0.01f);  // the last rows: at the bottom

    // Sideways: along the bottom, at the left while the first columns are in view.
    rows.cell = {40, 200};
    TableView* side = makeTable(ScrollView::Direction::HORIZONTAL);
    Rect left = side->scrollIndicatorRect();
    EXPECT_NEAR(left.getMinX(), 2, 0.01f);
    EXPECT_NEAR(left.getMinY(), 2, 0.01f);
    EXPECT_NEAR(left.size.width, track / 6, 0.01f);

    // Nothing when everything fits, or when it is switched off.
    rows.cell = {200, 40};
    // Three rows need 120 of the 200 points, so there is nothing to scroll and the indicator has
    // no height.
    rows.count = 3;
    t->reloadData();
    EXPECT_LE(t->scrollIndicatorRect().size.height, 0);
    // Back to a scrollable length first, so that the empty indicator below can only come from the
    // switch.
    rows.count = 30;
    t->reloadData();
    t->setScrollIndicatorVisible(false);
    EXPECT_LE(t->scrollIndicatorRect().size.height, 0);
}

TEST_F(TableViewTest, ReloadKeepsTheRowsInView) {
    rows.count = 10;
    TableView* t = makeTable();
    // Scrolled down by three rows: -200 + 120 = -80.
    t->setContentOffset({0, t->minContainerOffset().y + 3 * 40});
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{3, 4, 5, 6, 7}));
    rows.count = 20;  // a page appended
    t->reloadData();
    // The distance from the top is what is kept, not the raw offset. With 20 rows the lowest
    // offset is -600, so staying 120 below the top means -480; keeping -80 would have shown rows
    // near the end.
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{3, 4, 5, 6, 7}));
    rows.count = 2;  // fewer rows than the view holds: they stay at the top
    t->reloadData();
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{0, 1}));
    // The top edge of row 0 meets the top of the table, 60 + 200 = 260, although the two rows fill
    // only 80 points.
    EXPECT_FLOAT_EQ(t->cellAtIndex(0)->convertToWorldSpace({0, 40}).y, 260);
}

TEST_F(TableViewTest, TapOnACellIsReportedAndADragIsNot) {
    TableView* t = makeTable();
    // y = 160, inside row 2, which spans 140 to 180.
    tap({150, 260 - 2.5f * 40});  // middle of the third row
    EXPECT_EQ(rows.touched, (std::vector<ssize_t>{2}));
    EXPECT_EQ(rows.highlights, 1);
    EXPECT_EQ(rows.unhighlights, 1);

    Vec2 before = t->getContentOffset();
    // Starts on a cell and moves up by 60. The content follows the finger point for point, and the
    // press no longer counts as a tap.
    drag({150, 120}, {150, 180}, 6);
    EXPECT_EQ(rows.touched.size(), 1u);
    EXPECT_FLOAT_EQ(t->getContentOffset().y, before.y + 60);
    // If the drag highlighted a cell at its start, that highlight must have been taken back.
    EXPECT_EQ(rows.highlights, rows.unhighlights);

    tap({50, 150});  // outside the table
    EXPECT_EQ(rows.touched.size(), 1u);
}

TEST_F(TableViewTest, PulledPastTheTopItFollowsAtHalfSpeedAndSpringsBack) {
    TableView* t = makeTable();
    Vec2 top = t->minContainerOffset();
    // Created with new, so the test holds its own reference until release() below; the touch must
    // last through all three events.
    auto* finger = new Touch(0, {150, 200});
    send(EventTouch::EventCode::BEGAN, finger);
    for (int i = 1; i <= 6; ++i) {
        finger->moveTo({150, 200 - 10.f * i});  // pulling the first row down
        send(EventTouch::EventCode::MOVED, finger);
    }
    EXPECT_TRUE(t->isDragging());
    // This is below minContainerOffset(), so the bounds that setContentOffset() keeps do not apply
    // to a finger pulling past the end.
    EXPECT_NEAR(t->getContentOffset().y, top.y - 30, 0.01f);  // 60 points pulled, 30 shown
    send(EventTouch::EventCode::ENDED, finger);
    finger->release();
    EXPECT_FALSE(t->isDragging());
    // One second is enough for the spring to finish, and it must land exactly on the bound.
    frames(60);
    EXPECT_FALSE(t->isScrolling());
    EXPECT_FLOAT_EQ(t->getContentOffset().y, top.y);
}

TEST_F(TableViewTest, AFlickCarriesOnAndStopsInBounds) {
    TableView* t = makeTable();
    // 120 points in three steps, quick enough to leave speed behind at release. From the top there
    // are 1000 points to travel, so plenty remain for the content to coast on.
    drag({150, 100}, {150, 220}, 3);
    float atRelease = t->getContentOffset().y;
    frames(30);
    EXPECT_GT(t->getContentOffset().y, atRelease);
    // Five more seconds let the motion die out.
    frames(300);
    EXPECT_FALSE(t->isScrolling());
    Vec2 o = t->getContentOffset();
    EXPECT_GE(o.y, t->minContainerOffset().y);
    EXPECT_LE(o.y, t->maxContainerOffset().y);
}

TEST_F(TableViewTest, InsertedAndRemovedRowsMoveTheOthers) {
    TableView* t = makeTable();
    // The count changes before the call so that the data source already agrees with the table
    // about the new number of rows.
    rows.count = 31;
    t->insertCellAtIndex(0);
    EXPECT_EQ(t->numberOfCells(), 31);
    EXPECT_EQ(indices(t).front(), 0);
    // Its tag is still 0, so the cell was shifted and given a new index without asking the data
    // source for it again; a freshly made row 1 would carry tag 1.
    EXPECT_EQ(t->cellAtIndex(1)->getTag(), 0);  // the old first row moved down
    rows.count = 30;
    t->removeCellAtIndex(0);
    EXPECT_EQ(t->numberOfCells(), 30);
    EXPECT_EQ(indices(t), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    // The shifted row is back at index 0, with its tag and index in agreement again.
    EXPECT_EQ(t->cellAtIndex(0)->getTag(), 0);
}

TEST_F(TableViewTest, WheelScrollsTheTableUnderThePointer) {
    TableView* t = makeTable();
    Vec2 before = t->getContentOffset();
    // A static call that finds the view under the point by itself and returns whether one took the
    // wheel. The table starts at its lowest offset, so adding 24 stays within bounds.
    EXPECT_TRUE(ScrollView::scrollWheelAt({150, 150}, {0, 24}));
    EXPECT_FLOAT_EQ(t->getContentOffset().y, before.y + 24);
    EXPECT_FALSE(ScrollView::scrollWheelAt({20, 20}, {0, 24}));
    t->setVisible(false);
    // The same point as the first call, but a hidden table must not take the wheel.
    EXPECT_FALSE(ScrollView::scrollWheelAt({150, 150}, {0, 24}));
}

TEST_F(TableViewTest, ScrollViewChildrenGoIntoTheClippedContainer) {
    auto* v = ScrollView::create({100, 50});
    v->setDirection(ScrollView::Direction::VERTICAL);
    v->setContentSize({100, 400});
    auto* child = Node::create();
    v->addChild(child, 3, 7);
    scene->addChild(v);
    // addChild() on the view passes the node, with its order and tag, on to the container.
    // Children therefore move with the content, and must be looked up there.
    EXPECT_EQ(child->getParent(), v->getContainer());
    EXPECT_EQ(v->getContainer()->getChildByTag(7), child);
    EXPECT_EQ(v->getContentSize(), Size(100, 400));
    // The view answers getContentSize() with the scrollable content's size. The size of its own
    // box is reached only through the qualified Node call.
    EXPECT_EQ(v->Node::getContentSize(), Size(100, 50));  // the view's box
    // Removal is passed on to the container in the same way as adding.
    v->removeChild(child);
    EXPECT_EQ(v->getContainer()->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace qe::test
