/*
 * Turns card names into a suit and number and back. Reading accepts any text without failing: what
 * is absent stays at '\0' or 0.
 */
#include "core/rules/card_name.h"

#include <limits>

namespace quintara::rules {

std::int32_t readDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // One above the int32 maximum, so that -2147483648 can still be read. Clamping after each
    // digit keeps long input from overflowing the 64-bit value.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

CardName parseCardName(std::string_view name) {
    CardName card;
    if (name.empty()) return card;
    card.suit = name.front();
    const std::size_t blank = name.find(' ');
    // "h 11" has its blank at 1, so "11" is read. Without a blank the number stays 0.
    if (blank != std::string_view::npos) card.number = readDecimal(name.substr(blank + 1));
    return card;
}

std::string formatCardName(CardName card) {
    std::string text;
    if (card.suit != '\0') text.push_back(card.suit);
    text.push_back(' ');
    text += std::to_string(card.number);
    return text;
}

}  // namespace quintara::rules
