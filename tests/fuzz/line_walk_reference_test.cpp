// The fuzzer's comparison over seeded random boards, so that every test run makes it.
#include "line_walk_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quintara::fuzz {
namespace {

TEST(LineWalkReference, AgreesOnSeededRandomBoards) {
    std::mt19937 engine(20240611);
    std::vector<std::uint8_t> bytes(103);
    int sequences = 0;
    int reuseRejections = 0;
    for (int board = 0; board < 4000; ++board) {
        // Vary the share of sequence cells from board to board.
        const std::uint32_t reuseShare = engine() % 4;
        for (std::uint8_t& b : bytes) {
            b = static_cast<std::uint8_t>(engine());
            if (engine() % 4 >= reuseShare) b &= 0x7F;
        }
        const Comparison comparison = compareWithReference(boardFromBytes(bytes));
        ASSERT_TRUE(comparison.mismatch.empty())
            << "board " << board << ": " << comparison.mismatch;
        sequences += comparison.sequences;
        reuseRejections += comparison.reuseRejections;
    }
    // The boards reach both sides of the rule.
    EXPECT_GT(sequences, 0);
    EXPECT_GT(reuseRejections, 0);
}

TEST(LineWalkReference, ReferenceSeesTheCornerAsTheChip) {
    FuzzBoard input = boardFromBytes({});
    for (int index = 0; index < 100; ++index) input.board.atIndex(index).chipOwner = 0;
    for (int x = 1; x <= 4; ++x) input.board.at(x, 0).chipOwner = 3;
    const auto ids = referenceSequence(input.board, 4, 0, rules::Direction::Horizontal, 3);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ((*ids)[0], 1);  // cardId of the corner (0, 0)
    EXPECT_FALSE(referenceSequence(input.board, 4, 0, rules::Direction::Horizontal, 2).has_value());
}

}  // namespace
}  // namespace quintara::fuzz
