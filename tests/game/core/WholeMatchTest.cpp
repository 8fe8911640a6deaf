// Whole seeded offline matches played through the automation surface alone: taps on hand cards
// and board cells, `advance` and `match`. Every step is checked against the pure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "MatchFixture.h"
#include "engine/automation/Automation.h"
#include "game/screens/LanguageManager.h"

namespace match_testing {
namespace {

// Writes a report, or one part of it, as JSON text, so that a single string comparison covers
// every field it holds at once.
std::string textOf(const rapidjson::Value& report) {
    rapidjson::StringBuffer buffer;
    qe::JsonWriter writer(buffer);
    report.Accept(writer);
    return buffer.GetString();
}

// Builds the rules' own card from the name in the report, so that the legal cells are worked out
// by the rules and not taken from the game.
rules::HandCard cardNamed(const std::string& name) {
    return rules::makeHandCard(rules::parseCardName(name), 0);
}

// Chip owners of the cells that are not corners (corners take every colour in the checks).
std::vector<int> chipsOf(const rapidjson::Value& report) {
    std::vector<int> owners;
    // Each cell becomes -1 for a corner, the owner's number where a chip lies and 0 where it is
    // free. A card name starting with "j" marks a corner.
    for (auto& cell : report["board"].GetArray())
        owners.push_back(cell["card"].GetString()[0] == 'j' ? -1
                         : cell["hasChip"].GetBool()        ? cell["chipOwner"].GetInt()
                                                            : 0);
    return owners;
}

// Gives the rules' board the same coding as the report above, so the two lists can be compared
// cell by cell.
std::vector<int> chipsOf(const rules::BoardState& board) {
    std::vector<int> owners;
    for (const rules::Cell& cell : board.cells())
        owners.push_back(cell.isCorner() ? -1 : cell.chipOwner);
    return owners;
}

// The test parameter is the seed of the match, and its parity also chooses how the player plays.
// The helpers compare the stored report with a fresh one, so each leaves `report` up to date for
// the next.
class WholeMatchTest : public MatchTest, public ::testing::WithParamInterface<std::uint64_t> {
  protected:
    rapidjson::Document report;
    // `report` is a snapshot: turn() and the checks see nothing of a tap or of passing time until
    // this is called.
    void refresh() { report = match(); }
    std::string turn() const { return report["currentTurn"].GetString(); }

    // From the end of the player's move (or lost turn) to the player's next turn.
    void expectTheComputersAnswer() {
        const std::string waiting = textOf(report);
        const std::vector<int> before = chipsOf(report);
        const unsigned deck = report["deckSize"].GetUint();
        // Taps during the computer's turn change nothing.
        tapHand(0);
        tapCell(5, 5);
        refresh();
        ASSERT_EQ(textOf(report), waiting);
        // 3.4 s and then 0.2 s make 3.6 s, so the two checks close in on a move that is due at 3.5
        // s.
        advance(3.4);
        refresh();
        ASSERT_EQ(chipsOf(report), before) << "the computer moved before 3.5 s";
        ASSERT_EQ(turn(), "C");
        advance(0.2);
        refresh();
        if (report["gameOver"].GetBool()) return;
        if (turn() == "C") {  // nothing to play: its time runs out
            ASSERT_FALSE(report["turnFlags"][0].GetBool());
            ASSERT_EQ(chipsOf(report), before);
            // With the 3.6 s already spent, this takes the computer's turn to about 30.6 s, by
            // when the player must be on turn again.
            advance(27);
            refresh();
            ASSERT_EQ(turn(), "P1");
            ++computerPasses;
            return;
        }
        ASSERT_EQ(turn(), "P1");
        const std::vector<int> after = chipsOf(report);
        int changed = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            ++changed;
            // The player's chips are 1 and the computer's 2, so a fair change is either 0 to 2 (a
            // chip placed) or 1 to 0 (the player's chip taken off). Anything else fails, such as 1
            // to 2 in one move.
            const bool placed = before[i] == 0 && after[i] == 2;
            const bool removed = before[i] == 1 && after[i] == 0;
            EXPECT_TRUE(placed || removed)
                << "cell " << i << ": " << before[i] << " -> " << after[i];
        }
        ASSERT_EQ(changed, 1);
        // `deck` was read before the move. With a card left in the pile, the computer draws one to
        // replace the one it played and is back at seven.
        if (deck > 0) {
            EXPECT_EQ(report["deckSize"].GetUint(), deck - 1);
            EXPECT_EQ(report["computerHandSize"].GetUint(), 7u);
        }
        ++computerMoves;
    }

