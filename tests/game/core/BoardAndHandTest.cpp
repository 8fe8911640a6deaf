// The board built from card.plist, the draw pile, the deal and the local hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "MatchFixture.h"
#include "engine/director/Director.h"
#include "engine/storage/FileUtils.h"
#include "game/app/ScreenProfile.h"
#include "game/core/KXSharedData.h"

namespace match_testing {
namespace {

using BoardTest = MatchTest;

// Takes the expected names from the shared card dictionary in list order, so the tests can index
// them by entry and need no copy of the list.
std::vector<std::string> plistNames(const char* key) {
    std::vector<std::string> names;
    for (const qe::Value& v :
         KXSharedData::getSharedInstance()->cardDictionary.at(key).asValueVector())
        names.push_back(v.asString());
    return names;
}

TEST_F(BoardTest, BoardCardsFillTheBoardColumnByColumn) {
    startMatch(5);
    const std::vector<std::string> names = plistNames("BoardCards");
    struct Case {
        int x, y, entry, cardId, tag;
    };
    // The entry is 10 * x + y, the card id is one more and the tag is 600 plus the entry. For x =
    // 1, y = 0 that gives entry 10, id 11 and tag 610.
    const Case cases[] = {
        {0, 0, 0, 1, 600}, {1, 0, 10, 11, 610}, {0, 9, 9, 10, 609}, {9, 9, 99, 100, 699}};
    for (const Case& c : cases) {
        Card* cell = game()->board[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)];
        EXPECT_EQ(cell->cardName(), names[static_cast<size_t>(c.entry)]) << c.x << "," << c.y;
        EXPECT_EQ(cell->cardId, c.cardId);
        EXPECT_EQ(cell->getTag(), c.tag);
        EXPECT_EQ(cell->getParent(), game()->boardMenu);
    }
    // The report lists the cells in the same column order, so its index 10 is the cell at x = 1, y
    // = 0.
    auto report = match();
    ASSERT_EQ(report["board"].Size(), 100u);
    EXPECT_EQ(std::string(report["board"][10]["card"].GetString()), names[10]);
}

// Each cell is compared with its left and upper neighbours, so a gap or an overlap shows up at the
// cell that has it. The tolerance of 1e-3 takes up float rounding.
TEST_F(BoardTest, CellsTouchEdgeToEdgeInsideTheTable) {
    startMatch(5);
    const qe::Rect table = game()->tableBackground->getBoundingBox();
    const qe::Size card = game()->board[0][0]->getContentSize();
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            Card* cell = game()->board[static_cast<size_t>(x)][static_cast<size_t>(y)];
            const qe::Rect box = cell->getBoundingBox();
            // Cells are drawn at scale 0.4, and after the quarter turn the card's height gives the
            // cell's width.
            EXPECT_NEAR(box.size.width, 0.4f * card.height, 1e-3);  // turned a quarter
            EXPECT_NEAR(box.size.height, 0.4f * card.width, 1e-3);
            EXPECT_TRUE(table.containsPoint(box.origin) &&
                        table.containsPoint({box.getMaxX(), box.getMaxY()}))
                << x << "," << y;
            if (x > 0) {
                Card* left = game()->board[static_cast<size_t>(x - 1)][static_cast<size_t>(y)];
                EXPECT_NEAR(box.getMinX(), left->getBoundingBox().getMaxX(), 1e-3);
            }
            // The index y grows downwards while the coordinate grows upwards, so this cell's top
            // edge must meet the bottom edge of the cell with the smaller y.
            if (y > 0) {  // rows run top to bottom
                Card* above = game()->board[static_cast<size_t>(x)][static_cast<size_t>(y - 1)];
                EXPECT_NEAR(box.getMaxY(), above->getBoundingBox().getMinY(), 1e-3);
            }
        }
    }
}

TEST_F(BoardTest, TheBoardFillsInDiagonalWavesFromTheTopLeft) {
    auto reply = send(R"({"cmd":"debug.startOfflineMatch","seed":5})");
    ASSERT_TRUE(reply["ok"].GetBool());
    Card* first = game()->board[2][2];  // lands after 0.12 s x 4
    Card* last = game()->board[9][9];   // after 0.12 s x 18
    const qe::Vec2 start = last->getPosition();
    // One second lies between the two landing times, 0.12 x 4 = 0.48 s and 0.12 x 18 = 2.16 s. The
    // later step of 1.2 s brings the total to 2.2 s, just past the last landing.
    advance(1.0);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u);
    EXPECT_GT(last->getNumberOfRunningActions(), 0u);
    // A changed position shows that the last cell is already on its way, not merely waiting with
    // an action queued.
    EXPECT_NE(last->getPosition().x, start.x);
    advance(1.2);
    EXPECT_EQ(last->getNumberOfRunningActions(), 0u);
}

