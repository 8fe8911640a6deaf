// Board fixtures and random sources shared by the rules tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/board_state.h"
#include "core/rules/classic_layout.h"
#include "core/rules/hand_card.h"
#include "core/rules/random_source.h"

namespace quintara::rules::testing {

// A board drawn as ten rows of ten characters; row y is line y, column x is character x.
//   .  empty cell
//   1 2 3  a chip of that number
//   A B C  a chip of 1, 2, 3 that belongs to a completed sequence
//   *  a corner as the board starts (no chip)      @  a corner that belongs to a sequence
// Cell names come from the classic layout.
using Rows = std::array<std::string_view, 10>;

// clang-format off
inline constexpr Rows kEmptyRows{
    "*........*",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// clang-format on

BoardState boardFromRows(const Rows& rows);

// The board drawn back in the same characters (corners with a chip as their digit or letter).
std::string drawBoard(const BoardState& board);

// The first cell, in cardId order, of the classic board that shows `name`.
Coord firstCellShowing(const BoardState& board, std::string_view name);
// Both cells of the classic board that show `name`, in cardId order.
std::array<Coord, 2> cellsShowing(const BoardState& board, std::string_view name);

HandCard card(std::string_view name, int cardId = 201);
HandCard cheated(std::string_view name, int cardId = 201);  // after `one_eye_jack_cheat`

// Hands back the scripted values in order (then the last one again) and counts the calls.
class ScriptedRandom {
  public:
    explicit ScriptedRandom(std::vector<std::uint32_t> values);
    RandomSource source();
    int calls() const { return state_->calls; }

  private:
    struct State {
        std::vector<std::uint32_t> values;
        int calls = 0;
    };
    std::shared_ptr<State> state_;
};

// Names parameterised cases by their `what` text, letters and digits only.
struct NameByWhat {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& param) const {
        std::string name = param.param.what;
        for (char& ch : name) {
            const bool alnum =
                (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
            if (!alnum) ch = '_';
        }
        return name;
    }
};

// A seeded generator as a random source.
RandomSource seededSource(std::uint32_t seed);

}  // namespace quintara::rules::testing
