// The fuzzer's positions for the computer's levels, a few thousand seeded ones in every run.
#include "level_position.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(LevelPositions, EveryLevelAnswersWithAPlayTheRulesAccept) {
    std::mt19937 generator(2026);
    std::vector<std::uint8_t> bytes(160);
    int asked[3] = {};
    for (int round = 0; round < 3000; ++round) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(generator());
        quintara::fuzz::LevelPosition position = quintara::fuzz::positionFromBytes(bytes);
        position.level = static_cast<quintara::rules::ComputerLevel>(round % 3);  // each in turn
        ASSERT_EQ(quintara::fuzz::checkLevelMove(position), "") << "round " << round;
        ++asked[static_cast<int>(position.level)];
    }
    for (int count : asked) EXPECT_EQ(count, 1000);
}

}  // namespace
