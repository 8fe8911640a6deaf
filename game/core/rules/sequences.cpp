/*
 * Finds the sequences that a newly placed chip completes, marks their cells on the board, adds
 * them to the running counts and derives the winner from those counts.
 */
#include "core/rules/sequences.h"

#include <utility>

namespace quintara::rules {

SequenceCheck checkSequencesAt(BoardState& board, int x, int y, int chip, SequenceCounts& counts) {
    SequenceCheck check;
    if (isChipNumber(chip) && onBoard(x, y)) {
        // Must come before the walks, because an earlier check may have left the corners marked
        // for another chip.
        board.markCorners(chip);
        if (std::as_const(board).at(x, y).hasChip()) {
            for (Direction direction : kDirections) {
                const LineIds line = walkLine(board, x, y, direction, chip);
                if (!line.isSequence()) continue;
                for (std::uint8_t id : line.view()) {
                    const Coord c = coordOfCardId(id);
                    board.markInSequence(c.x, c.y);
                }
                check.found[static_cast<std::size_t>(check.foundCount++)] = {direction, line};
                ++counts.byChip[static_cast<std::size_t>(chip)];
            }
        }
    }
    check.winner = winnerOf(counts);
    return check;
}

int winnerOf(const SequenceCounts& counts) {
    for (int chip = kFirstChip; chip <= kLastChip; ++chip) {
        if (counts[chip] >= kSequencesToWin) return chip;
    }
    return 0;
}

int endOfDeckWinner(const SequenceCounts& counts) {
    int best = 0;
    int bestCount = -1;
    bool shared = false;
    for (int chip = kFirstChip; chip <= kLastChip; ++chip) {
        if (counts[chip] > bestCount) {
            best = chip;
            bestCount = counts[chip];
            // A new strict lead cancels an earlier tie. Counts of 1, 1 and 2 set shared at chip 2,
            // clear it at chip 3 and return 3.
            shared = false;
        } else if (counts[chip] == bestCount) {
            shared = true;
        }
    }
    return shared ? 0 : best;
}

}  // namespace quintara::rules
