// The Hard level: a determinized search. The cards the seat has not seen are dealt at random
// into the opponent's hand (beside the cards known to be there) and the pile, many times;
// in each such deal every promising play is followed by a few plies of both sides playing
// the line evaluator's best play, with the real draws, and the position reached is judged.
// The play with the best total over all deals is chosen. The work is fixed by the budget
// (deals x plays x plies), not by a clock, and every random choice comes from the source
// given, so a seed gives the same move on any machine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/rules/computer_levels.h"
#include "core/rules/line_evaluator.h"

namespace quintara::rules {

struct SearchBudget {
    int deals = 16;      // determinizations of the hidden cards
    int candidates = 6;  // the evaluator's best plays that are searched
    int plies = 3;       // plays simulated after the candidate (opponent first)
    bool reach = true;   // weigh windows by how reachable their free cells are
};

// How the position at the end of a simulation is judged, from the searching seat's side:
// each window of five still open to a side is worth `window[n]` for its n chips (the
// opponent's count against), each sequence `sequence`, and an ended match `result` more
// for the winner. The reach also weighs the searched plays.
struct HardJudgement {
    std::array<int, 5> window{0, 100, 1000, 6000, 30000};
    int sequence = 100000;
    int result = 300000;
    // Reach of a free cell for a side that holds its card, holds a two-eyed jack, may still
    // draw two or one copies of its card, or only a two-eyed jack not yet seen.
    std::array<float, 5> reach{1.0f, 0.85f, 0.6f, 0.45f, 0.15f};
    // How the seat's own plays are ranked before the search.
    EvaluatorWeights plays;
};

struct SearchStats {
    int simulatedPlies = 0;
};

std::optional<ComputerMove> chooseHardMove(const TableView& view, const RandomSource& random,
                                           const SearchBudget& budget = {},
                                           const HardJudgement& leaf = {},
                                           SearchStats* stats = nullptr);

}  // namespace quintara::rules
