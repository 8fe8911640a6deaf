// A complete board layout and draw pile in the shape "card.plist" holds: the board of 100
// names column by column (corners "j 0", every card of a deck but the jacks twice) and the
// draw pile of two full decks (104 cards, jacks "c 11", "d 11", "h 11", "s 11"). The rules
// never depend on it; benchmarks, tests and content tools may use it.
#pragma once

#include <span>
#include <string_view>

namespace quintara::rules {

inline constexpr std::string_view kClassicCornerName = "j 0";

std::span<const std::string_view>
classicBoardCards();  // 100 names, entry k is x = k / 10, y = k % 10
std::span<const std::string_view> classicDrawPile();  // 104 names

}  // namespace quintara::rules
