/*
 * Gathers the cells that could form a sequence through a start cell in one direction. One distance
 * serves both sides, so the two cells equally far from the start are tried in the same round, and
 * a side that has closed is skipped from then on. A result with fewer than five ids is no
 * sequence.
 */
#include "core/rules/line_walk.h"

namespace quintara::rules {

std::string_view directionName(Direction direction) {
    switch (direction) {
        case Direction::Horizontal:
            return "horizantle";
        case Direction::Vertical:
            return "vertical";
        case Direction::DiagonalTopRightBottomLeft:
            return "DiagonalTopRightBottomLeft";
        case Direction::DiagonalTopLeftBottomRight:
            return "DiagonalTopLeftBottomRight";
    }
    return {};
}

LineIds walkLine(const BoardState& board, int x, int y, Direction direction, int chip) {
    LineIds line;
    line.ids[line.count++] = static_cast<std::uint8_t>(cardIdOf(x, y));

    const Coord step = forwardStep(direction);
    bool sideOpen[2] = {true, true};  // forward, backward
    bool reusedCellTaken = false;

    for (int i = 1; i < kSequenceLength; ++i) {
        for (int side = 0; side < 2; ++side) {
            if (!sideOpen[side]) continue;
            const int sign = side == 0 ? 1 : -1;
            const int cx = x + sign * i * step.x;
            const int cy = y + sign * i * step.y;
            if (!onBoard(cx, cy)) {
                sideOpen[side] = false;
                continue;
            }
            const Cell& cell = board.at(cx, cy);
            const bool countsAsChip =
                isCornerPosition(cx, cy) || (cell.hasChip() && cell.chipOwner == chip);
            if (!countsAsChip) {
                sideOpen[side] = false;
                continue;
            }
            // The start cell is added before the loop and is not tested here, so it does not use
            // up the one reused cell.
            if (cell.inSequence) {
                if (reusedCellTaken) return line;
                reusedCellTaken = true;
            }
            // With own chips from x - 2 to x + 3 in a row, none in a sequence, the order is x, x +
            // 1, x - 1, x + 2, x - 2. Returning at five also keeps the next write inside the
            // array.
            line.ids[line.count++] = static_cast<std::uint8_t>(cardIdOf(cx, cy));
            if (line.count == kSequenceLength) return line;
        }
        if (!sideOpen[0] && !sideOpen[1]) return line;
    }
    return line;
}

}  // namespace quintara::rules
