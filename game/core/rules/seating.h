// Seat colours, chip numbers by turn index (`colourTable`), turn labels and the hand-over
// of the turn.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quintara::rules {

// One colour of `Player::playerColor`.
struct SeatColour {
    std::string_view name;              // "Green", "Blue", "Red"
    int chip;                           // 1, 2, 3
    std::string_view indicatorPicture;  // ring shown while the seat is to move
    std::string_view chipPicture;
};

// The three colours by chip number 1..3.
std::span<const SeatColour> seatColours();
// The colour of a chip number, or nothing outside 1..3.
const SeatColour* colourOfChip(int chip);
// The colour named `name`, or nothing for any other text (`playerColor` then creates nothing).
const SeatColour* colourNamed(std::string_view name);

// `colourTable`: chip number by turn index for 2 (1 2), 3 (1 2 3), 4 (1 2 1 2) and
// 6 (1 2 3 1 2 3) players; empty for other counts. At four players turn indices 0 and 2
// play against 1 and 3; at six, 0 and 3, 1 and 4, 2 and 5 are teams.
std::span<const int> chipTable(int players);
// Chip number of turn index `turnIndex`, or 0 when the count or the index is not in the table.
int chipForTurn(int players, int turnIndex);

// Turn index of the next mover named by a move record or a pass: `next` itself when it is
// a turn index of the match, otherwise 0 (the turn wraps to the first participant).
int wrapTurnIndex(int next, int players);

// Online seating (`settingAccordingToNumberOfPlayer`): seat index 0 is the local device's.
struct SeatAssignment {
    int turnIndex;  // (myTurn + seatIndex) % players
    int playerId;   // turnIndex + 1
    int chip;
    std::string_view colour;
};
// Nothing when the player count is not in the table or an index is out of range.
std::optional<SeatAssignment> seatAssignment(int players, int myTurn, int seatIndex);

// `turnOrder`: "P1".."P6" by seat index; empty outside 0..5.
std::string_view seatTurnLabel(int seatIndex);
inline constexpr std::string_view kLocalTurnLabel = "P1";
inline constexpr std::string_view kComputerTurnLabel = "C";
inline constexpr int kMoveSeconds = 30;

}  // namespace quintara::rules
