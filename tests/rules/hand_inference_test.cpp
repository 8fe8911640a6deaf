// Reading the opponent's hand from its plays: sound against the line evaluator (a card it
// holds is never ruled out), informative after a quiet play that passed up a completion, and
// silent for an opponent that does not play its best or a history that does not fit.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/rules/rules.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::card;
using testing::cellsShowing;

constexpr int kSeat = kComputerChip;          // the seat reading the hand (Blue)
constexpr int kOpponent = kLocalChipOffline;  // Green

bool ruledOut(const SlotFlags* flags, std::string_view name) {
    return flags && (*flags)[static_cast<std::size_t>(slotOfCard(card(name)))];
}

// A match played from the empty classic board, one play after the other, with its history.
class Table {
  public:
    Table() : board_(testing::boardFromRows(testing::kEmptyRows)) {}

    void play(int chip, std::string_view name, Coord cell,
              PlayAction action = PlayAction::PlaceChip) {
        const HandCard played = card(name, nextId_++);
        ASSERT_EQ(playActionFor(board_, played, cell.x, cell.y, chip), action)
            << name << " at (" << cell.x << ", " << cell.y << ")";
        applyPlay(board_, action, cell.x, cell.y, chip);
        if (action == PlayAction::PlaceChip)
            checkSequencesAt(board_, cell.x, cell.y, chip, counts_);
        history_.push_back({played, cell, action, chip});
        played_.push_back(played);
    }
    // The other cell showing `name` than `cell`.
    Coord otherCell(std::string_view name, Coord cell) const {
        const auto both = cellsShowing(board_, name);
        return both[0] == cell ? both[1] : both[0];
    }

    HandInference infer(std::span<const HandCard> unseen) const {
        const TableView view{board_, {}, kSeat, kOpponent, counts_, {}, played_,
                             {},     7,  50,    history_,  false,   {}};
        return inferOpponentHand(view, unseen);
    }

    BoardState& board() { return board_; }

  private:
    BoardState board_;
    SequenceCounts counts_;
    std::vector<BoardPlay> history_;
    std::vector<HandCard> played_;
    int nextId_ = 201;
};

// Green builds a four in row 5, (1, 5) to (4, 5), open at (0, 5) ("s 5") and (5, 5)
// ("c 7"); Blue first takes the other cell of each of Green's cards, so that each of
// Green's plays is the only one its card had.
void buildGreensFour(Table& table) {
    const char* names[] = {"h 2", "h 13", "d 10", "c 8"};
    for (int x = 1; x <= 4; ++x) {
        const char* name = names[x - 1];
        table.play(kSeat, name, table.otherCell(name, {x, 5}));
        table.play(kOpponent, name, {x, 5});
    }
}

// Then Blue leaves the four open and Green plays "d 3", whose other cell Blue took, far away.
void greenPlaysQuietly(Table& table) {
    const Coord d3 = cellsShowing(table.board(), "d 3")[0];
    table.play(kSeat, "d 3", d3);
    table.play(kOpponent, "d 3", table.otherCell("d 3", d3));
}

std::vector<HandCard> someUnseen() {
    return {card("s 5", 301), card("c 7", 302), card("c 11", 303), card("d 3", 304),
            card("h 2", 305)};
}

TEST(HandInference, AQuietPlayRulesOutTheCardsThatWouldHaveCompleted) {
    Table table;
    buildGreensFour(table);
    greenPlaysQuietly(table);
    const HandInference inference = table.infer(someUnseen());
    ASSERT_GE(inference.plays, 1);
    EXPECT_EQ(inference.forHeld(0), nullptr) << "the card drawn since may be anything";
    const SlotFlags* held = inference.forHeld(1);
    EXPECT_TRUE(ruledOut(held, "s 5"));
    EXPECT_TRUE(ruledOut(held, "c 7"));
    EXPECT_TRUE(ruledOut(held, "c 11")) << "a two-eyed jack completes too";
    EXPECT_FALSE(ruledOut(held, "h 2")) << "both its cells are taken";
}

TEST(HandInference, AnOpponentPassingUpItsCompletionsIsNotRead) {
    Table table;
    buildGreensFour(table);
    // Green plays the cards of both its completing cells elsewhere.
    table.play(kSeat, "d 3", cellsShowing(table.board(), "d 3")[0]);
    table.play(kOpponent, "s 5", table.otherCell("s 5", {0, 5}));
    table.play(kSeat, "d 4", cellsShowing(table.board(), "d 4")[0]);
    table.play(kOpponent, "c 7", table.otherCell("c 7", {5, 5}));
    EXPECT_EQ(table.infer(someUnseen()).plays, 0);
}

TEST(HandInference, AHistoryThatDoesNotLeadToTheBoardIsNotRead) {
    Table table;
    buildGreensFour(table);
    greenPlaysQuietly(table);
    table.board().placeChip(9, 5, kOpponent);  // a chip the history does not know
    EXPECT_EQ(table.infer(someUnseen()).plays, 0);
}

// In whole matches between Medium seats, no card the opponent held at its last k plays is
// ruled out for k, and the reading does rule cards out.
TEST(HandInference, NeverRulesOutACardTheLineEvaluatorHeld) {
    int checked = 0, ruledOutKinds = 0;
    for (std::uint32_t match = 1; match <= 4; ++match) {
        const SeatChooser medium =
            levelChooser({ComputerLevel::Medium, ComputerLevel::Medium}, match);
        std::array<std::map<int, int>, 2> drawnAtPlay;  // cardId -> the seat's plays before
        std::array<int, 2> playsMade{};
        std::array<std::vector<HandCard>, 2> heldAtLastPlay;
        const SeatChooser probe = [&](int seat, const TableView& view) {
            const auto s = static_cast<std::size_t>(seat);
            const auto o = static_cast<std::size_t>(1 - seat);
            std::vector<HandCard> unseen;
            for (const HandCard& c : view.deckCards) {
                auto in = [&](std::span<const HandCard> cards) {
                    for (const HandCard& k : cards)
                        if (k.cardId == c.cardId) return true;
                    return false;
                };
                if (!in(view.hand) && !in(view.playedCards) && !in(view.opponentKnownCards))
                    unseen.push_back(c);
            }
            const HandInference inference = inferOpponentHand(view, unseen);
            for (const HandCard& c : heldAtLastPlay[o]) {
                const int held = playsMade[o] - drawnAtPlay[o][c.cardId];
                EXPECT_FALSE(ruledOut(inference.forHeld(held), formatCardName(c.name)))
                    << formatCardName(c.name) << " held at " << held << " plays, match " << match;
                ++checked;
            }
            if (const SlotFlags* all = inference.forHeld(HandInference::kPlays))
                for (bool out : *all) ruledOutKinds += out;
            for (const HandCard& c : view.hand) drawnAtPlay[s].emplace(c.cardId, playsMade[s]);
            auto move = medium(seat, view);
            heldAtLastPlay[s].assign(view.hand.begin(), view.hand.end());
            if (move) {
                heldAtLastPlay[s].erase(heldAtLastPlay[s].begin() +
                                        static_cast<std::ptrdiff_t>(move->handIndex));
                ++playsMade[s];
            }
            return move;
        };
        playLevelMatch(match, probe);
    }
    EXPECT_GT(checked, 500);
    EXPECT_GT(ruledOutKinds, 100);
}

}  // namespace
}  // namespace quintara::rules
