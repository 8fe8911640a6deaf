#include "core/rules/board_state.h"

namespace quintara::rules {
namespace {

template <typename Name>
std::optional<BoardState> buildBoard(std::span<const Name> names) {
    if (names.size() < static_cast<std::size_t>(kCellCount)) return std::nullopt;
    BoardState board;
    for (int k = 0; k < kCellCount; ++k) {
        board.atIndex(k).card = parseCardName(names[static_cast<std::size_t>(k)]);
    }
    return board;
}

}  // namespace

std::optional<BoardState> BoardState::fromNames(std::span<const std::string> boardCards) {
    return buildBoard(boardCards);
}

std::optional<BoardState> BoardState::fromNames(std::span<const std::string_view> boardCards) {
    return buildBoard(boardCards);
}

bool BoardState::placeChip(int x, int y, int chip) {
    if (!onBoard(x, y) || !isChipNumber(chip)) return false;
    at(x, y).chipOwner = static_cast<std::uint8_t>(chip);
    return true;
}

bool BoardState::removeChip(int x, int y) {
    if (!onBoard(x, y) || !at(x, y).hasChip()) return false;
    at(x, y).chipOwner = 0;
    return true;
}

void BoardState::markCorners(int chip) {
    if (!isChipNumber(chip)) return;
    for (Coord corner : kCorners)
        at(corner.x, corner.y).chipOwner = static_cast<std::uint8_t>(chip);
}

}  // namespace quintara::rules