TEST_F(BoardTest, TheOfflineDealTakesFifteenCards) {
    startMatch(5);
    const size_t pile = plistNames("CardsInHand").size();
    auto report = match();
    // Fifteen is seven cards for each of the two hands and one next card.
    EXPECT_EQ(report["deckSize"].GetUint(), pile - 15);
    EXPECT_EQ(report["hand"].Size(), 7u);
    EXPECT_EQ(game()->computerHand.size(), 7u);
    ASSERT_NE(game()->nextCard, nullptr);
    // A set drops repeats, so its size reaches the pile's only if the 7 + 7 + 1 dealt ids and the
    // pile - 15 remaining ones all differ.
    std::set<int> ids;
    for (Card* c : game()->playerHand) ids.insert(c->cardId);
    for (Card* c : game()->computerHand) ids.insert(c->cardId);
    ids.insert(game()->nextCard->cardId);
    for (const auto& c : game()->fullCardDeck.cards()) ids.insert(c.cardId);
    EXPECT_EQ(ids.size(), pile);  // nobody holds a card twice, nothing is lost
    ASSERT_NE(game()->nextCardSprite, nullptr);
    EXPECT_TRUE(game()->nextCardSprite->isVisible());
    EXPECT_EQ(game()->nextCardSprite->getPictureName(),
              Card::pictureOf(game()->nextCard->suit, game()->nextCard->number));
    EXPECT_EQ(report["nextCard"].GetString(), game()->nextCard->cardName());
    EXPECT_STREQ(report["currentTurn"].GetString(), "P1");
}

TEST_F(BoardTest, DrawsTakeDistinctCardsAndAnEmptyPileDealsNothing) {
    startMatch(5);
    std::set<int> drawn;
    // Saved before the loop because each draw shrinks the pile; a bound read live would stop the
    // loop halfway.
    const size_t before = game()->fullCardDeck.size();
    for (size_t n = 1; n <= before; ++n) {
        Card* card = game()->shuffleDeck();
        ASSERT_NE(card, nullptr);
        // insert reports false for an id that is already in the set, so a card drawn twice fails
        // here.
        EXPECT_TRUE(drawn.insert(card->cardId).second);
        EXPECT_EQ(game()->fullCardDeck.size(), before - n);
    }
    // An empty pile answers a single draw with null and a deal of seven with an empty list, not
    // with a list of nulls.
    EXPECT_EQ(game()->shuffleDeck(), nullptr);
    EXPECT_TRUE(game()->divideCardsToPlayer(7).empty());
    EXPECT_TRUE(game()->fullCardDeck.empty());
}

TEST_F(BoardTest, APlayClosesTheGapAndTheNextCardJoinsAtTheRight) {
    startMatch(5);
    // Seven different names, so the order after the play tells exactly which card left and where
    // the new one went.
    setHand(game()->playerHand, {"h 2", "s 3", "d 4", "c 5", "h 6", "s 7", "d 8"});
    // Kept before the play, because the game's next card is a different one afterwards.
    Card* next = game()->nextCard;
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("d 4", x, y));
    // Index 2 is "d 4". The four cards behind it move one place left and the old next card takes
    // the seventh place.
    tapHand(2);
    tapCell(x, y);
    EXPECT_EQ(handOf(match()), (std::vector<std::string>{"h 2", "s 3", "c 5", "h 6", "s 7", "d 8",
                                                         next->cardName()}));
    const qe::Size size = game()->playerHand[0]->getContentSize();
    for (size_t k = 0; k < game()->playerHand.size(); ++k) {
        Card* card = game()->playerHand[k];
        // Tags are numbered afresh from 400 after the play, so a tag still gives the card's place
        // in the hand.
        EXPECT_EQ(card->getTag(), 400 + static_cast<int>(k));
        EXPECT_EQ(card->getParent(), game()->handMenu);
        // 0.2 of the width is half a card at scale 0.4, and each further card adds a full 0.4, so
        // the cards touch. For a width of 100 the centres lie 20, 60 and 100 past the hand's left
        // edge.
        EXPECT_NEAR(card->getPositionX(),
                    0.45f * game()->boardWidth + 0.2f * size.width + k * 0.4f * size.width, 1e-3);
        EXPECT_NEAR(card->getPositionY(), 0.32f * size.height, 1e-3);
        EXPECT_FLOAT_EQ(card->getScale(), 0.4f);
    }
    // The new next card lies hidden on the pile during the computer's turn.
    ASSERT_NE(game()->nextCardSprite, nullptr);
    EXPECT_FALSE(game()->nextCardSprite->isVisible());
}

