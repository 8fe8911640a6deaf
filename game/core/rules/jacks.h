// The jack table: which card names are wild, and the flags a card carries for them.
#pragma once

#include <array>
#include <cstdint>

#include "core/rules/card_name.h"

namespace quintara::rules {

enum class JackKind : std::uint8_t {
    None,
    TwoEyed,  // places the mover's chip on any free cell except the corners
    OneEyed,  // removes another colour's chip that is not in a sequence
};

struct JackEntry {
    CardName card;
    JackKind kind;
};

// The four jack names of the draw pile.
inline constexpr std::array<JackEntry, 4> kJackTable{{
    {{'c', kJackNumber}, JackKind::TwoEyed},
    {{'d', kJackNumber}, JackKind::TwoEyed},
    {{'h', kJackNumber}, JackKind::OneEyed},
    {{'s', kJackNumber}, JackKind::OneEyed},
}};

// The rule flags of a hand card (`Card::isJack`, `isOneEyeJack`, `isTwoEyeJack`). Plays
// follow the flags, not the picture: the paid cheat turns any card into a one-eyed jack
// while it keeps its picture, and a cheated two-eyed jack carries both kinds.
struct JackFlags {
    bool isJack = false;
    bool isOneEyeJack = false;
    bool isTwoEyeJack = false;

    friend constexpr bool operator==(const JackFlags&, const JackFlags&) = default;
};

// Looks the name up in kJackTable (exact suit letter, number 11).
constexpr JackKind jackKindOf(CardName card) {
    for (const JackEntry& entry : kJackTable) {
        if (entry.card == card) return entry.kind;
    }
    return JackKind::None;
}

// The flags a draw-pile card gets from its name when it is created.
constexpr JackFlags jackFlagsOf(CardName card) {
    switch (jackKindOf(card)) {
        case JackKind::TwoEyed:
            return {true, false, true};
        case JackKind::OneEyed:
            return {true, true, false};
        case JackKind::None:
            break;
    }
    return {};
}

// What `one_eye_jack_cheat` does to the chosen card: jack and one-eyed, other flags kept.
constexpr void convertToOneEyedJack(JackFlags& flags) {
    flags.isJack = true;
    flags.isOneEyeJack = true;
}

}  // namespace quintara::rules
