// The computer opponent's move (`compTurn`): a random card of its hand on the first cell,
// in cardId order, that takes it. No strategy beyond that.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/rules/board_state.h"
#include "core/rules/hand_card.h"
#include "core/rules/play_rules.h"
#include "core/rules/random_source.h"

namespace quintara::rules {

inline constexpr int kLocalChipOffline = 1;  // Green
inline constexpr int kComputerChip = 2;      // Blue

struct ComputerMove {
    std::size_t handIndex = 0;  // position of the card in the hand passed in
    Coord cell;
    PlayAction action = PlayAction::None;  // PlaceChip or RemoveChip
};

// Up to hand.size() attempts; each picks hand[random() % size] (the same card may come up
// again) and scans the cells x = 0..9, and for each x y = 0..9, for the first that suits it:
// - a card not flagged jack: a cell without chip showing exactly the same suit letter and
//   number (placed through the player's own play rule);
// - a one-eyed jack: a non-corner cell holding a chip other than `computerChip`, not in a
//   sequence (removes it);
// - a two-eyed jack: a non-corner cell without chip (places).
// Nothing when every attempt fails (the computer then lets its timer run out), or when the
// hand is empty (the random source is then not called). Calls `random` once per attempt.
std::optional<ComputerMove> chooseComputerMove(const BoardState& board,
                                               std::span<const HandCard> hand, int computerChip,
                                               const RandomSource& random);

}  // namespace quintara::rules
