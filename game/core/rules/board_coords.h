// Board ids and coordinates. `board[x][y]`: x the column (left to right), y the row (top to
// bottom), both 0..9. Cells are stored column by column, so index = x * 10 + y = cardId - 1.
#pragma once

#include <array>
#include <cstdint>

namespace quintara::rules {

inline constexpr int kBoardSide = 10;
inline constexpr int kCellCount = kBoardSide * kBoardSide;
inline constexpr int kFirstPileCardId = 201;    // draw-pile cards are 201, 202, ... in pile order
inline constexpr int kFirstBoardNodeTag = 600;  // board cells carry node tags 600..699
inline constexpr int kFirstHandNodeTag = 400;   // hand cards carry 400, 401, ... from the left

struct Coord {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const Coord&, const Coord&) = default;
};

constexpr bool onBoard(int x, int y) {
    return x >= 0 && x < kBoardSide && y >= 0 && y < kBoardSide;
}
constexpr int cellIndex(int x, int y) {
    return x * kBoardSide + y;
}
constexpr int cardIdOf(int x, int y) {
    return x * kBoardSide + y + 1;
}
constexpr bool isBoardCardId(int cardId) {
    return cardId >= 1 && cardId <= kCellCount;
}
// Inverse of cardIdOf; only meaningful for ids 1..100.
constexpr Coord coordOfCardId(int cardId) {
    return {(cardId - 1) / kBoardSide, (cardId - 1) % kBoardSide};
}
constexpr Coord coordOfIndex(int index) {
    return {index / kBoardSide, index % kBoardSide};
}

inline constexpr std::array<Coord, 4> kCorners{{{0, 0}, {9, 0}, {0, 9}, {9, 9}}};
constexpr bool isCornerPosition(int x, int y) {
    return (x == 0 || x == kBoardSide - 1) && (y == 0 || y == kBoardSide - 1);
}

constexpr int boardNodeTag(int x, int y) {
    return kFirstBoardNodeTag + cellIndex(x, y);
}
constexpr int pileCardId(int pilePosition) {
    return kFirstPileCardId + pilePosition;
}
constexpr int handNodeTag(int handPosition) {
    return kFirstHandNodeTag + handPosition;
}

}  // namespace quintara::rules
