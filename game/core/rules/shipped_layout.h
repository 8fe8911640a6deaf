// The board and draw pile the game ships: "card.plist" is written from them, and a server
// checks moves against them unless it is given another card list. `layoutDigest` names a
// layout in a few characters, so that a device and a server can tell they play one board.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quintara::rules {

std::span<const std::string_view>
shippedBoardCards();  // 100 names, entry k is x = k / 10, y = k % 10
std::span<const std::string_view> shippedDrawPile();  // 104 names

// 16 hexadecimal digits of a 64-bit FNV-1a hash over the board's names and then the pile's,
// each name followed by a line break and the two lists parted by "|".
template <class Names>
std::string layoutDigest(const Names& board, const Names& pile) {
    std::uint64_t h = 14695981039346656037ULL;
    auto eat = [&h](std::string_view text) {
        for (unsigned char c : text) {
            h ^= c;
            h *= 1099511628211ULL;
        }
    };
    for (const auto& n : board) {
        eat(n);
        eat("\n");
    }
    eat("|");
    for (const auto& n : pile) {
        eat(n);
        eat("\n");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
    return out;
}

}  // namespace quintara::rules
