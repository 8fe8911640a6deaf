// An independent reference for the line walk and the sequence check, written from the rule
// of the game rather than from the walk: of the windows of five cells on one line through
// the new chip whose other four cells all count for the chip (its own chip, or a corner),
// the one nearest the chip is taken (the most even split of the four between the two sides,
// which is unique); it is a sequence when at most one of those four cells already belongs
// to a sequence. Also the random boards the fuzzer and its seeded test share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/rules/board_state.h"
#include "core/rules/line_walk.h"

namespace quintara::fuzz {

// The sorted cardIds of the sequence through (x, y) in `direction` for `chip`, or nothing.
std::optional<std::array<int, 5>> referenceSequence(const rules::BoardState& board, int x, int y,
                                                    rules::Direction direction, int chip);

// A board, a chip and a start cell read from arbitrary bytes: byte 0 the chip, bytes 1 and 2
// the start, then one byte per cell (mostly the chip, sometimes in a sequence). Missing
// bytes read as 0.
struct FuzzBoard {
    rules::BoardState board;
    int chip = 1;
    rules::Coord start;
};
FuzzBoard boardFromBytes(std::span<const std::uint8_t> bytes);

// Compares the walk with the reference at every cell and direction of the board, and the
// whole sequence check (marks, counts, corners) at the start cell. Returns an empty text
// when they agree, else a description of the first difference.
struct Comparison {
    std::string mismatch;
    int sequences = 0;        // reference sequences seen
    int reuseRejections = 0;  // windows of matching cells refused for reusing two cells
};
Comparison compareWithReference(const FuzzBoard& input);

}  // namespace quintara::fuzz
