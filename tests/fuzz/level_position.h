// Random positions for the computer's levels, read from bytes (the libFuzzer target and a
// seeded test share them): a board with chips of both colours, some in sequences, a hand
// of pile cards (some cheated into one-eyed jacks), counts, a level and a seed. The check
// asks the level for its move and compares it with the rules.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/rules/computer_levels.h"

namespace quintara::fuzz {

struct LevelPosition {
    rules::BoardState board;
    std::vector<rules::HandCard> hand;
    std::vector<rules::HandCard> played;
    rules::SequenceCounts counts;
    rules::ComputerLevel level = rules::ComputerLevel::Easy;
    std::uint32_t seed = 0;
    int pileSize = 0;
};

LevelPosition positionFromBytes(std::span<const std::uint8_t> bytes);

// Empty when the level's answer is sound: a move the rules accept with the action they
// name, and (Medium and Hard) no move only when no card of the hand can be played.
// Otherwise a sentence saying what was wrong.
std::string checkLevelMove(const LevelPosition& position);

}  // namespace quintara::fuzz
