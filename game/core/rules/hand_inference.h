// What the opponent's plays tell of the cards it holds, read as if it plays as the line
// evaluator does: at each of its plays, no card it held had a play scored above the one it
// made. The match is replayed from the empty board (the view's history) to the boards
// before the opponent's last plays, and every kind of card the seat has not seen is scored
// there; a kind that would have scored more is ruled out for a card held at that play. A
// card drawn after the k-th last play was held at the k - 1 plays since, so the hidden cards
// get the flags of the plays they were held at. Against another player the reading is a
// guess that the opponent plays its best card; it is only used to weigh the hidden cards.
#pragma once

#include <array>
#include <span>

#include "core/rules/computer_levels.h"
#include "core/rules/race_judgement.h"

namespace quintara::rules {

struct HandInference {
    static constexpr int kPlays = 10;  // the opponent's last plays read
    // [k]: the kinds ruled out by any of its last k + 1 plays.
    std::array<SlotFlags, kPlays> ruledOut{};
    int plays = 0;  // plays read: fewer when the history is short or does not match the board

    // The flags for a card held at the last `held` plays; nullptr when none rule anything out.
    const SlotFlags* forHeld(int held) const;
};

// `unseen`: the cards the seat has not seen (its hand, the played cards and the opponent's
// known cards left out).
HandInference inferOpponentHand(const TableView& view, std::span<const HandCard> unseen);

// The opponent's cards the seat does not know, with the flags each is drawn under. With the
// opponent's draws seen they are cards of the deal, held at all its plays. Otherwise, the
// youngest first, the k-th was held at its last k plays at least, and the older ones are
// taken as held as long as they usually are in matches between the levels.
HiddenCards hiddenOpponentCards(const TableView& view, const HandInference& inference);

}  // namespace quintara::rules
