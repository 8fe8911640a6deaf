// The computer's three levels and what its seat sees. "Easy" is the original computer (a
// random card on the first cell that takes it); "Medium" plays the best play of the line
// evaluator; "Hard" searches the hidden cards (hidden_search.h). Every level is given a
// `TableView` only: its own hand, the board, the cards played so far, the cards it saw go
// into the opponent's hand, its own next card when it lies face up, and counts — never the
// opponent's hand or the pile's order.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/rules/board_state.h"
#include "core/rules/computer_player.h"
#include "core/rules/hand_card.h"
#include "core/rules/random_source.h"
#include "core/rules/sequences.h"

namespace quintara::rules {

enum class ComputerLevel : std::uint8_t { Easy, Medium, Hard };

// The stored texts "EASY", "MEDIUM", "HARD"; any other text reads as Easy.
ComputerLevel computerLevelFromKey(std::string_view key);
std::string_view computerLevelKey(ComputerLevel level);
// The level's name as shown to the player ("Easy", "Medium", "Hard"), also the key of its
// translation.
std::string_view computerLevelName(ComputerLevel level);

// A play as the table showed it: the card played, the cell where it placed or took off a
// chip, and the mover's chip.
struct BoardPlay {
    HandCard card;
    Coord cell;
    PlayAction action = PlayAction::None;
    int chip = 0;
};

struct TableView {
    const BoardState& board;
    std::span<const HandCard> hand;  // the seat's own hand
    int chip = kComputerChip;
    int opponentChip = kLocalChipOffline;
    SequenceCounts counts;
    // Public knowledge: every card the pile was built from ("CardsInHand"), the cards played
    // so far by either side, and the cards this seat saw face up on their way into the
    // opponent's hand that the opponent has not played yet.
    std::span<const HandCard> deckCards;
    std::span<const HandCard> playedCards;
    std::span<const HandCard> opponentKnownCards;
    int opponentHandSize = 0;
    int pileSize = 0;  // cards left in the pile, the drawn and hidden next card not included
    // Every play of the match so far, in order, from the empty board. Optional: Hard reads
    // from it which cards the opponent cannot hold.
    std::span<const BoardPlay> history;
    // The seat saw every card the opponent drew (its next card lay face up), so the
    // opponent's cards it does not know are cards of the deal.
    bool opponentDrawsSeen = false;
    // The card this seat draws after its play, when it lies face up (the local player's seat,
    // or the computer's after the player let the time run out).
    std::optional<HandCard> ownNextCard;
};

// The level's move for the seat. Nothing when no card can be played. Easy calls `random`
// as chooseComputerMove does; the other levels also take every random choice from it, so
// the same random numbers give the same move.
std::optional<ComputerMove> chooseLevelMove(ComputerLevel level, const TableView& view,
                                            const RandomSource& random);

}  // namespace quintara::rules
