/*
 * Builds the draw pile from card names and takes cards out of it. Random draws go through
 * randomPosition and then takeAt, so both ways of removing a card share one path and keep the
 * remaining order.
 */
#include "core/rules/deck.h"

#include "core/rules/board_coords.h"

namespace quintara::rules {
namespace {

template <typename Name>
Deck buildDeck(std::span<const Name> names) {
    std::vector<HandCard> cards;
    cards.reserve(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        cards.push_back(makeHandCard(parseCardName(names[k]), pileCardId(static_cast<int>(k))));
    }
    return Deck(std::move(cards));
}

}  // namespace

Deck Deck::fromNames(std::span<const std::string> cardsInHand) {
    return buildDeck(cardsInHand);
}
Deck Deck::fromNames(std::span<const std::string_view> cardsInHand) {
    return buildDeck(cardsInHand);
}

std::optional<HandCard> Deck::takeAt(std::size_t position) {
    if (position >= cards_.size()) return std::nullopt;
    const auto it = cards_.begin() + static_cast<std::ptrdiff_t>(position);
    HandCard card = *it;
    // Erasing shifts the later cards down without reordering them; filling the gap with the last
    // card would break recorded positions.
    cards_.erase(it);
    return card;
}

std::size_t Deck::randomPosition(const RandomSource& random) const {
    if (cards_.empty()) return 0;
    return randomBelow(random, static_cast<std::uint32_t>(cards_.size()));
}

std::optional<HandCard> Deck::drawRandom(const RandomSource& random) {
    if (cards_.empty()) return std::nullopt;
    return takeAt(randomPosition(random));
}

// Each draw sees the pile already shortened by the one before, so 3 cards from 10 are picked among
// 10, 9 and 8.
std::vector<HandCard> Deck::dealHand(std::size_t n, const RandomSource& random) {
    std::vector<HandCard> hand;
    hand.reserve(n);
    while (hand.size() < n && !cards_.empty()) hand.push_back(*drawRandom(random));
    return hand;
}

}  // namespace quintara::rules
