// The three zoom styles, the pan that keeps the screen covered and the pinch limits.
#include <gtest/gtest.h>

#include <cmath>

#include "MatchFixture.h"
#include "engine/director/Director.h"
#include "game/core/KXSharedData.h"

namespace match_testing {
namespace {

// The tag the tests look for among the board layer's children to find the ZoomTwo preview.
constexpr int kPreviewTag = 998;

// Hands gesture records straight to the game's handlers, without going through touches, so each
// test controls the exact id, place and amount of a gesture. Expected scales are mostly given
// relative to screenScale, the table's scale at rest.
class ZoomTest : public MatchTest {
  protected:
    float screenScale() const { return KXSharedData::getSharedInstance()->screenScale; }
    // The visible area need not begin at 0,0, so its origin is added to half its size.
    qe::Vec2 centre() const {
        auto& d = qe::Director::getInstance();
        return {d.getVisibleOrigin().x + d.getVisibleSize().width / 2,
                d.getVisibleOrigin().y + d.getVisibleSize().height / 2};
    }
    qe::Node* table() const { return game()->boardLayer; }
    // The record lives on the stack and is gone once the handler returns, so one call is one
    // complete gesture step.
    void pan(int id, qe::Vec2 at, qe::Vec2 by) {
        TGesturePan record;
        record.setID(id);
        record.setLocation(at);
        record.setTranslation(by);
        game()->onGesturePan(&record);
    }
    void pinch(int id, qe::Vec2 at, float scale) {
        TGesturePinch record;
        record.setID(id);
        record.setLocation(at);
        record.setScale(scale);
        game()->onGesturePinch(&record);
    }
};

TEST_F(ZoomTest, EachStyleZoomsInOnAChosenCardAndOutOnTheNextTouch) {
    struct Case {
        const char* type;
        float zoomedScale;  // times screenScale
        float shift;        // times the table picture's width
        bool preview;
    };
    // With ZOOM_PINCH, choosing a card sets isZoomed but leaves the table's scale and position
    // alone, hence the factor 1 and the shift 0.
    for (const Case& c : {Case{"ZoomOne", 1.2f, 0.08f, false}, Case{"ZoomTwo", 1.2f, 0.08f, true},
                          Case{"ZOOM_PINCH", 1, 0, false}}) {
        // The second argument is a piece of JSON that begins with a comma, so that it can be
        // joined on behind other fields.
        startMatch(21, std::string(R"(,"zoomType":")") + c.type + "\"");
        // Position and width are read before the tap because the zoom is measured against them:
        // with a picture 1000 wide, a shift of 0.08 raises the table by 80.
        const qe::Vec2 rest = table()->getPosition();
        const float width = game()->tableBackground->getContentSize().width;
        tapHand(0);
        advance(1);
        EXPECT_TRUE(game()->isZoomed) << c.type;
        EXPECT_NEAR(table()->getScale(), c.zoomedScale * screenScale(), 1e-4) << c.type;
        EXPECT_NEAR(table()->getPositionY() - rest.y, c.shift * width, 1e-3) << c.type;
        qe::Node* preview = table()->getChildByTag(kPreviewTag);
        EXPECT_EQ(preview != nullptr, c.preview) << c.type;
        if (preview) {
            EXPECT_NEAR(preview->getScale(), 0.6f * screenScale(), 1e-4);
        }

        send(R"({"cmd":"tap","x":2,"y":2})");  // a touch beside everything
        advance(2.5);
        EXPECT_FALSE(game()->isZoomed) << c.type;
        EXPECT_NEAR(table()->getScale(), screenScale(), 1e-4) << c.type;
        EXPECT_NEAR(table()->getPositionY(), rest.y, 1e-3) << c.type;
        EXPECT_EQ(table()->getChildByTag(kPreviewTag), nullptr) << c.type;
    }
}

TEST_F(ZoomTest, ChoosingAnotherCardWithZoomTwoReplacesThePreview) {
    startMatch(22, R"(,"zoomType":"ZoomTwo")");
    tapHand(0);
    advance(1);
    // No time passes between zooming out and choosing the next card, so the second preview is
    // asked for before another frame has run.
    game()->zoomOut();
    tapHand(1);
    advance(0.1);
    int previews = 0;
    // Goes through all children, since getChildByTag returns only the first match and would hide a
    // second preview. Each comparison adds 0 or 1.
    for (qe::Node* child : table()->getChildren()) previews += child->getTag() == kPreviewTag;
    EXPECT_EQ(previews, 1);
}

TEST_F(ZoomTest, APanMovesTheTableOnlyWhileItStillCoversTheScreen) {
    startMatch(23);
    // At rest there may be nothing to pan; at 1.4 the table reaches past the screen and leaves
    // room on both sides.
    table()->setScale(1.4f);
    table()->setPosition(centre());
    const qe::Rect box = table()->getBoundingBox();
    auto& d = qe::Director::getInstance();
    // How far the table reaches past the screen's right edge. With the table ending at 1100 and
    // the screen at 1000 this is 100: a pan of -50 still covers the screen, while one of -101
    // would show a gap.
    const float slackRight = box.getMaxX() - (d.getVisibleOrigin().x + d.getVisibleSize().width);
    const float roomRight = -box.origin.x;  // the left edge may go as far as x = 0
    struct Case {
        qe::Vec2 by;
        bool moves;
    };
    // Half the room is accepted and one unit beyond it is refused, on each side; ten table heights
    // are far too much either way. A refused pan leaves the table where it was and does not slide
    // it up to the limit.
    const Case cases[] = {{{-0.5f * slackRight, 0}, true},    {{0.5f * roomRight, 0}, true},
                          {{-slackRight - 1, 0}, false},      {{roomRight + 1, 0}, false},
                          {{0, 10 * box.size.height}, false}, {{0, -10 * box.size.height}, false}};
    int id = 100;
    for (const Case& c : cases) {
        // The limits were measured with the table in the centre, so every case has to start there
        // again.
        table()->setPosition(centre());
        pan(++id, centre(), c.by);
        const qe::Vec2 expected = c.moves ? centre() + c.by : centre();
        EXPECT_NEAR(table()->getPositionX(), expected.x, 1e-3) << c.by.x << "," << c.by.y;
        EXPECT_NEAR(table()->getPositionY(), expected.y, 1e-3) << c.by.x << "," << c.by.y;
    }
    // Off while a lost turn's reset runs, and a pan that starts outside the table does nothing.
    game()->panEnabled = false;
    // The same movement as the first accepted case, so only the switch can be what stops it.
    pan(++id, centre(), {-0.5f * slackRight, 0});
    EXPECT_NEAR(table()->getPositionX(), centre().x, 1e-3);
    game()->panEnabled = true;
    // Again an acceptable movement; only its starting point, 50 units beyond the table's corner,
    // is different.
    pan(++id, {box.getMaxX() + 50, box.getMaxY() + 50}, {-0.5f * slackRight, 0});
    EXPECT_NEAR(table()->getPositionX(), centre().x, 1e-3);
}

TEST_F(ZoomTest, PinchSnapsBelowOneAndStopsAtOneAndAHalf) {
    startMatch(24);
    struct Case {
        float startScale, pinchScale, expected;
    };
    const float ss = screenScale();
    // From 1.2: 1.2 x 1.2 = 1.44 is taken, 1.2 x 1.3 = 1.56 leaves the scale, 1.2 x 0.8 = 0.96
    // snaps to screenScale, 1.2 x 0.9 = 1.08 zooms out to it.
    const Case cases[] = {
        {1.2f, 1.2f, 1.44f}, {1.2f, 1.3f, 1.2f}, {1.2f, 0.8f, ss}, {1.2f, 0.9f, 1.08f}};
    int id = 200;
    for (const Case& c : cases) {
        // The start scale is set directly and not multiplied by screenScale, so the products in
        // the table can be read as they stand.
        table()->setScale(c.startScale);
        table()->setPosition(centre());
        pinch(++id, centre(), c.pinchScale);
        advance(0.2);
        EXPECT_NEAR(table()->getScale(), c.expected, 1e-4) << c.startScale << " x " << c.pinchScale;
    }
}

// A pinch below 1 arrives between the player's move and the computer's answer. The zooming out it
// starts must not cancel the waiting move, or the turn would never come back to the player.
TEST_F(ZoomTest, PinchingOutLeavesTheComputersPendingMoveInPlace) {
    startMatch(25);
    // Known cards replace the dealt ones, so that slot 0 is certain to be "d 3" and a free cell
    // showing it can be looked up.
    std::vector<std::string> names = {"d 3", "h 4", "s 5", "c 6", "d 7", "h 8", "s 9"};
    setHand(game()->playerHand, names);
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("d 3", x, y));
    tapHand(0);
    tapCell(x, y);
    ASSERT_EQ(std::string(match()["currentTurn"].GetString()), "C");
    // Read once the turn has passed to the computer, so its draw is the only change expected: 40
    // cards become 39.
    const unsigned deck = match()["deckSize"].GetUint();
    table()->setScale(1.3f);
    pinch(300, centre(), 0.9f);
    advance(4);
    EXPECT_EQ(match()["deckSize"].GetUint(), deck - 1);  // the computer drew after its move
    EXPECT_EQ(std::string(match()["currentTurn"].GetString()), "P1");
}

}  // namespace
}  // namespace match_testing
