#include "core/rules/shipped_layout.h"

#include <array>

#include "core/rules/classic_layout.h"

namespace quintara::rules {
namespace {

// Column by column: the four corners have pictures of their own ("j 1" to "j 4"); the two
// copies of every other card lie far apart, with few neighbours of the same suit.
constexpr std::array<std::string_view, 100> kBoard{
    "j 1", "s 2",  "s 3",  "c 12", "h 12", "d 1",  "d 7",  "s 13", "h 7",  "j 2", "d 6",  "d 7",
    "h 4", "d 9",  "s 4",  "c 4",  "h 3",  "d 13", "s 3",  "h 6",  "d 2",  "d 4", "d 3",  "c 9",
    "d 5", "h 13", "c 1",  "s 5",  "h 9",  "c 5",  "s 13", "c 13", "c 2",  "s 8", "h 10", "s 2",
    "h 1", "c 2",  "c 10", "d 10", "c 3",  "s 1",  "s 10", "h 5",  "s 7",  "c 8", "d 8",  "d 12",
    "h 4", "h 8",  "s 12", "c 1",  "h 7",  "s 5",  "c 5",  "h 6",  "h 12", "c 7", "s 10", "d 2",
    "s 9", "d 9",  "c 4",  "s 6",  "s 4",  "h 9",  "c 6",  "d 5",  "c 12", "s 7", "c 8",  "c 6",
    "d 8", "d 13", "d 6",  "c 10", "s 9",  "h 2",  "h 13", "d 1",  "h 8",  "h 1", "h 2",  "d 12",
    "s 1", "c 13", "h 3",  "s 12", "c 9",  "c 3",  "j 3",  "h 5",  "d 3",  "c 7", "s 8",  "h 10",
    "d 4", "d 10", "s 6",  "j 4",
};

}  // namespace

std::span<const std::string_view> shippedBoardCards() {
    return kBoard;
}
// Two full decks in suit order, as the classic pile.
std::span<const std::string_view> shippedDrawPile() {
    return classicDrawPile();
}

}  // namespace quintara::rules