    // Lets the player's time run out, finding the second it ends.
    void letTheTimeRunOut() {
        const std::string handBefore = textOf(report["hand"]);
        const std::vector<int> before = chipsOf(report);
        // Stops one second short of the counter: with 30 showing, 29 s pass and the turn must
        // still be the player's, with no notice shown.
        advance(report["moveSeconds"].GetInt() - 1);
        refresh();
        ASSERT_EQ(turn(), "P1");
        ASSERT_TRUE(notices().empty());
        // Up to 25 steps of 0.05 s cover 1.25 s, enough for the last second and a little over. The
        // loop stops at the first report in which the turn has passed.
        for (int step = 0; step < 25 && turn() == "P1"; ++step) {
            advance(0.05);
            refresh();
        }
        ASSERT_EQ(turn(), "C");
        EXPECT_EQ(notices(),
                  std::vector<std::string>{LanguageManager::getInstance()->getStringForKey(
                      "You Lose your turn beacuse you took so long")});
        // A lost turn costs neither a card nor a chip.
        EXPECT_EQ(textOf(report["hand"]), handBefore);
        EXPECT_EQ(chipsOf(report), before);
        ++lostTurns;
    }

    // Lists each legal pair of hand position and cell, picks one, tries taps that must be refused,
    // then plays the card. The same play is applied to a copy of the old board by the rules, and
    // the game must agree with it.
    void playOneCard(std::mt19937& pick) {
        const rules::BoardState board = boardOf(report);
        const std::vector<std::string> hand = handOf(report);
        std::vector<std::pair<int, int>> options;
        for (size_t k = 0; k < hand.size(); ++k) {
            const rules::CellSet targets = rules::legalTargets(board, cardNamed(hand[k]), 1);
            for (int i = 0; i < rules::kCellCount; ++i)
                if (targets.test(static_cast<size_t>(i)))
                    options.emplace_back(static_cast<int>(k), i);
        }
        // With no legal cell for any card, the turn can pass only by running out of time.
        if (options.empty()) {
            letTheTimeRunOut();
            return;
        }
        // Odd seeds play at random; even seeds build on their longest line.
        std::pair<int, int> choice = options[pick() % options.size()];
        // The random pick above stands for even seeds too when no option is a free cell, because
        // the loop skips occupied cells and `best` stays at -1.
        if (GetParam() % 2 == 0) {
            int best = -1;
            for (const auto& option : options) {
                const rules::Coord c = rules::coordOfIndex(option.second);
                if (board.at(c.x, c.y).hasChip()) continue;
                rules::BoardState after = board;
                after.placeChip(c.x, c.y, 1);
                int longest = 0;
                // Tries the chip on a copy of the board and takes the longest run through that
                // cell over the directions.
                for (rules::Direction d : rules::kDirections)
                    longest = std::max<int>(longest, rules::walkLine(after, c.x, c.y, d, 1).count);
                // Strictly greater, so among equal lines the first option wins, in order of hand
                // position and then cell. This keeps a seed's match repeatable.
                if (longest > best) {
                    best = longest;
                    choice = option;
                }
            }
        }
        const auto [k, target] = choice;
        const rules::HandCard card = cardNamed(hand[static_cast<size_t>(k)]);
        const rules::CellSet targets = rules::legalTargets(board, card, 1);
        // Finds the lowest cell the card does not take: with cells 0 and 1 legal and 2 not, it is
        // 2. The loop counts on there being such a cell.
        int refused = 0;
        while (targets.test(static_cast<size_t>(refused))) ++refused;
        const rules::Coord at = rules::coordOfIndex(target);
        const rules::Coord off = rules::coordOfIndex(refused);

        // One comparison covers all three taps below, so choosing a card must not show in the
        // report either.
        const std::string before = textOf(report);
        tapCell(at.x, at.y);  // nothing chosen yet
        tapHand(k);
        tapCell(off.x, off.y);  // a cell this card does not take
        refresh();
        ASSERT_EQ(textOf(report), before);
        tapCell(at.x, at.y);
        const unsigned deck = rapidjson::Document().Parse(before.c_str())["deckSize"].GetUint();
        // The temporary document ends with this statement, so the card's name is copied into a
        // string of its own.
        const std::string next =
            rapidjson::Document().Parse(before.c_str())["nextCard"].GetString();
        refresh();

        rules::BoardState expected = board;
        ASSERT_TRUE(rules::applyPlay(expected, rules::playActionFor(board, card, at.x, at.y, 1),
                                     at.x, at.y, 1));
        EXPECT_EQ(chipsOf(report), chipsOf(expected));
        std::vector<std::string> hand2 = hand;
        // The played card leaves its place and the drawn one joins at the end: from a, b, c with b
        // played and d next, the hand becomes a, c, d. With an empty pile it just shrinks.
        hand2.erase(hand2.begin() + k);
        if (deck > 0) {
            hand2.push_back(next);
            EXPECT_EQ(report["deckSize"].GetUint(), deck - 1);
        }
        EXPECT_EQ(handOf(report), hand2);
        if (!report["gameOver"].GetBool()) {
            EXPECT_EQ(turn(), "C");
            EXPECT_FALSE(report["turnFlags"][0].GetBool());
        }
        ++plays;
    }

