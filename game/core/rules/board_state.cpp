/*
 * Keeps the board's cells and their bitset copies in step. `fromNames` fills the cells and derives
 * the masks once; after that the mutators write both sides together, which spares a full rebuild
 * per move. A direct write through the non-const `at` or `atIndex` withdraws the masks, and only
 * `refreshMasks` brings them back.
 */
#include "core/rules/board_state.h"

#include <utility>

namespace quintara::rules {
namespace {

template <typename Name>
std::optional<BoardState> buildBoard(std::span<const Name> names) {
    if (names.size() < static_cast<std::size_t>(kCellCount)) return std::nullopt;
    BoardState board;
    for (int k = 0; k < kCellCount; ++k) {
        board.atIndex(k).card = parseCardName(names[static_cast<std::size_t>(k)]);
    }
    // The writes through `atIndex` above set the masks aside; without this call `masks()` would
    // return nullptr for a new board.
    board.refreshMasks();
    return board;
}

}  // namespace

std::optional<BoardState> BoardState::fromNames(std::span<const std::string> boardCards) {
    return buildBoard(boardCards);
}

std::optional<BoardState> BoardState::fromNames(std::span<const std::string_view> boardCards) {
    return buildBoard(boardCards);
}

void BoardState::refreshMasks() {
    // The loop only sets bits, so old ones have to be cleared first.
    masks_ = {};
    for (int i = 0; i < kCellCount; ++i) {
        const Cell& c = cells_[static_cast<std::size_t>(i)];
        const auto bit = static_cast<std::size_t>(i);
        if (c.hasChip()) masks_.occupied.set(bit);
        if (isChipNumber(c.chipOwner)) masks_.owners[c.chipOwner].set(bit);
        if (c.inSequence) masks_.inSequence.set(bit);
        if (c.isCorner()) masks_.corners.set(bit);
        // Corner cards have suit 'j', which has no slot, so they appear in no picture set.
        if (const int slot = BoardMasks::pictureSlot(c.card); slot >= 0)
            masks_.pictures[static_cast<std::size_t>(slot)].set(bit);
    }
    masksValid_ = true;
}

namespace {

// Puts `chip` (0: none) on cell `index` of both the cells and the masks.
void setOwner(std::array<Cell, kCellCount>& cells, BoardMasks& masks, int index, int chip) {
    const auto bit = static_cast<std::size_t>(index);
    cells[bit].chipOwner = static_cast<std::uint8_t>(chip);
    masks.occupied[bit] = chip != 0;
    // Clears the other owners as well: putting chip 2 over chip 3 sets the bit in `owners[2]` and
    // drops it from `owners[3]`. Chip 0 clears it in all three.
    for (int c = kFirstChip; c <= kLastChip; ++c) masks.owners[c][bit] = c == chip;
}

const CellSet kCornerCells = [] {
    CellSet corners;
    for (Coord c : kCorners) corners[static_cast<std::size_t>(cellIndex(c.x, c.y))] = true;
    return corners;
}();

}  // namespace

bool BoardState::placeChip(int x, int y, int chip) {
    if (!onBoard(x, y) || !isChipNumber(chip)) return false;
    setOwner(cells_, masks_, cellIndex(x, y), chip);
    return true;
}

bool BoardState::removeChip(int x, int y) {
    // `std::as_const` selects the reading `at`; the writing one would invalidate the masks.
    if (!onBoard(x, y) || !std::as_const(*this).at(x, y).hasChip()) return false;
    setOwner(cells_, masks_, cellIndex(x, y), 0);
    return true;
}

// Replaces the corners' former owner, so they count for one chip at a time and have to be marked
// again before another chip is checked.
void BoardState::markCorners(int chip) {
    if (!isChipNumber(chip)) return;
    for (Coord corner : kCorners)
        cells_[static_cast<std::size_t>(cellIndex(corner.x, corner.y))].chipOwner =
            static_cast<std::uint8_t>(chip);
    masks_.occupied |= kCornerCells;
    for (int c = kFirstChip; c <= kLastChip; ++c) {
        if (c == chip)
            masks_.owners[c] |= kCornerCells;
        else
            masks_.owners[c] &= ~kCornerCells;
    }
}

void BoardState::markInSequence(int x, int y) {
    if (!onBoard(x, y)) return;
    const auto bit = static_cast<std::size_t>(cellIndex(x, y));
    cells_[bit].inSequence = true;
    masks_.inSequence[bit] = true;
}

}  // namespace quintara::rules
