// The eight-field move record exchanged between devices and stored as the entries of a
// room match: "senderTurn,row,column,suit,rank,nextCardIndex,nextTurn,chip".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/rules/board_coords.h"
#include "core/rules/hand_card.h"
#include "core/rules/play_rules.h"

namespace quintara::rules {

inline constexpr int kEmptyField = -9;                // a field that carries nothing
inline constexpr std::string_view kEmptySuit = "-9";  // the suit field when no card was played
inline constexpr int kNoNextCard = -1;                // nextCardIndex when the deck was empty

// `row` and `column` are the two board indices as the record names them: row = (cardId -
// 1) / 10 is the board's x, column = (cardId - 1) % 10 its y, so a receiver places on
// board[row][column].
struct MoveRecord {
    int senderTurn = 0;
    int row = kEmptyField;
    int column = kEmptyField;
    std::string suit{kEmptySuit};
    int rank = kEmptyField;
    int nextCardIndex = kNoNextCard;
    int nextTurn = 0;  // may equal the player count: it then means turn index 0
    int chip = kEmptyField;

    friend bool operator==(const MoveRecord&, const MoveRecord&) = default;
};

// "%d,%d,%d,%s,%d,%d,%d,%d".
std::string formatMoveRecord(const MoveRecord& record);

// Splits on ","; numbers read as plain decimals (a non-numeric field reads as 0). Fields
// after the eighth are ignored; fewer than eight give nothing.
std::optional<MoveRecord> parseMoveRecord(std::string_view text);

// The record of a play on cell `cardId` with `card` (`passTurn`): senderTurn = myTurn,
// nextTurn = myTurn + 1, chip = the local seat's chip number.
MoveRecord moveRecordForPlay(int myTurn, int cardId, CardName card, int nextCardIndex, int chip);

// A room match's pass: every card field empty, the previous record's nextCardIndex repeated.
MoveRecord roomPassRecord(int myTurn, int previousNextCardIndex, int chip);

// The first record of a room match ("0,-9,-9,-9,-9,%d,0,-9"): the first next card's deck
// position, and the first turn to turn index 0.
MoveRecord roomOpeningRecord(int firstNextCardIndex);

// Row and column of a board cell as the sender writes them (cell 10 is row 0, column 9).
constexpr Coord recordCellOf(int cardId) {
    return coordOfCardId(cardId);
}

// The card the record names for a play: the hand card's own suit and rank, except that a
// removal made with a card the cheat converted goes out as "h" 11. (A converted two-eyed
// jack that places a chip keeps its own name, so that receivers place it too.)
CardName recordCardFor(const HandCard& card, PlayAction action, bool convertedByCheat);

// What `updateTable` does with the board: nothing for suit "-9", a removal for suit "h" or
// "s" with rank 11, a placement of `chip` otherwise.
PlayAction recordAction(const MoveRecord& record);

// True when applying the record takes the card at nextCardIndex out of the deck: a card was
// played (suit not "-9") and the index is 0 or more.
bool recordDrawsNextCard(const MoveRecord& record);

}  // namespace quintara::rules