    int plays = 0, computerMoves = 0, lostTurns = 0, computerPasses = 0;
};

// The player and the computer take turns until the report says the match is over. Then the winner
// is worked out again from the sequence counts, and the results sent to Java are checked against
// it.
TEST_P(WholeMatchTest, FromTheDealToTheEndByTapsAlone) {
    startMatch(GetParam());
    std::mt19937 pick(static_cast<std::uint32_t>(GetParam()));
    refresh();
    // The limit of 400 rounds keeps a match that never ends from hanging the test; the check after
    // the loop then fails.
    for (int step = 0; step < 400 && !report["gameOver"].GetBool(); ++step) {
        ASSERT_EQ(turn(), "P1");
        ASSERT_TRUE(report["turnFlags"][0].GetBool());
        // Forces a lost turn on the player's fifth turn unless one has already happened, so that
        // each seed covers the time running out.
        if (step == 4 && lostTurns == 0) {
            letTheTimeRunOut();
        } else {
            playOneCard(pick);
        }
        // A failed ASSERT returns from the helper alone, so the test has to stop itself here.
        if (HasFatalFailure()) return;
        if (report["gameOver"].GetBool()) break;
        expectTheComputersAnswer();
        if (HasFatalFailure()) return;
        // The end by the pile comes on the frame after its last card was drawn.
        if (!report["gameOver"].GetBool() && report["deckSize"].GetUint() == 0) {
            advance(1.0 / 60);
            refresh();
        }
    }
    ASSERT_TRUE(report["gameOver"].GetBool());
    EXPECT_GE(lostTurns, 1);
    EXPECT_GT(plays, 10);
    EXPECT_GT(computerMoves, 10);

    rules::SequenceCounts counts;
    for (int chip = 1; chip <= 3; ++chip)
        counts.byChip[static_cast<size_t>(chip)] = report["sequenceCount"][chip - 1].GetInt();
    const int winner = report["winnerChip"].GetInt();
    // A winner by sequences may come with cards still in the pile. Without one the match can end
    // only on an empty pile, and the end-of-pile rule names the winner, with 0 for a draw.
    if (rules::winnerOf(counts) != 0) {
        EXPECT_EQ(winner, rules::winnerOf(counts));
    } else {
        EXPECT_EQ(report["deckSize"].GetUint(), 0u);
        EXPECT_EQ(winner, rules::endOfDeckWinner(counts));
    }
    std::vector<std::string> results;
    for (auto& call : javaCalls())
        if (call.method == "updateWinLose" || call.method == "updateCoins" ||
            call.method == "updateXp")
            results.push_back(call.method + call.argsJson);
    // Indexed by the winner: 0 for a draw, which reports nothing, 1 for the player, 2 for the
    // computer. The order of the calls counts as well.
    const std::vector<std::vector<std::string>> expected = {
        {}, {"updateWinLose[true]", "updateCoins[20]", "updateXp[1]"}, {"updateWinLose[false]"}};
    EXPECT_EQ(results, expected[static_cast<size_t>(winner)]);
    std::printf(
        "seed %llu: %d plays, %d computer moves, %d computer passes, %d lost turns, sequences "
        "%d-%d, winner %d\n",
        static_cast<unsigned long long>(GetParam()), plays, computerMoves, computerPasses,
        lostTurns, counts[1], counts[2], winner);
}

// Seeds 2 and 3 end by a third sequence (the player's, the computer's); 1, 5 and 16 by the
// empty pile (the computer ahead, the player ahead, a draw at 2-2).
INSTANTIATE_TEST_SUITE_P(Seeds, WholeMatchTest, ::testing::Values<std::uint64_t>(1, 2, 3, 5, 16));

}  // namespace
}  // namespace match_testing
