// A whole offline match on the pure rules between two computer seats, as the table plays
// it: the classic board and pile, 7 cards each, the next card drawn ahead, jacks, dead
// cards that stay in the hand, a pass when nothing can be played, and the end by a third
// sequence or by the empty pile. Seat 0 moves first with chip 1 and stands where the local
// player sits: its next card lies face up (seat 0 is told of it), so seat 1 sees the cards
// seat 0 draws, all but the one drawn after a pass of seat 1 (drawn hidden, for seat 1).
// Each seat is asked for its move with its own `TableView` only. Used by the tournament and
// by the tests of the levels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/rules/computer_levels.h"
#include "core/rules/hidden_search.h"

namespace quintara::rules {

using SeatChooser = std::function<std::optional<ComputerMove>(int seat, const TableView& view)>;

struct LevelMatchResult {
    int winnerSeat = -1;  // -1 a draw
    int plays = 0;
    std::array<int, 2> sequences{};
    bool endedByPile = false;
    bool illegalPlay = false;  // a seat named a play the rules refuse (the match stops there)
};

// The deal and the draws come from `dealSeed`. Two passes in a row end the match as the
// empty pile does.
LevelMatchResult playLevelMatch(std::uint32_t dealSeed, const SeatChooser& choose);

// Each seat plays `levels[seat]` with its own generator seeded from `seed` and the seat;
// Hard searches with `budget` and `judgement`.
SeatChooser levelChooser(std::array<ComputerLevel, 2> levels, std::uint32_t seed,
                         const SearchBudget& budget = {}, const HardJudgement& judgement = {});

}  // namespace quintara::rules
