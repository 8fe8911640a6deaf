// The Hard level. Every distinct play is first judged one ply deep (race_judgement.h): the
// opponent to move, its cards not known counted by their chances, those its plays rule out
// left aside (hand_inference.h). When the seat sees the opponent's draws (the computer's
// seat, where the player's next card lies face up) the best of them are then searched: the
// cards not seen are dealt many times into the opponent's hand and the pile, under the same
// flags, and in each deal a candidate is followed by the opponent's answer as the line
// evaluator plays, the seat's own best play by the judgement and the opponent's next answer,
// with the real draws; the position reached is judged and the candidate with the best total
// is played. Without the draws seen the opponent's hand is too open for its answers to be
// played out, and the one-ply judgement decides. A winning play is taken at once. The work
// is fixed by the budget (deals x candidates x plies), not by a clock, and every random
// choice comes from the source given, so a seed gives the same move on any machine.
#pragma once

#include <optional>

#include "core/rules/computer_levels.h"
#include "core/rules/race_judgement.h"

namespace quintara::rules {

struct SearchBudget {
    int deals = 16;      // determinizations of the hidden cards
    int candidates = 5;  // the plays searched, best first by the one-ply judgement
    int plies = 3;       // plays simulated after the candidate, the opponent's first
    int jackPlays = 4;   // jack plays of each kind the seat's simulated plays choose among
    bool blind = false;  // search also without the opponent's draws seen
};

struct SearchStats {
    int simulatedPlies = 0;
};

std::optional<ComputerMove> chooseHardMove(const TableView& view, const RandomSource& random,
                                           const SearchBudget& budget = {},
                                           const HardJudgement& judgement = {},
                                           SearchStats* stats = nullptr);

}  // namespace quintara::rules
