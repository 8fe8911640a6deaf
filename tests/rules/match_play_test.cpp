// Whole offline matches on the pure rules: the local side plays random legal cards, the
// computer side plays its own choice, until a third sequence or the end of the pile.
#include <gtest/gtest.h>

#include <set>

#include "core/rules/rules.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

// Corners are left out because a corner can show a chip owner that no card put there, and the
// count would then drift from the number of plays.
int chipsOnPlainCells(const BoardState& board) {
    int chips = 0;
    for (const Cell& cell : board.cells()) chips += cell.hasChip() && !cell.isCorner();
    return chips;
}

class OfflineMatchTest : public ::testing::TestWithParam<std::uint32_t> {};

// The test parameter is the seed, and this one source feeds the deal, both sides' choices and the
// refills, so a failing seed replays the same match.
TEST_P(OfflineMatchTest, RulesKeepCardsChipsAndCountsConsistent) {
    const RandomSource random = testing::seededSource(GetParam());
    BoardState board = *BoardState::fromNames(classicBoardCards());
    Deck deck = Deck::fromNames(classicDrawPile());
    // The size is read before the deal takes cards out of the pile, since it is the total that the
    // card count below must keep matching.
    const std::size_t totalCards = deck.size();
    OfflineDeal deal = dealOffline(deck, random);
    // Slot 0 stays null so that chip numbers 1 and 2 index the hands directly.
    Hand* hands[3] = {nullptr, &deal.playerHand, &deal.computerHand};
    SequenceCounts counts;
    std::size_t played = 0;
    int expectedChips = 0;
    int sequencesFound = 0;
    int winner = 0;
    int passesInARow = 0;

    // The expression 3 - chip swaps the sides: 3 - 1 = 2 and 3 - 2 = 1.
    for (int chip = kLocalChipOffline; winner == 0 && !deck.empty(); chip = 3 - chip) {
        Hand& hand = *hands[chip];
        std::optional<std::pair<std::size_t, Coord>> play;
        PlayAction action = PlayAction::None;
        if (chip == kComputerChip) {
            if (auto move = chooseComputerMove(board, hand, kComputerChip, random)) {
                play = {move->handIndex, move->cell};
                action = move->action;
                // This is compared before the play is applied, because afterwards the cell has
                // changed and the rule would answer differently.
                EXPECT_EQ(action, playActionFor(board, hand[move->handIndex], move->cell.x,
                                                move->cell.y, chip));
            }
        } else {
            for (std::size_t i = 0; i < hand.size() && !play; ++i) {
                const CellSet targets = legalTargets(board, hand[i], chip);
                if (targets.none()) continue;
                // The pick counts down over the set bits. With targets 4, 9 and 20 and a pick of
                // 1, cell 4 lowers it to 0 and cell 9 is taken.
                std::size_t pick = random() % targets.count();
                for (int index = 0; index < kCellCount; ++index) {
                    if (targets.test(static_cast<std::size_t>(index)) && pick-- == 0) {
                        play = {i, coordOfIndex(index)};
                        break;
                    }
                }
                action = playActionFor(board, hand[i], play->second.x, play->second.y, chip);
            }
        }
        if (!play) {
            // Nothing to play: the turn runs out. Two passes in a row leave nothing to change.
            if (++passesInARow == 2) break;
            continue;
        }
        passesInARow = 0;

        const auto [handIndex, cell] = *play;
        // A copy is needed here, since applyPlay changes the cell and the removal checks ask about
        // its former state.
        const Cell before = board.at(cell.x, cell.y);
        ASSERT_NE(action, PlayAction::None);
        ASSERT_TRUE(applyPlay(board, action, cell.x, cell.y, chip));
        if (action == PlayAction::RemoveChip) {
            EXPECT_FALSE(before.inSequence);
            EXPECT_NE(before.chipOwner, chip);
            --expectedChips;
        } else {
            ++expectedChips;
            // Only a placed chip can complete a sequence, so removals skip this check. The counts
            // carry over from turn to turn.
            const SequenceCheck check = checkSequencesAt(board, cell.x, cell.y, chip, counts);
            sequencesFound += check.foundCount;
            for (const FoundSequence& found : check.sequences()) {
                for (std::uint8_t id : found.cells.view()) {
                    const Coord c = coordOfCardId(id);
                    EXPECT_TRUE(board.at(c.x, c.y).inSequence);
                    EXPECT_EQ(board.at(c.x, c.y).chipOwner, chip);
                }
            }
            winner = check.winner;
        }
        ASSERT_TRUE(removeFromHand(hand, hand[handIndex].cardId));
        ++played;
        refillHand(hand, deck, deal.nextCard, random);

        EXPECT_EQ(chipsOnPlainCells(board), expectedChips);
        EXPECT_EQ(counts[1] + counts[2], sequencesFound);
        EXPECT_EQ(counts[3], 0);
        // A card is in a hand, in the pile, held as the next card, or played. The sum fails if a
        // refill loses or doubles one.
        EXPECT_EQ(deal.playerHand.size() + deal.computerHand.size() + deck.size() + played +
                      (deal.nextCard ? 1u : 0u),
                  totalCards);
    }
    if (winner != 0) {
        EXPECT_GE(counts[winner], kSequencesToWin);
    } else if (passesInARow < 2) {
        EXPECT_TRUE(deck.empty());
        const int result = endOfDeckWinner(counts);
        // A result of 0 means a draw, so it must appear exactly when both sides have equal counts.
        EXPECT_EQ(result == 0, counts[1] == counts[2]);
    }
}

// The upper end is exclusive, which gives seeds 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, OfflineMatchTest, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace quintara::rules
