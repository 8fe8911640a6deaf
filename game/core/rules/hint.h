// The paid hint's choice (`nextMoveCalculater`): a plain hand card and the first free cell
// that shows it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/rules/board_state.h"
#include "core/rules/hand_card.h"
#include "core/rules/random_source.h"

namespace quintara::rules {

inline constexpr int kHintTries = 7;

struct Hint {
    std::size_t handIndex = 0;  // the hand card with node tag 400 + handIndex
    Coord cell;
};

// Seven tries at most: each takes hand position random() % 7 (with fewer than seven cards
// some tries find no card) and looks through the cells in cardId order (node tags 600..699)
// for the first one without chip showing exactly the card's suit letter and number. Cards
// flagged jack (real or cheated) are never suggested. Calls `random` once per try.
std::optional<Hint> chooseHint(const BoardState& board, std::span<const HandCard> hand,
                               const RandomSource& random);

}  // namespace quintara::rules
