// Card names as the game writes them: a suit letter, one blank and a number ("h 11").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quintara::rules {

inline constexpr char kCornerSuit = 'j';  // the four free corner cells of the board
inline constexpr int kJackNumber = 11;

// A card's suit letter ('c', 'd', 'h', 's'; 'j' on the board corners) and number (1..13).
struct CardName {
    char suit = '\0';
    std::int32_t number = 0;

    friend constexpr bool operator==(const CardName&, const CardName&) = default;
};

// Reads a name the way `Card::init` does: the suit is the first character, the number is
// the decimal integer after the first blank (0 when there is no blank or no digits there).
// An empty name gives suit '\0'.
CardName parseCardName(std::string_view name);

// "%s %d": suit letter, one blank, number ("c 11").
std::string formatCardName(CardName card);

// Reads a decimal integer like the C library's atoi: leading blanks, an optional sign,
// then digits; anything else stops the read, no digits reads as 0; saturates at the int32
// limits. Shared by card names and the move record.
std::int32_t readDecimal(std::string_view text);

// The comparison a player's play uses (`card_compair`): suits equal ignoring letter case,
// numbers equal. The computer's and the hint's scans compare exactly (operator==).
constexpr bool samePictureIgnoringCase(CardName a, CardName b) {
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(a.suit) == lower(b.suit) && a.number == b.number;
}

// A board corner is recognised by its suit letter 'j'; no hand card ever shows it.
constexpr bool isCornerCard(CardName card) {
    return card.suit == kCornerSuit;
}

}  // namespace quintara::rules
