/*
 * Moves cards from a Deck into hands and the waiting next card, for offline and online play.
 * Offline, dealOffline opens the match and refillHand keeps each hand supplied. Online,
 * dealAsMaster records the position of each draw, and dealFromPositions replays that list on a
 * deck in the same order to reach the same cards.
 */
#include "core/rules/dealing.h"

#include <algorithm>

namespace quintara::rules {

int playersForMode(std::string_view playersMode) {
    if (playersMode == "twoplayers") return 2;
    if (playersMode == "threeplayers") return 3;
    if (playersMode == "fourplayers") return 4;
    if (playersMode == "sixplayers") return 6;
    return 0;
}

OfflineDeal dealOffline(Deck& deck, const RandomSource& random) {
    OfflineDeal deal;
    // The draw order is part of the result: the same random numbers give the same deal only if it
    // stays. A short deck leaves the later draws empty.
    deal.playerHand = deck.dealHand(kOfflineHandSize, random);
    deal.computerHand = deck.dealHand(kOfflineHandSize, random);
    deal.nextCard = deck.drawRandom(random);
    return deal;
}

bool removeFromHand(Hand& hand, int cardId) {
    const auto it = std::find_if(hand.begin(), hand.end(),
                                 [cardId](const HandCard& c) { return c.cardId == cardId; });
    if (it == hand.end()) return false;
    hand.erase(it);
    return true;
}

bool refillHand(Hand& hand, Deck& deck, std::optional<HandCard>& nextCard,
                const RandomSource& random) {
    if (deck.empty()) return false;
    // The old next card must enter the hand before the draw below overwrites it. Once the pile is
    // empty, the last next card stays where it is.
    if (nextCard) hand.push_back(*nextCard);
    nextCard = deck.drawRandom(random);
    return true;
}

PositionDeal dealAsMaster(Deck& deck, int handSize, int players, const RandomSource& random) {
    PositionDeal deal;
    if (deck.empty() || handSize <= 0 || players <= 0) return deal;
    const int total = handSize * players;
    for (int i = 0; i < total && !deck.empty(); ++i) {
        const std::size_t r = deck.randomPosition(random);
        // Recorded before the card leaves, so the number refers to the deck as it stands at this
        // step, which is what a replay needs.
        deal.positions.push_back(static_cast<int>(r));
        HandCard card = *deck.takeAt(r);
        if (i < total / players) deal.hand.push_back(card);
    }
    if (!deck.empty()) {
        const std::size_t r = deck.randomPosition(random);
        deal.positions.push_back(static_cast<int>(r));
        deal.nextCard = deck.takeAt(r);
    }
    return deal;
}

PositionDeal dealFromPositions(Deck& deck, std::span<const int> positions, int players,
                               int myTurn) {
    PositionDeal deal;
    deal.positions.assign(positions.begin(), positions.end());
    if (players <= 0) {
        deal.complete = positions.empty();
        return deal;
    }
    // The extra next-card position is lost in the division: 15 positions for 2 players give blocks
    // of 7, and turn 1 keeps 7 to 13.
    const std::size_t block = positions.size() / static_cast<std::size_t>(players);
    const std::size_t first = block * static_cast<std::size_t>(std::max(myTurn, 0));
    const std::size_t end = first + block;
    for (std::size_t u = 0; u < positions.size(); ++u) {
        std::optional<HandCard> card;
        // Other players' cards are taken out too, or later positions would point at the wrong
        // cards.
        if (positions[u] >= 0) card = deck.takeAt(static_cast<std::size_t>(positions[u]));
        if (!card) {
            deal.complete = false;
            continue;
        }
        // Tested before the block, since with one player the block also covers the last position.
        if (u + 1 == positions.size()) {
            deal.nextCard = card;
        } else if (u >= first && u < end) {
            deal.hand.push_back(*card);
        }
    }
    return deal;
}

}  // namespace quintara::rules
