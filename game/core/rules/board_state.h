// The state of the 100 board cells that the rules read and write: the card each cell shows,
// the chip on it and whether it belongs to a completed sequence. The scene keeps one of
// these beside its `Card` nodes and mirrors every change onto the nodes it draws.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/rules/board_coords.h"
#include "core/rules/card_name.h"

namespace quintara::rules {

inline constexpr int kFirstChip = 1;  // 1 Green, 2 Blue, 3 Red
inline constexpr int kLastChip = 3;
constexpr bool isChipNumber(int chip) {
    return chip >= kFirstChip && chip <= kLastChip;
}

struct Cell {
    CardName card;
    std::uint8_t chipOwner = 0;  // 0 empty, else the chip number
    bool inSequence = false;     // part of a completed sequence: its chip can no longer be removed

    constexpr bool hasChip() const { return chipOwner != 0; }
    constexpr bool isCorner() const { return isCornerCard(card); }
};

// Cells by index (cardId - 1).
using CellSet = std::bitset<kCellCount>;

// The cells as bitsets, so that the legality of a card is a few mask operations.
struct BoardMasks {
    CellSet occupied, inSequence, corners;
    std::array<CellSet, kLastChip + 1> owners{};  // by chip number; [0] stays empty
    // The cells showing each picture, suits c, d, h, s (either case) and numbers 0..15.
    static constexpr int kPictureSlots = 4 * 16;
    std::array<CellSet, kPictureSlots> pictures{};
    // The slot of a picture; -1 for a name outside the table.
    static constexpr int pictureSlot(CardName name) {
        const char s = (name.suit >= 'A' && name.suit <= 'Z')
                           ? static_cast<char>(name.suit - 'A' + 'a')
                           : name.suit;
        const int suit = s == 'c' ? 0 : s == 'd' ? 1 : s == 'h' ? 2 : s == 's' ? 3 : -1;
        if (suit < 0 || name.number < 0 || name.number > 15) return -1;
        return suit * 16 + name.number;
    }
};

class BoardState {
  public:
    BoardState() = default;  // 100 cells with no card name and no chip

    // `loadCards`: entry k of "BoardCards" is the cell x = k / 10, y = k % 10. Needs at
    // least 100 names (only the first 100 are used); fewer give nothing.
    static std::optional<BoardState> fromNames(std::span<const std::string> boardCards);
    static std::optional<BoardState> fromNames(std::span<const std::string_view> boardCards);

    // x, y must be on the board. A cell reached for writing may be changed behind the masks:
    // they are set aside until refreshMasks().
    const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(cellIndex(x, y))]; }
    Cell& at(int x, int y) {
        masksValid_ = false;
        return cells_[static_cast<std::size_t>(cellIndex(x, y))];
    }
    const Cell& atIndex(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    Cell& atIndex(int index) {
        masksValid_ = false;
        return cells_[static_cast<std::size_t>(index)];
    }
    std::span<const Cell, kCellCount> cells() const { return cells_; }

    // `chipData(true, chip)`. False (and no change) when off the board or not a chip number.
    bool placeChip(int x, int y, int chip);
    // `chipData(false, 0)` as `removePlacedChip` does: the sequence flag stays. False (and no
    // change) when off the board or the cell has no chip.
    bool removeChip(int x, int y);
    // The first step of every sequence check: the four corners get a chip of `chip`, so
    // they count for whoever is being checked.
    void markCorners(int chip);
    // The cell's chip belongs to a completed sequence. Off the board: nothing.
    void markInSequence(int x, int y);

    // The masks of the cells; nullptr while a cell may have been written directly.
    const BoardMasks* masks() const { return masksValid_ ? &masks_ : nullptr; }
    // Recomputes the masks from the cells.
    void refreshMasks();

  private:
    std::array<Cell, kCellCount> cells_{};
    BoardMasks masks_{};  // kept up to date by the mutators above
    bool masksValid_ = true;
};

}  // namespace quintara::rules
