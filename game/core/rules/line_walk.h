// The line walk (`makeSequence`): the cells of one direction that a new chip joins into a
// sequence, walked outward from the chip on both sides in turn.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/rules/board_state.h"

namespace quintara::rules {

inline constexpr int kSequenceLength = 5;

// In the order the sequence check tries them.
enum class Direction : std::uint8_t {
    Horizontal,                  // forward (x + i, y)
    Vertical,                    // forward (x, y + i)
    DiagonalTopRightBottomLeft,  // forward (x - i, y + i)
    DiagonalTopLeftBottomRight,  // forward (x + i, y + i)
};
inline constexpr std::array<Direction, 4> kDirections{Direction::Horizontal, Direction::Vertical,
                                                      Direction::DiagonalTopRightBottomLeft,
                                                      Direction::DiagonalTopLeftBottomRight};

// The step to the forward cell at distance 1; the backward cell is the opposite step.
constexpr Coord forwardStep(Direction direction) {
    switch (direction) {
        case Direction::Horizontal:
            return {1, 0};
        case Direction::Vertical:
            return {0, 1};
        case Direction::DiagonalTopRightBottomLeft:
            return {-1, 1};
        case Direction::DiagonalTopLeftBottomRight:
            return {1, 1};
    }
    return {0, 0};
}

// The direction's name as the game's log writes it ("horizantle", "vertical", ...).
std::string_view directionName(Direction direction);

// Up to five cardIds, in the order the walk collected them (the start cell first).
struct LineIds {
    std::array<std::uint8_t, kSequenceLength> ids{};
    std::uint8_t count = 0;

    bool isSequence() const { return count == kSequenceLength; }
    std::span<const std::uint8_t> view() const { return {ids.data(), count}; }
};

// `makeSequence(x, y, direction, chip)`. The result starts with (x, y) itself, whatever it
// holds. Then for i = 1..4, first the forward and then the backward cell at distance i,
// each while its side is open: a cell off the board, empty or of another chip closes its
// side; a cell of `chip` (a corner position always counts as `chip`) is added. Cells that
// already belong to a sequence may appear once: the first is added, meeting a second ends
// the walk with what was collected. The walk stops at five cells or when both sides are
// closed. A line longer than five thus yields the five cells nearest the start, the
// forward side first at equal distance. (x, y) must be on the board. No allocation.
LineIds walkLine(const BoardState& board, int x, int y, Direction direction, int chip);

}  // namespace quintara::rules
