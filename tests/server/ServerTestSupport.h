// Helpers shared by the server tests: a legal move record for the seat to move, found with
// the pure rules on the server's own copy of the match.
#pragma once

#include <optional>
#include <string>

#include "core/rules/play_rules.h"
#include "core/rules/seating.h"
#include "domain/MatchCheck.h"

namespace quintara::server::test_support {

// A chip placement with one of the seat's cards (never a one-eyed jack), drawing position 0.
inline std::optional<std::string> legalRecord(const MatchState& state, int seat) {
    const int chip = rules::chipForTurn(state.players(), seat);
    for (const rules::HandCard& card : state.hand(seat)) {
        if (card.flags.isOneEyeJack) continue;
        const auto targets = rules::legalTargets(state.board(), card, chip);
        for (int i = 0; i < rules::kCellCount; ++i) {
            if (!targets[static_cast<std::size_t>(i)]) continue;
            const auto c = rules::coordOfIndex(i);
            rules::MoveRecord r{seat,
                                c.x,
                                c.y,
                                std::string(1, card.name.suit),
                                card.name.number,
                                state.deckSize() ? 0 : -1,
                                seat + 1,
                                chip};
            return rules::formatMoveRecord(r);
        }
    }
    return std::nullopt;
}

// The deal list "0|0|...|" of n positions (always the deck's first card).
inline std::string firstCardsDeal(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += "0|";
    return list;
}

}  // namespace quintara::server::test_support
