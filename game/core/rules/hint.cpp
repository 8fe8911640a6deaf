/*
 * Draws random hand positions until one holds a plain card whose picture still lies free on the
 * board, and gives no hint once the tries are spent.
 */
#include "core/rules/hint.h"

namespace quintara::rules {

std::optional<Hint> chooseHint(const BoardState& board, std::span<const HandCard> hand,
                               const RandomSource& random) {
    for (int attempt = 0; attempt < kHintTries; ++attempt) {
        const std::size_t position = randomBelow(random, kHintTries);
        // A position past the end of a short hand still uses up a try.
        if (position >= hand.size()) continue;
        const HandCard& card = hand[position];
        if (card.flags.isJack) continue;
        for (int index = 0; index < kCellCount; ++index) {
            const Cell& cell = board.atIndex(index);
            if (!cell.hasChip() && cell.card == card.name)
                return Hint{position, coordOfIndex(index)};
        }
    }
    return std::nullopt;
}

}  // namespace quintara::rules
