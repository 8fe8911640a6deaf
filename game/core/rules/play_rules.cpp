/*
 * Decides what a hand card does on a cell and carries that out on the board. The rule itself sits
 * in actionOnCell; playActionFor asks it for one cell, while legalTargets reaches the same answer
 * for the whole board from bit masks, or by asking it cell by cell when there are no masks. A
 * change to the rule must therefore be made in both places.
 */
#include "core/rules/play_rules.h"

namespace quintara::rules {
namespace {

PlayAction actionOnCell(const Cell& cell, const HandCard& card, int moverChip) {
    if (cell.isCorner()) return PlayAction::None;
    if (card.flags.isJack) {
        // The two jack tests cannot both hold, since one needs a cell without a chip and the other
        // a cell with one. A card with both flags thus gets a single action per cell.
        if (card.flags.isTwoEyeJack && !cell.hasChip()) return PlayAction::PlaceChip;
        if (card.flags.isOneEyeJack && cell.hasChip() && cell.chipOwner != moverChip &&
            !cell.inSequence) {
            return PlayAction::RemoveChip;
        }
        return PlayAction::None;
    }
    if (!cell.hasChip() && samePictureIgnoringCase(card.name, cell.card))
        return PlayAction::PlaceChip;
    return PlayAction::None;
}

}  // namespace

PlayAction playActionFor(const BoardState& board, const HandCard& card, int x, int y,
                         int moverChip) {
    if (!onBoard(x, y)) return PlayAction::None;
    return actionOnCell(board.at(x, y), card, moverChip);
}

CellSet legalTargets(const BoardState& board, const HandCard& card, int moverChip) {
    if (const BoardMasks* m = board.masks()) {
        const CellSet open = ~(m->occupied | m->corners);
        if (card.flags.isJack) {
            CellSet targets;
            if (card.flags.isTwoEyeJack) targets |= open;
            if (card.flags.isOneEyeJack) {
                // The range check guards the array index. With a number outside the range no chip
                // counts as the mover's own, which agrees with the chipOwner comparison in
                // actionOnCell.
                const CellSet own = isChipNumber(moverChip)
                                        ? m->owners[static_cast<std::size_t>(moverChip)]
                                        : CellSet();
                targets |= m->occupied & ~(own | m->inSequence | m->corners);
            }
            return targets;
        }
        // A name without a picture slot has no mask to look up and falls through to the scan
        // below.
        if (const int slot = BoardMasks::pictureSlot(card.name); slot >= 0)
            return m->pictures[static_cast<std::size_t>(slot)] & open;
    }
    CellSet targets;
    const auto cells = board.cells();
    for (int i = 0; i < kCellCount; ++i) {
        if (actionOnCell(cells[static_cast<std::size_t>(i)], card, moverChip) != PlayAction::None) {
            targets.set(static_cast<std::size_t>(i));
        }
    }
    return targets;
}

bool isPlayable(const BoardState& board, const HandCard& card, int moverChip) {
    // Without masks the loop can stop at the first cell that takes the card, where legalTargets
    // would visit the whole board.
    if (board.masks()) return legalTargets(board, card, moverChip).any();
    for (const Cell& cell : board.cells()) {
        if (actionOnCell(cell, card, moverChip) != PlayAction::None) return true;
    }
    return false;
}

// The card rules are not consulted here; the action should come from playActionFor or from a
// record, and the result is what the board reports.
bool applyPlay(BoardState& board, PlayAction action, int x, int y, int chip) {
    switch (action) {
        case PlayAction::PlaceChip:
            return board.placeChip(x, y, chip);
        case PlayAction::RemoveChip:
            return board.removeChip(x, y);
        case PlayAction::None:
            break;
    }
    return false;
}

}  // namespace quintara::rules
