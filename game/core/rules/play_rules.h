// Which cells a hand card may be played on, and what the play does there.
#pragma once

#include <bitset>
#include <cstdint>

#include "core/rules/board_state.h"
#include "core/rules/hand_card.h"

namespace quintara::rules {

enum class PlayAction : std::uint8_t {
    None,        // the cell does not take the card: the tap does nothing
    PlaceChip,   // the mover's chip goes on the cell; a sequence check follows
    RemoveChip,  // the chip on the cell is taken off; no sequence check follows
};

// The rule of `card_compair` for a mover with chip number `moverChip` (offline the local
// player is 1; online the local seat's chip):
// - a corner cell (suit 'j') takes no card;
// - a card flagged jack is handled by its flags only, never by its picture: two-eyed on a
//   cell without chip places; one-eyed on a cell holding another colour's chip that is not
//   in a sequence removes; a cheated two-eyed jack (both flags) does either;
// - any other card places on a cell without chip that shows the same picture (suit letters
//   compared ignoring case).
// An off-board cell takes nothing. No allocation.
PlayAction playActionFor(const BoardState& board, const HandCard& card, int x, int y,
                         int moverChip);

// Every cell where playActionFor is not None: a few operations on the board's masks (a scan
// of the cells while they are set aside).
CellSet legalTargets(const BoardState& board, const HandCard& card, int moverChip);

// True when at least one cell takes the card.
bool isPlayable(const BoardState& board, const HandCard& card, int moverChip);

// Carries the action out on the board: PlaceChip puts `chip` on the cell, RemoveChip takes
// the chip off (its sequence flag stays). The caller runs the sequence check after a
// placement. False when nothing changed.
bool applyPlay(BoardState& board, PlayAction action, int x, int y, int chip);

}  // namespace quintara::rules
