// The Hard level: a determinized search. The cards the seat has not seen are dealt at random
// into the opponent's hand (beside the cards known to be there) and the pile, many times;
// in each such deal every promising play is followed by a few plies of both sides playing
// the line evaluator's best play, with the real draws, and the position reached is judged.
// The play with the best total over all deals is chosen. The work is fixed by the budget
// (deals x plays x plies), not by a clock, and every random choice comes from the source
// given, so a seed gives the same move on any machine.
#pragma once

#include <cstdint>
#include <optional>

#include "core/rules/computer_levels.h"
#include "core/rules/line_evaluator.h"

namespace quintara::rules {

struct SearchBudget {
    int deals = 16;      // determinizations of the hidden cards
    int candidates = 6;  // the evaluator's best plays that are searched
    int plies = 3;       // plays simulated after the candidate (opponent first)
};

struct SearchStats {
    int simulatedPlies = 0;
};

std::optional<ComputerMove> chooseHardMove(const TableView& view, const RandomSource& random,
                                           const SearchBudget& budget = {},
                                           const EvaluatorWeights& weights = {},
                                           SearchStats* stats = nullptr);

}  // namespace quintara::rules
