/*
 * Fixed lookup tables that tie a player count and turn index to a chip number, and a chip number
 * to its colour and pictures. seatAssignment combines them: it rotates the turn order so that the
 * local device sits at seat 0, then looks up chip and colour for the resulting turn index.
 * Unsupported counts and indices give an empty span, zero, null or no value.
 */
#include "core/rules/seating.h"

#include <array>

namespace quintara::rules {
namespace {

// Static storage: the spans and pointers handed out below refer straight into these tables and
// stay valid for the whole run.
constexpr std::array<SeatColour, 3> kSeatColours{{
    {"Green", 1, "playEnviornment/indicator_1.png", "playEnviornment/chip1.png"},
    {"Blue", 2, "playEnviornment/indicator_3.png", "playEnviornment/chip2.png"},
    {"Red", 3, "playEnviornment/indicator_2.png", "playEnviornment/chip3.png"},
}};

constexpr std::array<int, 2> kTwoPlayers{1, 2};
constexpr std::array<int, 3> kThreePlayers{1, 2, 3};
constexpr std::array<int, 4> kFourPlayers{1, 2, 1, 2};
constexpr std::array<int, 6> kSixPlayers{1, 2, 3, 1, 2, 3};

constexpr std::array<std::string_view, 6> kTurnLabels{"P1", "P2", "P3", "P4", "P5", "P6"};

}  // namespace

std::span<const SeatColour> seatColours() {
    return kSeatColours;
}

const SeatColour* colourOfChip(int chip) {
    for (const SeatColour& colour : kSeatColours) {
        if (colour.chip == chip) return &colour;
    }
    return nullptr;
}

const SeatColour* colourNamed(std::string_view name) {
    for (const SeatColour& colour : kSeatColours) {
        if (colour.name == name) return &colour;
    }
    return nullptr;
}

std::span<const int> chipTable(int players) {
    switch (players) {
        case 2:
            return kTwoPlayers;
        case 3:
            return kThreePlayers;
        case 4:
            return kFourPlayers;
        case 6:
            return kSixPlayers;
        default:
            return {};
    }
}

int chipForTurn(int players, int turnIndex) {
    const std::span<const int> table = chipTable(players);
    if (turnIndex < 0 || static_cast<std::size_t>(turnIndex) >= table.size()) return 0;
    return table[static_cast<std::size_t>(turnIndex)];
}

int wrapTurnIndex(int next, int players) {
    return (next >= 0 && next < players) ? next : 0;
}

std::optional<SeatAssignment> seatAssignment(int players, int myTurn, int seatIndex) {
    if (chipTable(players).empty() || myTurn < 0 || myTurn >= players || seatIndex < 0 ||
        seatIndex >= players) {
        return std::nullopt;
    }
    // With 4 players, myTurn 3 and seatIndex 2, this is (3 + 2) % 4 = 1, which gives player id 2,
    // chip 2 and "Blue".
    const int turnIndex = (myTurn + seatIndex) % players;
    const int chip = chipForTurn(players, turnIndex);
    // The lookup cannot return null here: the guard above admits only counts with a table, and
    // those tables hold only chips 1 to 3.
    return SeatAssignment{turnIndex, turnIndex + 1, chip, colourOfChip(chip)->name};
}

std::string_view seatTurnLabel(int seatIndex) {
    if (seatIndex < 0 || static_cast<std::size_t>(seatIndex) >= kTurnLabels.size()) return {};
    return kTurnLabels[static_cast<std::size_t>(seatIndex)];
}

}  // namespace quintara::rules
