// The two taps of a move: which cells take which card, and what a refused tap leaves alone.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "engine/automation/Automation.h"
#include "game/core/KXSharedData.h"

namespace match_testing {
namespace {

using PlayTest = MatchTest;

// The whole match report as text, so one comparison covers every field in it. Choosing a card does
// not show up here: the tests below expect the same text after tapHand.
std::string reportText() {
    rapidjson::Document report = send(R"({"cmd":"match"})");
    rapidjson::StringBuffer buffer;
    qe::JsonWriter writer(buffer);
    report.Accept(writer);
    return buffer.GetString();
}

// The two cells that show `name`.
std::vector<rules::Coord> cellsShowing(KXGameplay* game, const std::string& name) {
    std::vector<rules::Coord> out;
    for (int index = 0; index < rules::kCellCount; ++index)
        if (game->boardState.atIndex(index).card == rules::parseCardName(name))
            out.push_back(rules::coordOfIndex(index));
    return out;
}

TEST_F(PlayTest, APlainCardNeedsAFreeCellWithItsPicture) {
    startMatch(21);
    setHand(game()->playerHand, {"s 4", "h 9"});
    const auto cells = cellsShowing(game(), "s 4");
    ASSERT_EQ(cells.size(), 2u);
    // Chip 2 belongs to the other side; the local player's is 1. Covering one of the two cells
    // leaves exactly one legal target for the card.
    game()->putChip(cells[0].x, cells[0].y, 2);
    int other = 0, otherY = 0;
    ASSERT_TRUE(freeCellShowing("h 9", other, otherY));

    const std::string before = reportText();
    tapCell(cells[1].x, cells[1].y);  // no card chosen yet
    EXPECT_EQ(reportText(), before);
    // Chosen once for all three taps below. The two refused ones must keep the choice alive, or
    // the last tap would place nothing.
    tapHand(0);
    tapCell(cells[0].x, cells[0].y);  // the same picture, but taken
    tapCell(other, otherY);           // a free cell of another picture
    EXPECT_EQ(reportText(), before);
    tapCell(cells[1].x, cells[1].y);
    auto report = match();
    const auto& cell = report["board"][rules::cellIndex(cells[1].x, cells[1].y)];
    EXPECT_TRUE(cell["hasChip"].GetBool());
    EXPECT_EQ(cell["chipOwner"].GetInt(), 1);
    // The played card left position 0, so the next one moved up.
    EXPECT_EQ(handOf(report).front(), "h 9");
    // No time is advanced after the move, so the report shows the turn just handed over, before
    // the computer has replied.
    EXPECT_STREQ(report["currentTurn"].GetString(), "C");
    EXPECT_FALSE(report["turnFlags"][0].GetBool());
}

TEST_F(PlayTest, ADeadCardStaysInTheHand) {
    startMatch(21);
    setHand(game()->playerHand, {"d 6"});
    // With chips on both cells that show it, the card has nowhere left to go.
    for (const rules::Coord& c : cellsShowing(game(), "d 6")) game()->putChip(c.x, c.y, 1);
    const std::string before = reportText();
    tapHand(0);
    for (const rules::Coord& c : cellsShowing(game(), "d 6")) tapCell(c.x, c.y);
    EXPECT_EQ(reportText(), before);
    EXPECT_EQ(handOf(match()), std::vector<std::string>{"d 6"});
}

TEST_F(PlayTest, AOneEyedJackRemovesOnlyAnotherColoursLooseChip) {
    startMatch(22);
    setHand(game()->playerHand, {"s 11"});
    game()->putChip(3, 3, 1);  // own chip
    game()->putChip(4, 4, 2);  // in a sequence
    // The sequence mark is kept twice, in the rules' board and on the card node, so the set-up has
    // to change both to keep them in agreement.
    game()->boardState.at(4, 4).inSequence = true;
    game()->cellAt(4, 4)->inSequence(true);
    game()->putChip(5, 6, 2);
    struct Case {
        const char* what;
        int x, y;
    };
    const std::string before = reportText();
    tapHand(0);
    // Each case breaks a different condition for a removal. A single tapHand serves all four and
    // the valid tap after them, so a refusal must not drop the chosen card.
    for (const Case& c : {Case{"own chip", 3, 3}, Case{"chip in a sequence", 4, 4},
                          Case{"corner", 0, 0}, Case{"free cell", 6, 6}}) {
        tapCell(c.x, c.y);
        EXPECT_EQ(reportText(), before) << c.what;
    }
    tapCell(5, 6);
    auto report = match();
    const auto& cell = report["board"][rules::cellIndex(5, 6)];
    EXPECT_FALSE(cell["hasChip"].GetBool());
    EXPECT_EQ(cell["chipOwner"].GetInt(), 0);
    // The node is checked besides the report, because the chip's picture is a child of the cell
    // and must go along with the board's entry.
    EXPECT_EQ(game()->cellAt(5, 6)->getChildByTag(Card::kChipTag), nullptr);
    // The jack was the only card in the hand, so the front is now the card that refilled it.
    EXPECT_NE(handOf(report).front(), "s 11");
    EXPECT_STREQ(report["currentTurn"].GetString(), "C");
    EXPECT_EQ(report["sequenceCount"][1].GetInt(), 0);  // no check after a removal
}

TEST_F(PlayTest, ATwoEyedJackTakesAnyFreeCellButNoCorner) {
    startMatch(23);
    setHand(game()->playerHand, {"c 11"});
    game()->putChip(2, 7, 2);
    const std::string before = reportText();
    tapHand(0);
    // First a cell that already has a chip, then the corner at column 9, row 0. The free cell (2,
    // 8) tapped later shows that the jack was still chosen.
    tapCell(2, 7);
    tapCell(9, 0);
    EXPECT_EQ(reportText(), before);
    tapCell(2, 8);
    auto report = match();
    EXPECT_EQ(report["board"][rules::cellIndex(2, 8)]["chipOwner"].GetInt(), 1);
    Card* cell = game()->cellAt(2, 8);
    ASSERT_NE(cell->getChildByTag(Card::kChipTag), nullptr);
    EXPECT_EQ(cell->getChildByTag(Card::kChipTag)->getPictureName(), "playEnviornment/chip1.png");
    EXPECT_STREQ(report["currentTurn"].GetString(), "C");
}

TEST_F(PlayTest, DuringTheComputersTurnTapsChangeNothing) {
    startMatch(24);
    setHand(game()->playerHand, {"h 3", "c 11", "d 9"});
    int x = 0, y = 0;
    ASSERT_TRUE(freeCellShowing("h 3", x, y));
    tapHand(0);
    tapCell(x, y);
    ASSERT_STREQ(match()["currentTurn"].GetString(), "C");
    const std::string before = reportText();
    // Playing "h 3" moved the rest up: the jack is now at position 0 and "d 9" at position 1.
    tapHand(0);  // the two-eyed jack
    tapCell(5, 5);
    // Both cards get a target that would be legal on the player's own turn, so only the turn can
    // be the reason for the refusal.
    ASSERT_TRUE(freeCellShowing("d 9", x, y));
    tapHand(1);
    tapCell(x, y);
    EXPECT_EQ(reportText(), before);
    // The report does not reveal a chosen card, so these two are read from the game directly.
    EXPECT_EQ(game()->selectedCard, nullptr);
    EXPECT_FALSE(game()->boardArmed);
}

TEST_F(PlayTest, ChoosingACardMakesItPulseAndAnotherChoiceTakesOver) {
    startMatch(25);
    setHand(game()->playerHand, {"h 3", "d 9"});
    // Drops the effects recorded so far, so the list checked below holds only the sound of the
    // first tap.
    effects();
    tapHand(0);
    Card* first = game()->playerHand[0];
    EXPECT_EQ(game()->selectedCard, first);
    EXPECT_EQ(first->getLocalZOrder(), 25);
    EXPECT_GT(first->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(effects(), std::vector<std::string>{"sounds/playcard2.mp3"});
    tapHand(1);
    EXPECT_EQ(game()->selectedCard, game()->playerHand[1]);
    // No time passes between the taps: the first card must be back at its resting order and scale,
    // its pulse stopped, as soon as the second is chosen.
    EXPECT_EQ(first->getLocalZOrder(), 10);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(first->getScale(), 0.4f);
}

TEST_F(PlayTest, ZoomOneEnlargesTheTableWhileACardIsChosen) {
    // The zoom type travels with the start command because MatchTest::SetUp has just set another
    // one; the next test's SetUp puts that back.
    startMatch(27, R"(,"zoomType":"ZoomOne")");
    const float screenScale = KXSharedData::getSharedInstance()->screenScale;
    const float y = game()->boardLayer->getPositionY();
    tapHand(0);
    // Long enough for the zoom to finish, since the scale is compared with its final value: 1.2
    // times the screen scale, not a plain 1.2.
    advance(0.6);
    EXPECT_FLOAT_EQ(game()->boardLayer->getScale(), 1.2f * screenScale);
    EXPECT_GT(game()->boardLayer->getPositionY(), y);
    send(R"({"cmd":"tap","x":2,"y":2})");  // any tap ends the zoom
    advance(0.6);
    EXPECT_FLOAT_EQ(game()->boardLayer->getScale(), screenScale);
    EXPECT_NEAR(game()->boardLayer->getPositionY(), y, 1e-3);
}

TEST_F(PlayTest, ZoomTwoShowsOnePreviewOfTheChosenCard) {
    startMatch(28, R"(,"zoomType":"ZoomTwo")");
    // Counts the children with the preview's tag. A lookup by tag returns a single node and would
    // not reveal a second preview left behind.
    auto previews = [&] {
        int n = 0;
        for (qe::Node* child : game()->boardLayer->getChildren()) n += child->getTag() == 998;
        return n;
    };
    tapHand(0);
    // Short enough that the first zoom is still under way when the second card is tapped, which is
    // when a stale preview could remain.
    advance(0.1);
    tapHand(1);  // the tap ends the first zoom, the choice starts another
    advance(1);
    EXPECT_EQ(previews(), 1);
    qe::Node* preview = game()->boardLayer->getChildByTag(998);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getPictureName(), game()->playerHand[1]->getPictureName());
}

TEST_F(PlayTest, RemoteChipsArePlacedCheckedAndRemoved) {
    startMatch(26);
    // Changed only after the deal, because startMatch starts an offline match.
    KXSharedData::getSharedInstance()->gameMode = "online";  // remote chips come in online matches
    const std::pair<int, int> line[] = {{1, 9}, {2, 9}, {3, 9}, {4, 9}};
    // Four chips on row 9 from column 1 to 4 complete five in a row with the corner, which counts
    // for every chip. Three of them with the corner would make only four.
    for (auto [x, y] : line) game()->chipPlace(x, y, 3);
    EXPECT_EQ(game()->sequenceCount[3], 1);  // with the corner (0, 9)
    EXPECT_EQ(game()->currentChip, 3);
    EXPECT_EQ(game()->removePlacedChip(6, 6), nullptr);  // nothing there
    game()->chipPlace(6, 6, 2);
    // Returns the cell's card, not the chip. The flag on that card and the entry in the rules'
    // board must both be cleared.
    Card* cell = game()->removePlacedChip(6, 6);
    ASSERT_EQ(cell, game()->cellAt(6, 6));
    EXPECT_FALSE(cell->hasChip);
    EXPECT_FALSE(game()->boardState.at(6, 6).hasChip());
    KXSharedData::getSharedInstance()->gameMode = "offline";
}

}  // namespace
}  // namespace match_testing
