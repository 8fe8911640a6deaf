// Dealing and hands: hand sizes by player count, the opening deals, and the play-and-refill
// of a hand.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/rules/deck.h"
#include "core/rules/hand_card.h"
#include "core/rules/random_source.h"

namespace quintara::rules {

using Hand = std::vector<HandCard>;

inline constexpr int kOfflineHandSize = 7;

// Cards per hand in an online match: 2 or 3 players 7, 4 players 6, 6 players 5;
// 0 for any other count.
constexpr int handSizeFor(int players) {
    switch (players) {
        case 2:
        case 3:
            return 7;
        case 4:
            return 6;
        case 6:
            return 5;
        default:
            return 0;
    }
}

// Seats of a `playersMode` ("twoplayers", "threeplayers", "fourplayers", "sixplayers");
// 0 for any other text.
int playersForMode(std::string_view playersMode);

struct OfflineDeal {
    Hand playerHand;
    Hand computerHand;
    std::optional<HandCard> nextCard;  // drawn before anybody plays
};

// The offline deal: 7 cards to the local player, then 7 to the computer, then the first
// next card, all by the random draw. The pile loses 15 cards.
OfflineDeal dealOffline(Deck& deck, const RandomSource& random);

// Takes the card with `cardId` out of `hand` (`removeMatchedCard`), closing the gap. False
// when it is not there.
bool removeFromHand(Hand& hand, int cardId);

// The offline refill after a play (`addCardInHand` and the advance draw of `showNextCard`):
// when the pile is not empty, `nextCard` goes to the end of `hand` and a new next card is
// drawn at once. With an empty pile nothing happens and false is returned.
bool refillHand(Hand& hand, Deck& deck, std::optional<HandCard>& nextCard,
                const RandomSource& random);

// A deal by deck positions, as the online master makes it and every other device repeats
// it. `positions[i]` is a position in the deck after the cards of positions 0..i-1 were
// taken out; blocks of hand-size positions are the hands of turn index 0, 1, ...; the last
// position is the first next card.
struct PositionDeal {
    std::vector<int> positions;
    Hand hand;  // the hand of the device's own turn index
    std::optional<HandCard> nextCard;
    bool complete = true;  // false when a position was outside the deck (it took nothing)
};

// `divideCardsToAllOnlinePlayers`: the master (turn index 0) draws hand size x players
// positions and one more for the next card. An empty deck gives an empty deal; a deck that
// runs out part way ends the deal there.
PositionDeal dealAsMaster(Deck& deck, int handSize, int players, const RandomSource& random);

// `pickCardsFromIndicesSentByMaster`: replays a deal list on another device. The block size
// is the list length / players; the device keeps the block of `myTurn`; the last position is
// the next card (and only the next card).
PositionDeal dealFromPositions(Deck& deck, std::span<const int> positions, int players, int myTurn);

}  // namespace quintara::rules
