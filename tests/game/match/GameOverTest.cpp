// The three endings of an offline match: what is reported, what is shown, and the way back.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "engine/storage/KeyValueStore.h"
#include "game/progress/StatusBar.h"

namespace match_testing {
namespace {

// Reaches an ending without playing for it: the tests set the sequence counts by hand, empty the
// pile and let the game's own frame code decide the result. Comparing the two counts gives the
// ending: 2:1 is a win, 0:1 a loss and 1:1 a draw.
class GameOverTest : public MatchTest {
  protected:
    // Ends the match at the next frame through the empty pile with these sequence counts.
    void endWithCounts(int local, int computer) {
        // Index 1 is the local player's chip and index 2 the computer's. Both counts must stand
        // before time advances, because the ending is worked out from them.
        game()->sequenceCount.byChip[1] = local;
        game()->sequenceCount.byChip[2] = computer;
        while (!game()->fullCardDeck.empty()) game()->fullCardDeck.takeAt(0);
        advance(0.05);
    }
    size_t visible(const std::string& picture) {
        return send(R"({"cmd":"find","picture":")" + picture + "\"}")["nodes"].Size();
    }
    // Reading takes the calls away, so a second reports() returns only what was sent since the
    // first. The last check of the first test relies on this.
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (auto& call : javaCalls())
            if (call.method == "updateWinLose" || call.method == "updateCoins" ||
                call.method == "updateXp")
                out.push_back(call.method + call.argsJson);
        return out;
    }
};

TEST_F(GameOverTest, EachEndingReportsItsResultOffersTheWayBackAndNeverReportsTwice) {
    struct Case {
        int local, computer;
        std::vector<std::string> reported;
        const char* textPicture;  // nullptr: the draw's sentence
        bool particles;
    };
    const Case cases[] = {
        {2,
         1,
         {"updateWinLose[true]", "updateCoins[20]", "updateXp[1]"},
         "TextImages/gameOverWinText.png",
         true},
        {0, 1, {"updateWinLose[false]"}, "TextImages/gameOverLoseText.png", false},
        {1, 1, {}, nullptr, false},
    };
    // Each round plays through to the main menu, so the next startMatch begins from there and no
    // pop-up is left over.
    for (const Case& c : cases) {
        startMatch(31);
        endWithCounts(c.local, c.computer);
        EXPECT_TRUE(game()->gameOver);
        EXPECT_EQ(reports(), c.reported) << c.local << ":" << c.computer;
        advance(3.5);
        if (c.textPicture) {
            EXPECT_EQ(visible(c.textPicture), 1u) << c.textPicture;
        }
        EXPECT_EQ(visible("UI/popUpSprite.png"), 1u);
        // The chip picture stands in for the particles: a win needs at least three on show, and
        // the other two endings must have two or fewer.
        EXPECT_EQ(visible("playEnviornment/chip1.png") >= 3, c.particles);
        // The table under the pop-up takes no taps: a hand card stays where it is.
        const float handY = game()->playerHand[0]->getPositionY();
        tapHand(0);
        EXPECT_FLOAT_EQ(game()->playerHand[0]->getPositionY(), handY);
        ASSERT_TRUE(send(R"({"cmd":"tap","picture":"UI/yes.png"})")["ok"].GetBool());
        advance(1);
        EXPECT_EQ(std::string(send(R"({"cmd":"tree"})")["scene"].GetString()), "KXMainMenu");
        EXPECT_TRUE(reports().empty()) << "leaving a finished match reports nothing more";
    }
}

TEST_F(GameOverTest, AWinRewritesTheCoinLabelAtOnce) {
    startMatch(32);
    // Stored after the match has started, so the label has to be written again to show it. The
    // expected text is 345 and not 365, since the 20 coins go out as a report and are not added to
    // the label here.
    setCoins(345);
    endWithCounts(3, 0);
    ASSERT_NE(game()->statusBar, nullptr);
    EXPECT_EQ(game()->statusBar->coinsLabel->getString(), "345");
}

TEST_F(GameOverTest, TheWinnersSeatFliesAndDoublesAndItsCounterIsHidden) {
    startMatch(33);
    Player* seat = game()->localSeat;
    // Read before the match ends, because the flight changes it and the check needs the resting
    // scale: a seat at 0.5 must end at 1.0.
    const float scale = seat->getScale();
    endWithCounts(3, 0);
    // Gives the flight time to finish, so the checks below see its end values and not a point on
    // the way.
    advance(2.1);
    EXPECT_NEAR(seat->getScale(), 2 * scale, 1e-4);
    EXPECT_EQ(seat->getLocalZOrder(), 100000);
    EXPECT_FALSE(seat->counterLabel->isVisible());
    EXPECT_NEAR(seat->getPositionX(), game()->boardWidth / 2, 1e-3);
}

}  // namespace
}  // namespace match_testing
