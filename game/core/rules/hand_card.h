// A card of the draw pile or of a hand: its name, its id and its rule flags.
#pragma once

#include <cstdint>

#include "core/rules/card_name.h"
#include "core/rules/jacks.h"

namespace quintara::rules {

struct HandCard {
    CardName name;
    std::int32_t cardId = 0;  // 201 upward in pile order
    JackFlags flags;

    friend constexpr bool operator==(const HandCard&, const HandCard&) = default;
};

// A pile card as `completeDeck` creates it: the jack flags follow the name.
constexpr HandCard makeHandCard(CardName name, std::int32_t cardId) {
    return {name, cardId, jackFlagsOf(name)};
}

}  // namespace quintara::rules
