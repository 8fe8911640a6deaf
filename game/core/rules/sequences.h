// The sequence check after a chip is placed (`checkSeq`), the sequence counts and the
// winner rules.
#pragma once

#include <array>
#include <span>

#include "core/rules/board_state.h"
#include "core/rules/line_walk.h"

namespace quintara::rules {

inline constexpr int kSequencesToWin = 3;

// `sequenceCount[1..3]`: completed sequences per chip number; only ever grows in a match.
// Seats that share a chip number (teams) share one count.
struct SequenceCounts {
    std::array<int, kLastChip + 1> byChip{};  // index 0 unused

    int operator[](int chip) const {
        return isChipNumber(chip) ? byChip[static_cast<std::size_t>(chip)] : 0;
    }
    friend constexpr bool operator==(const SequenceCounts&, const SequenceCounts&) = default;
};

struct FoundSequence {
    Direction direction;
    LineIds cells;  // five cardIds, the new chip first
};

struct SequenceCheck {
    std::array<FoundSequence, 4> found{};  // in direction order; at most one per direction
    int foundCount = 0;
    int winner = 0;  // winnerOf(counts) after the check; 0 while nobody has won

    std::span<const FoundSequence> sequences() const {
        return {found.data(), static_cast<std::size_t>(foundCount)};
    }
};

// `checkSeq(x, y)` for `currentChip` = chip, minus the drawing: marks the four corners as
// `chip`; if (x, y) holds a chip, walks the four directions in order and, for each line
// of exactly five, sets `inSequence` on its cells (before the next direction is walked)
// and adds 1 to counts[chip]. One chip can complete up to four sequences. Then reports the
// winner whether or not a sequence was found. The scene animates each found sequence
// (`placingChipsOnSeq`) and announces `winner` (`annouceWinner`). A chip outside 1..3 or a
// cell off the board changes nothing. No allocation.
SequenceCheck checkSequencesAt(BoardState& board, int x, int y, int chip, SequenceCounts& counts);

// The winner rule: the first chip number, in the order 1, 2, 3, with three or more
// sequences; 0 when there is none. Three sequences win for every player count and team.
int winnerOf(const SequenceCounts& counts);

// The end of the draw pile (offline `tick`, online end-of-deck rule): the chip number with
// strictly the most sequences wins; 0 when the most is shared (a draw, also with none at
// all). Offline only chips 1 and 2 ever count, so this compares those two.
int endOfDeckWinner(const SequenceCounts& counts);

}  // namespace quintara::rules
