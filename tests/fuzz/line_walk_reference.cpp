/*
 * Works out sequences by trying the five possible windows around a cell, and compares the results
 * with the rules' own walk and check. compareWithReference first goes over the whole board, where
 * nothing is changed, and stops there if a walk differs. Only then does it run the full check from
 * the start cell on one copy of the board while replaying the expected marks, counts and corner
 * owners on another. Cells are named by cardId, 1 to 100, which is the board index plus one.
 */
#include "line_walk_reference.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/rules/sequences.h"

namespace quintara::fuzz {
namespace {

using rules::BoardState;
using rules::Direction;

struct Vec {
    int dx;
    int dy;
};

// The forward direction of each line, as the rule of the game names them.
Vec forwardOf(Direction direction) {
    // Which end counts as forward does not matter to the result: a reversed vector swaps back for
    // 4 - back, and nearestWindow measures its distance from 2.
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
    std::abort();
}

bool inside(int x, int y) {
    return x >= 0 && x <= 9 && y >= 0 && y <= 9;
}
bool corner(int x, int y) {
    return (x == 0 || x == 9) && (y == 0 || y == 9);
}
int idOf(int x, int y) {
    // The column counts in tens: (0, 0) is 1, (4, 0) is 41 and (9, 9) is 100.
    return 10 * x + y + 1;
}

// The default value, with full false, stands for a window that does not qualify. The count in
// reused leaves out the new chip's own cell.
struct Window {
    bool full = false;
    int reused = 0;
    std::array<int, 5> ids{};
};

// The window that reaches `back` cells behind the chip and 4 - back ahead of it.
Window windowAt(const BoardState& board, int x, int y, Vec v, int chip, int back) {
    Window w;
    w.full = true;
    for (int k = 0; k < 5; ++k) {
        const int offset = k - back;
        const int cx = x + offset * v.dx;
        const int cy = y + offset * v.dy;
        // One cell off the board rules out the whole window: at x = 2 going right, back = 3 would
        // begin at x = -1.
        if (!inside(cx, cy)) return Window{};
        w.ids[static_cast<std::size_t>(k)] = idOf(cx, cy);
        // Neither the owner nor the sequence flag of this cell is read, so the question can be
        // asked of an empty cell or one held by another chip. Its id is already stored.
        if (offset == 0) continue;  // the new chip itself
        const rules::Cell& cell = board.at(cx, cy);
        // A corner counts for any chip, whatever owner it holds; an empty cell never counts, even
        // if chip were 0.
        const bool counts = corner(cx, cy) || (cell.chipOwner != 0 && cell.chipOwner == chip);
        if (!counts) return Window{};
        w.reused += cell.inSequence ? 1 : 0;
    }
    return w;
}

std::optional<Window> nearestWindow(const BoardState& board, int x, int y, Direction direction,
                                    int chip) {
    const Vec v = forwardOf(direction);
    std::optional<Window> best;
    int bestDistance = 99;
    for (int back = 0; back <= 4; ++back) {
        const Window w = windowAt(board, x, y, v, chip, back);
        // Distances for back 0 to 4 are 2, 1, 0, 1, 2. A tie never decides: if back 1 and back 3
        // both fit, the cells from -3 to 3 all count, so back 2 fits too and wins.
        const int distance = std::abs(back - 2);
        if (w.full && distance < bestDistance) {
            best = w;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

std::optional<std::array<int, 5>> referenceSequence(const BoardState& board, int x, int y,
                                                    Direction direction, int chip) {
    const std::optional<Window> w = nearestWindow(board, x, y, direction, chip);
    // Reuse is judged only after the nearest window is chosen. If that one reuses two cells the
    // answer is none, even when a farther window would reuse fewer.
    if (!w || w->reused > 1) return std::nullopt;
    std::array<int, 5> ids = w->ids;
    // Sorted so that two results can be compared as sets, whatever order their cells were visited
    // in.
    std::sort(ids.begin(), ids.end());
    return ids;
}

FuzzBoard boardFromBytes(std::span<const std::uint8_t> bytes) {
    auto byteAt = [&](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    FuzzBoard input;
    input.chip = 1 + byteAt(0) % 3;
    input.start = {byteAt(1) % 10, byteAt(2) % 10};
    for (int index = 0; index < 100; ++index) {
        const std::uint8_t b = byteAt(3 + static_cast<std::size_t>(index));
        rules::Cell& cell = input.board.atIndex(index);
        // Three in four cells carry the chip; the others any owner, empty included.
        cell.chipOwner = static_cast<std::uint8_t>((b & 0x30) != 0 ? input.chip : (b & 0x3));
        // Both top bits must be set, so clearing bit 7 keeps a cell out of sequences. Byte 0xC2,
        // for example, gives owner 2 in a sequence.
        cell.inSequence = (b & 0xC0) == 0xC0;
        const rules::Coord c = rules::coordOfIndex(index);
        cell.card =
            corner(c.x, c.y) ? rules::CardName{'j', 0} : rules::CardName{'h', 1 + index % 13};
    }
    return input;
}

Comparison compareWithReference(const FuzzBoard& input) {
    Comparison result;
    std::ostringstream out;  // written only when something differs
    const BoardState& board = input.board;

    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            for (Direction direction : rules::kDirections) {
                const rules::LineIds walked = rules::walkLine(board, x, y, direction, input.chip);
                const auto expected = referenceSequence(board, x, y, direction, input.chip);
                if (const auto w = nearestWindow(board, x, y, direction, input.chip);
                    w && w->reused > 1) {
                    ++result.reuseRejections;
                }
                result.sequences += expected.has_value();
                // The count is tested here because five ids are read below, and the first id must
                // be the cell the walk began at.
                bool same = walked.isSequence() == expected.has_value() && walked.count <= 5 &&
                            walked.ids[0] == idOf(x, y);
                if (same && expected) {
                    std::array<int, 5> ids{};
                    for (std::size_t k = 0; k < 5; ++k) ids[k] = walked.ids[k];
                    std::sort(ids.begin(), ids.end());
                    same = ids == *expected;
                }
                // Only the first difference is described, but the loops run on so that the tallies
                // cover the whole board.
                if (!same && result.mismatch.empty()) {
                    out << "walk at (" << x << ", " << y << ") direction "
                        << rules::directionName(direction) << " chip " << input.chip
                        << ": walk found " << int{walked.count} << " cells, reference "
                        << (expected ? "a sequence" : "none");
                    result.mismatch = out.str();
                }
            }
        }
    }
    if (!result.mismatch.empty()) return result;

    // The whole check at the start cell.
    BoardState checked = board;
    rules::SequenceCounts counts;
    // Unequal starting counts, 1 for chip 1 and 2 for chip 3, let a reset or a sequence credited
    // to another chip show up.
    counts.byChip = {0, 1, 0, 2};
    const rules::SequenceCounts before = counts;
    const auto [sx, sy] = input.start;
    const rules::SequenceCheck check = rules::checkSequencesAt(checked, sx, sy, input.chip, counts);

    BoardState expectedBoard = board;
    // The corners are expected to go to the chip even when the start cell is empty and no sequence
    // can be found.
    for (const auto& c : rules::kCorners)
        expectedBoard.at(c.x, c.y).chipOwner = static_cast<std::uint8_t>(input.chip);
    int expectedFound = 0;
    if (expectedBoard.at(sx, sy).chipOwner != 0) {
        for (Direction direction : rules::kDirections) {
            const auto ids = referenceSequence(expectedBoard, sx, sy, direction, input.chip);
            if (!ids) continue;
            // Found sequences must come in the order of kDirections. The count is compared first
            // so that found is read only within its filled part.
            if (expectedFound >= check.foundCount ||
                check.found[static_cast<std::size_t>(expectedFound)].direction != direction) {
                out << "check at (" << sx << ", " << sy << ") misses direction "
                    << rules::directionName(direction);
                result.mismatch = out.str();
                return result;
            }
            ++expectedFound;
            // These marks cannot sway the directions still to come: two lines through the start
            // share only that cell, and windowAt skips its flag.
            for (int id : *ids) expectedBoard.atIndex(id - 1).inSequence = true;
        }
    }
    rules::SequenceCounts expectedCounts = before;
    expectedCounts.byChip[static_cast<std::size_t>(input.chip)] += expectedFound;
    // Also catches a check that found more than the reference, which the loop above lets through.
    if (check.foundCount != expectedFound || !(counts == expectedCounts) ||
        check.winner != rules::winnerOf(expectedCounts)) {
        out << "check at (" << sx << ", " << sy << ") found " << check.foundCount << ", reference "
            << expectedFound;
        result.mismatch = out.str();
        return result;
    }
    // The whole board is compared, so a mark outside the sequences or a changed card is noticed as
    // well.
    for (int index = 0; index < 100; ++index) {
        const rules::Cell& got = checked.atIndex(index);
        const rules::Cell& want = expectedBoard.atIndex(index);
        if (got.chipOwner != want.chipOwner || got.inSequence != want.inSequence ||
            !(got.card == want.card)) {
            out << "check at (" << sx << ", " << sy << ") left cell " << index + 1 << " different";
            result.mismatch = out.str();
            return result;
        }
    }
    return result;
}

}  // namespace quintara::fuzz
