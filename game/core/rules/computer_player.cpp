/*
 * Pairs randomly picked cards of a hand with the first board cell that accepts them.
 * chooseComputerMove owns the random picks and the scan order, and computerActionOnCell judges one
 * card on one cell. Neither changes the board or the hand; the result only describes the play.
 */
#include "core/rules/computer_player.h"

namespace quintara::rules {
namespace {

PlayAction computerActionOnCell(const Cell& cell, const HandCard& card, int computerChip) {
    if (!card.flags.isJack) {
        // Corners never take a play; the exact-name test alone cannot meet one with real cards.
        if (cell.isCorner() || cell.hasChip() || !(cell.card == card.name)) return PlayAction::None;
        return PlayAction::PlaceChip;
    }
    if (cell.isCorner()) return PlayAction::None;
    // Chips in a finished sequence stay put. A one-eyed jack that fails here falls through to the
    // next test, which needs the two-eyed flag.
    if (card.flags.isOneEyeJack && cell.hasChip() && cell.chipOwner != computerChip &&
        !cell.inSequence) {
        return PlayAction::RemoveChip;
    }
    if (card.flags.isTwoEyeJack && !cell.hasChip()) return PlayAction::PlaceChip;
    return PlayAction::None;
}

}  // namespace

std::optional<ComputerMove> chooseComputerMove(const BoardState& board,
                                               std::span<const HandCard> hand, int computerChip,
                                               const RandomSource& random) {
    // Picks can repeat, so nullopt does not prove the hand unplayable: with 7 cards, all 7 tries
    // may hit the same blocked card.
    const std::size_t attempts = hand.size();
    for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
        const std::size_t pick = randomBelow(random, static_cast<std::uint32_t>(hand.size()));
        const HandCard& card = hand[pick];
        for (int index = 0; index < kCellCount; ++index) {
            const PlayAction action =
                computerActionOnCell(board.atIndex(index), card, computerChip);
            if (action != PlayAction::None) return ComputerMove{pick, coordOfIndex(index), action};
        }
    }
    return std::nullopt;
}

}  // namespace quintara::rules
