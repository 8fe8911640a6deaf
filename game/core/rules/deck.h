// The draw pile (`fullCardDeck`): the undealt cards in pile order. It is never shuffled as
// a whole; every card leaves it either by the random draw or by its position.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/hand_card.h"
#include "core/rules/random_source.h"

namespace quintara::rules {

class Deck {
  public:
    Deck() = default;
    explicit Deck(std::vector<HandCard> cards) : cards_(std::move(cards)) {}

    // `completeDeck`: entry k of "CardsInHand" becomes card 201 + k with the jack flags of
    // its name. Every device builds the same deck in the same order.
    static Deck fromNames(std::span<const std::string> cardsInHand);
    static Deck fromNames(std::span<const std::string_view> cardsInHand);

    std::size_t size() const { return cards_.size(); }
    bool empty() const { return cards_.empty(); }
    std::span<const HandCard> cards() const { return cards_; }

    // Removal by position, as the online flow and the room replay take cards: positions
    // after it move down by one. Nothing (and no change) when `position` is not in the deck.
    std::optional<HandCard> takeAt(std::size_t position);

    // The position an online draw names: random() % size. An empty deck gives 0 without
    // calling the random source (and takeAt(0) then takes nothing).
    std::size_t randomPosition(const RandomSource& random) const;

    // `shuffleDeck`: removes and returns the card at randomPosition. Nothing from an empty
    // deck (and the random source is not called); callers check before they draw.
    std::optional<HandCard> drawRandom(const RandomSource& random);

    // `divideCardsToPlayer(n)`: n cards drawn one after the other. An empty deck gives an
    // empty hand; a deck that runs out part way gives the cards it had.
    std::vector<HandCard> dealHand(std::size_t n, const RandomSource& random);

  private:
    std::vector<HandCard> cards_;
};

}  // namespace quintara::rules