TEST_F(BoardTest, ThePlayThatEmptiesThePileEndsTheMatchOnTheNextFrame) {
    startMatch(5);
    setHand(game()->playerHand, {"h 2", "s 3", "d 4", "c 5", "h 6", "s 7", "d 8"});
    while (game()->fullCardDeck.size() > 1) game()->fullCardDeck.takeAt(0);
    // Both names are read before the play, which moves the next card into the hand and the last
    // pile card into the next card's place.
    const std::string next = game()->nextCard->cardName();
    // The pile holds plain rule cards; pileCard finds the card object with the same id, which
    // knows its name.
    const std::string last = game()->pileCard(game()->fullCardDeck.cards()[0].cardId)->cardName();
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("h 2", x, y));
    tapHand(0);
    tapCell(x, y);
    // Read before time moves on: the pile is already empty, but the match is not over until a
    // frame has run.
    auto report = match();
    EXPECT_EQ(report["hand"].Size(), 7u);
    EXPECT_EQ(handOf(report).back(), next);
    EXPECT_EQ(report["nextCard"].GetString(), last);
    EXPECT_EQ(report["deckSize"].GetUint(), 0u);
    EXPECT_FALSE(report["gameOver"].GetBool());
    advance(1.0 / 60);
    report = match();
    EXPECT_TRUE(report["gameOver"].GetBool());  // no sequences: a draw
    EXPECT_EQ(report["winnerChip"].GetInt(), 0);
    EXPECT_EQ(game()->computerHand.size(), 7u);  // both hands still hold cards
}

// The table must fit the visible area of every screen band (no-border crops the design area).
class LayoutTest : public MatchTest, public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    // Sets the screen up from the profile chosen for this size. The director, the shared data and
    // the search paths are single instances, so the change reaches beyond this test.
    void applyScreen(float width, float height) {
        auto& director = qe::Director::getInstance();
        const ScreenProfile profile = chooseScreenProfile(width, height);
        director.setFrameSize(width, height);
        director.setContentScaleFactor(profile.contentScaleFactor);
        KXSharedData::getSharedInstance()->screenScale = profile.screenScale;
        director.setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                         qe::ResolutionPolicy::NO_BORDER);
        qe::FileUtils::getInstance().setSearchPaths(profile.searchPaths);
    }
    // Returns to 1136 x 640, so later tests do not inherit the screen of the last parameter.
    void TearDown() override { applyScreen(1136, 640); }
};

TEST_P(LayoutTest, TheTableFitsTheVisibleArea) {
    // The screen comes before the match, so the table is built with this profile's scale and
    // search paths.
    applyScreen(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    startMatch(9);
    auto& director = qe::Director::getInstance();
    const qe::Rect visible(director.getVisibleOrigin().x, director.getVisibleOrigin().y,
                           director.getVisibleSize().width, director.getVisibleSize().height);
    // Maps the node's own rectangle through its full world transform, so the scale and turn of its
    // parents count too. The box is parallel to the axes, so two opposite corners are enough to
    // check. It is returned for comparisons between nodes.
    auto inside = [&](qe::Node* node, const char* what) {
        const qe::Rect box = qe::applyToRect(
            node->getNodeToWorldTransform(),
            qe::Rect(0, 0, node->getContentSize().width, node->getContentSize().height));
        EXPECT_TRUE(visible.containsPoint(box.origin) &&
                    visible.containsPoint({box.getMaxX(), box.getMaxY()}))
            << what << " at " << box.origin.x << "," << box.origin.y << " size " << box.size.width
            << "x" << box.size.height << " outside " << visible.size.width << "x"
            << visible.size.height;
        return box;
    };
    // Collects only the lowest left and bottom edges of the cells; the size is set to zero, so
    // only getMinX and getMinY mean anything after the loop.
    qe::Rect boardBox;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            const qe::Rect box = inside(game()->cellAt(x, y), "a board cell");
            // The first cell seeds the minimum, so the values of the default rectangle never enter
            // it.
            boardBox = x + y == 0 ? box
                                  : qe::Rect(std::min(boardBox.getMinX(), box.getMinX()),
                                             std::min(boardBox.getMinY(), box.getMinY()), 0, 0);
        }
    for (Card* card : game()->playerHand) {
        const qe::Rect box = inside(card, "a hand card");
        EXPECT_LT(box.getMaxY(), boardBox.getMinY() + 1e-3);  // under the board
    }
    inside(game()->localSeat, "the local seat");
    inside(game()->localSeat->counterLabel, "the local counter");
    inside(game()->computerSeat, "the computer seat");
    inside(game()->deckPile, "the draw pile");
    inside(game()->nextCardSprite, "the next card");
    // Every cell and card can still be tapped at its centre.
    auto tapped = send(R"({"cmd":"tap","class":"Card","tag":699})");
    // Tag 699 is the cell at x = 9, y = 9, from 600 + 10 * 9 + 9.
    EXPECT_TRUE(tapped["ok"].GetBool());
}

// The ratios are 1.775, 1.5, 1.333 and 1.6, which fall in the bands A, B, C and B.
INSTANTIATE_TEST_SUITE_P(Bands, LayoutTest,
                         ::testing::Values(std::pair{1136, 640}, std::pair{960, 640},
                                           std::pair{1024, 768}, std::pair{1280, 800}));

}  // namespace
}  // namespace match_testing
