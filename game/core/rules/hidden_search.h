// The Hard level. Every distinct play is first judged one ply deep (race_judgement.h): the
// opponent to move, its cards not known counted by their chances, those its plays rule out
// left aside (hand_inference.h). The best of them are then searched: the cards not seen are
// dealt many times into the opponent's hand (under the same flags) and the pile, and in each
// deal a candidate is followed, with the deal's draws, by plays of both sides in turn (the
// opponent's as the line evaluator plays, the seat's own the best by the judgement; two each
// by default, so that the seat has the last word); the position reached is judged and the
// candidate with the best total is played. The opponent's hand is best known at the
// computer's seat, which sees the player's draws (the player's next card lies face up);
// without them its cards of the last plays are only read from the plays. A winning play is
// taken at once. The work is fixed by the budget (deals x candidates x plies), not by a
// clock, and every random choice comes from the source given, so a seed gives the same move
// on any machine.
#pragma once

#include <optional>

#include "core/rules/computer_levels.h"
#include "core/rules/race_judgement.h"

namespace quintara::rules {

struct SearchBudget {
    int deals = 16;      // determinizations of the hidden cards
    int candidates = 5;  // the plays searched, best first by the one-ply judgement
    int plies = 4;       // plays simulated after the candidate, the opponent's first
    int jackPlays = 4;   // jack plays of each kind the seat's simulated plays choose among
};

struct SearchStats {
    int simulatedPlies = 0;
};

std::optional<ComputerMove> chooseHardMove(const TableView& view, const RandomSource& random,
                                           const SearchBudget& budget = {},
                                           const HardJudgement& judgement = {},
                                           SearchStats* stats = nullptr);

}  // namespace quintara::rules
