/*
 * Holds a fixed board and a fixed draw pile as constant tables and hands out views of them. The
 * board's order matches `cellIndex`: entry 12, "s 12", is the cell x = 1, y = 2, and the corners
 * have to stay at entries 0, 9, 90 and 99.
 */
#include "core/rules/classic_layout.h"

#include <array>

namespace quintara::rules {
namespace {

// Column by column; the 96 plain cells hold one deck in order and the other in reverse.
constexpr std::array<std::string_view, 100> kBoard{
    "j 0",  "s 1", "s 2", "s 3", "s 4", "s 5", "s 6", "s 7", "s 8",  "j 0",  "s 9",  "s 10", "s 12",
    "s 13", "h 1", "h 2", "h 3", "h 4", "h 5", "h 6", "h 7", "h 8",  "h 9",  "h 10", "h 12", "h 13",
    "d 1",  "d 2", "d 3", "d 4", "d 5", "d 6", "d 7", "d 8", "d 9",  "d 10", "d 12", "d 13", "c 1",
    "c 2",  "c 3", "c 4", "c 5", "c 6", "c 7", "c 8", "c 9", "c 10", "c 12", "c 13", "c 13", "c 12",
    "c 10", "c 9", "c 8", "c 7", "c 6", "c 5", "c 4", "c 3", "c 2",  "c 1",  "d 13", "d 12", "d 10",
    "d 9",  "d 8", "d 7", "d 6", "d 5", "d 4", "d 3", "d 2", "d 1",  "h 13", "h 12", "h 10", "h 9",
    "h 8",  "h 7", "h 6", "h 5", "h 4", "h 3", "h 2", "h 1", "s 13", "s 12", "s 10", "s 9",  "j 0",
    "s 8",  "s 7", "s 6", "s 5", "s 4", "s 3", "s 2", "s 1", "j 0",
};

// Two sorted decks one after the other, so the copies of a card lie 52 apart: "c 11" is at 10 and
// 62. Nothing here shuffles them. A name dropped from the list would still compile and leave an
// empty view at the end.
constexpr std::array<std::string_view, 104> kPile{
    "c 1", "c 2", "c 3", "c 4", "c 5", "c 6", "c 7", "c 8", "c 9", "c 10", "c 11", "c 12", "c 13",
    "d 1", "d 2", "d 3", "d 4", "d 5", "d 6", "d 7", "d 8", "d 9", "d 10", "d 11", "d 12", "d 13",
    "h 1", "h 2", "h 3", "h 4", "h 5", "h 6", "h 7", "h 8", "h 9", "h 10", "h 11", "h 12", "h 13",
    "s 1", "s 2", "s 3", "s 4", "s 5", "s 6", "s 7", "s 8", "s 9", "s 10", "s 11", "s 12", "s 13",
    "c 1", "c 2", "c 3", "c 4", "c 5", "c 6", "c 7", "c 8", "c 9", "c 10", "c 11", "c 12", "c 13",
    "d 1", "d 2", "d 3", "d 4", "d 5", "d 6", "d 7", "d 8", "d 9", "d 10", "d 11", "d 12", "d 13",
    "h 1", "h 2", "h 3", "h 4", "h 5", "h 6", "h 7", "h 8", "h 9", "h 10", "h 11", "h 12", "h 13",
    "s 1", "s 2", "s 3", "s 4", "s 5", "s 6", "s 7", "s 8", "s 9", "s 10", "s 11", "s 12", "s 13",
};

}  // namespace

// The span points into a table that lives as long as the program, so callers may keep it.
std::span<const std::string_view> classicBoardCards() {
    return kBoard;
}
std::span<const std::string_view> classicDrawPile() {
    return kPile;
}

}  // namespace quintara::rules
