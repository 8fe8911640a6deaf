// The computer's levels: the stored level names, Easy as the original computer, whole
// matches between the levels, and the plays that matter (a winning sequence, a block).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/rules/rules.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::boardFromRows;
using testing::card;

RandomSource generatorSource(std::mt19937& generator) {
    return [&generator] { return static_cast<std::uint32_t>(generator()); };
}

std::string nameAt(const BoardState& board, int x, int y) {
    return formatCardName(board.at(x, y).card);
}

TEST(ComputerLevelKey, StoredTextsReadBackAndAnythingElseIsEasy) {
    struct Case {
        std::string_view key;
        ComputerLevel level;
    };
    for (const Case c : {Case{"EASY", ComputerLevel::Easy}, Case{"MEDIUM", ComputerLevel::Medium},
                         Case{"HARD", ComputerLevel::Hard}, Case{"", ComputerLevel::Easy},
                         Case{"hard", ComputerLevel::Easy}, Case{"MEDIUM ", ComputerLevel::Easy},
                         Case{"Expert", ComputerLevel::Easy}}) {
        EXPECT_EQ(computerLevelFromKey(c.key), c.level) << c.key;
    }
    for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Medium, ComputerLevel::Hard})
        EXPECT_EQ(computerLevelFromKey(computerLevelKey(level)), level);
    EXPECT_EQ(computerLevelName(ComputerLevel::Hard), "Hard");
}

// Whole matches: every pairing ends by a third sequence or the pile, and no seat is ever
// refused a play. Easy's answers are compared with the original computer's on the same
// random numbers at every one of its turns.
TEST(LevelMatches, EveryPairingPlaysLegalMatchesToTheirEnd) {
    struct Pairing {
        ComputerLevel first, second;
        int matches;
    };
    int easyTurns = 0;
    for (const Pairing p : {Pairing{ComputerLevel::Medium, ComputerLevel::Easy, 12},
                            Pairing{ComputerLevel::Easy, ComputerLevel::Hard, 3},
                            Pairing{ComputerLevel::Hard, ComputerLevel::Medium, 3}}) {
        for (int seed = 1; seed <= p.matches; ++seed) {
            const SeatChooser level = levelChooser({p.first, p.second}, seed);
            const std::array<ComputerLevel, 2> levels{p.first, p.second};
            const SeatChooser checked = [&](int seat, const TableView& view) {
                if (levels[static_cast<std::size_t>(seat)] == ComputerLevel::Easy) {
                    testing::ScriptedRandom a({5, 2, 9, 1, 7, 3, 8, 4});
                    testing::ScriptedRandom b({5, 2, 9, 1, 7, 3, 8, 4});
                    const auto viaLevel = chooseLevelMove(ComputerLevel::Easy, view, a.source());
                    const auto original =
                        chooseComputerMove(view.board, view.hand, view.chip, b.source());
                    EXPECT_EQ(viaLevel.has_value(), original.has_value());
                    if (viaLevel && original) {
                        EXPECT_EQ(viaLevel->handIndex, original->handIndex);
                        EXPECT_EQ(viaLevel->cell, original->cell);
                        EXPECT_EQ(viaLevel->action, original->action);
                    }
                    EXPECT_EQ(a.calls(), b.calls());
                    ++easyTurns;
                }
                return level(seat, view);
            };
            const LevelMatchResult result =
                playLevelMatch(static_cast<std::uint32_t>(seed), checked);
            EXPECT_FALSE(result.illegalPlay) << "seed " << seed;
            EXPECT_GT(result.plays, 20);
            if (result.winnerSeat >= 0 && !result.endedByPile) {
                EXPECT_GE(result.sequences[static_cast<std::size_t>(result.winnerSeat)],
                          kSequencesToWin);
            }
        }
    }
    EXPECT_GT(easyTurns, 200);
}

// What seat 1 is told of seat 0's hand: exactly the cards seat 0 drew while they lay face
// up and still holds; and seat 0 is told of its next card while it lies face up. The next card is
// hidden once seat 0 has drawn, so after a pass of seat 1 seat 0 draws a card nobody saw. Seat 1
// passes every third turn; what seat 0 drew is read from its hand at its next turn.
TEST(LevelMatches, TheSecondSeatKnowsOnlyTheDrawsThatLayFaceUp) {
    struct Turn {
        int seat;
        std::vector<int> ids;  // seat 0: its hand; seat 1: the known cards of seat 0
        std::optional<ComputerMove> move;
        int nextId = -1;  // seat 0: the next card it is told of
    };
    auto idsOf = [](std::span<const HandCard> cards) {
        std::vector<int> ids;
        for (const HandCard& c : cards) ids.push_back(c.cardId);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    int hiddenDraws = 0;  // checked after seat 0 drew a hidden card
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const SeatChooser medium =
            levelChooser({ComputerLevel::Medium, ComputerLevel::Medium}, seed);
        std::vector<Turn> turns;
        int ownTurns = 0;
        playLevelMatch(seed, [&](int seat, const TableView& view) {
            std::optional<ComputerMove> move;
            if (seat == 0 || ++ownTurns % 3 != 0) move = medium(seat, view);
            turns.push_back({seat, idsOf(seat == 0 ? view.hand : view.opponentKnownCards), move,
                             view.ownNextCard ? view.ownNextCard->cardId : -1});
            return move;
        });
        // Replays seat 0's draws: a draw lay face up unless seat 0 had drawn last.
        std::vector<int> faceUp;
        bool seat0DrewLast = false;
        bool drawFaceUp = false;  // of seat 0's last turn
        const Turn* lastOfSeat0 = nullptr;
        for (std::size_t t = 0; t < turns.size(); ++t) {
            const Turn& turn = turns[t];
            if (turn.seat == 0) {
                drawFaceUp = turn.move && !seat0DrewLast;
                if (turn.move) seat0DrewLast = true;
                lastOfSeat0 = &turn;
                continue;
            }
            if (turn.move) seat0DrewLast = false;
            // Seat 0's hand now: its next turn's hand (the match may end before it).
            const Turn* next = nullptr;
            for (std::size_t u = t + 1; u < turns.size() && !next; ++u)
                if (turns[u].seat == 0) next = &turns[u];
            if (!lastOfSeat0 || !next) continue;
            if (lastOfSeat0->move) {
                int drawn = -1;
                for (int id : next->ids)
                    if (std::find(lastOfSeat0->ids.begin(), lastOfSeat0->ids.end(), id) ==
                        lastOfSeat0->ids.end())
                        drawn = id;
                if (drawFaceUp) faceUp.push_back(drawn);
                // Seat 0 itself is told of its next card exactly while it lies face up.
                EXPECT_EQ(lastOfSeat0->nextId, drawFaceUp ? drawn : -1)
                    << "seed " << seed << ", turn " << t;
            }
            std::vector<int> expected;
            for (int id : next->ids)
                if (std::find(faceUp.begin(), faceUp.end(), id) != faceUp.end())
                    expected.push_back(id);
            EXPECT_EQ(turn.ids, expected) << "seed " << seed << ", turn " << t;
            hiddenDraws += lastOfSeat0->move && !drawFaceUp;
        }
    }
    EXPECT_GT(hiddenDraws, 10);
}

// clang-format off
// Blue (the computer) has four in row 5 from (1, 5) to (4, 5); Green has four in column 8
// from (8, 1) to (8, 4), open at (8, 0) and (8, 5).
constexpr testing::Rows kWinOrBlock{
    "*........*",
    "........1.",
    "........1.",
    "........1.",
    "........1.",
    ".2222.....",
    "..........",
    "..........",
    "..........",
    "*........*",
};
// Green's open four in row 7, (2, 7) to (5, 7): (1, 7) and (6, 7) each complete it.
constexpr testing::Rows kGreenOpenFour{
    "*........*",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..1111....",
    "..........",
    "*........*",
};
// Green's four in the bottom row with the corner: (6, 9) to (8, 9) and (9, 9); the only cell
// that completes it is (5, 9). Blue has three in column 2, (2, 2) to (2, 4).
constexpr testing::Rows kGreenFourAtTheCorner{
    "*........*",
    "..........",
    "..2.......",
    "..2.......",
    "..2.......",
    "..........",
    "..........",
    "..........",
    "..........",
    "*.....111*",
};
// clang-format on

struct PlayCase {
    ComputerLevel level;
    std::uint32_t seed;
    bool drawsSeen = false;  // Hard then searches the opponent's answers
};

class KeyPlays : public ::testing::TestWithParam<PlayCase> {
  protected:
    std::optional<ComputerMove> choose(const BoardState& board, const std::vector<HandCard>& hand,
                                       SequenceCounts counts) {
        const Deck deck = Deck::fromNames(classicDrawPile());
        const TableView view{board,
                             hand,
                             kComputerChip,
                             kLocalChipOffline,
                             counts,
                             deck.cards(),
                             {},
                             {},
                             7,
                             60,
                             {},
                             GetParam().drawsSeen,
                             {}};
        std::mt19937 generator(GetParam().seed);
        return chooseLevelMove(GetParam().level, view, generatorSource(generator));
    }
};

TEST_P(KeyPlays, TheThirdSequenceIsTakenBeforeABlock) {
    BoardState board = boardFromRows(kWinOrBlock);
    SequenceCounts counts;
    counts.byChip[kComputerChip] = 2;
    counts.byChip[kLocalChipOffline] = 2;
    // The cards of both of Green's open cells, Blue's winning cell, and a two-eyed jack that
    // also wins at (0, 5).
    const std::vector<HandCard> hand{card(nameAt(board, 8, 0), 201), card(nameAt(board, 8, 5), 202),
                                     card(nameAt(board, 5, 5), 203), card("d 11", 204)};
    const auto move = choose(board, hand, counts);
    ASSERT_TRUE(move.has_value());
    ASSERT_EQ(move->action, PlayAction::PlaceChip);
    ASSERT_TRUE(applyPlay(board, move->action, move->cell.x, move->cell.y, kComputerChip));
    EXPECT_EQ(checkSequencesAt(board, move->cell.x, move->cell.y, kComputerChip, counts).winner,
              kComputerChip)
        << "played at (" << move->cell.x << ", " << move->cell.y << ")";
}

TEST_P(KeyPlays, GreensFourIsBlockedRatherThanBlueBuildingItsOwn) {
    const BoardState board = boardFromRows(kGreenFourAtTheCorner);
    // The blocking card, the card that makes Blue's four at (2, 5), and one far away.
    const std::vector<HandCard> hand{card(nameAt(board, 2, 5), 201), card(nameAt(board, 5, 9), 202),
                                     card(nameAt(board, 6, 1), 203)};
    const auto move = choose(board, hand, SequenceCounts{});
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->cell, (Coord{5, 9}));
    EXPECT_EQ(move->handIndex, 1u);
}

// Medium takes the chip whatever the counts. Hard weighs the jack against Blue's own four (in
// playouts from this board with no sequence yet, Blue's four wins a little more often than
// the removal), so it is asked when Green's four would win the match.
TEST_P(KeyPlays, AOneEyedJackTakesAChipOfGreensFourWhenNothingElseBlocksIt) {
    const BoardState board = boardFromRows(kGreenFourAtTheCorner);
    const std::vector<HandCard> hand{card(nameAt(board, 2, 5), 201), card("s 11", 202),
                                     card(nameAt(board, 6, 1), 203)};
    SequenceCounts counts;
    if (GetParam().level == ComputerLevel::Hard) counts.byChip[kLocalChipOffline] = 2;
    const auto move = choose(board, hand, counts);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->action, PlayAction::RemoveChip);
    EXPECT_EQ(move->cell.y, 9);
    EXPECT_GE(move->cell.x, 6);
}

TEST_P(KeyPlays, AnOpenFourIsBlockedAtTheEndItsCardFits) {
    const BoardState board = boardFromRows(kGreenOpenFour);
    const std::vector<HandCard> hand{card(nameAt(board, 6, 7), 201), card(nameAt(board, 8, 1), 202),
                                     card(nameAt(board, 1, 2), 203)};
    const auto move = choose(board, hand, SequenceCounts{});
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->cell, (Coord{6, 7}));
}

std::string playCaseName(const ::testing::TestParamInfo<PlayCase>& info) {
    return std::string(computerLevelName(info.param.level)) + std::to_string(info.param.seed) +
           (info.param.drawsSeen ? "Searching" : "");
}

INSTANTIATE_TEST_SUITE_P(MediumAndHard, KeyPlays,
                         ::testing::Values(PlayCase{ComputerLevel::Medium, 1},
                                           PlayCase{ComputerLevel::Medium, 2},
                                           PlayCase{ComputerLevel::Hard, 1},
                                           PlayCase{ComputerLevel::Hard, 2},
                                           PlayCase{ComputerLevel::Hard, 1, true},
                                           PlayCase{ComputerLevel::Hard, 2, true},
                                           PlayCase{ComputerLevel::Hard, 3, true}),
                         playCaseName);

// Random positions: chips of both colours (some in sequences), a hand with jacks and cheated
// cards, cards played, known opponent cards, maybe the seat's next card, any pile. Medium and Hard
// (judging one ply, and searching with a small budget) name a play the rules accept with the action
// they name, and play whenever a card of the hand can be played.
TEST(LevelPlays, AreLegalOnRandomPositions) {
    std::mt19937 generator(20261224);
    auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(generator() % n); };
    const Deck deck = Deck::fromNames(classicDrawPile());
    const auto pile = deck.cards();
    SearchBudget small;
    small.deals = 2;
    small.candidates = 3;
    int moves = 0, searched = 0;
    for (int position = 0; position < 60; ++position) {
        BoardState board = *BoardState::fromNames(classicBoardCards());
        const std::uint32_t density = 2 + below(6);
        for (int i = 0; i < kCellCount; ++i) {
            const Coord c = coordOfIndex(i);
            if (isCornerPosition(c.x, c.y) || below(10) >= density) continue;
            board.atIndex(i).chipOwner = static_cast<std::uint8_t>(1 + below(2));
            board.atIndex(i).inSequence = below(8) == 0;
        }
        board.refreshMasks();
        std::vector<std::size_t> order(pile.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), generator);
        std::size_t next = 0;
        auto take = [&](std::size_t n) {
            std::vector<HandCard> cards;
            for (std::size_t k = 0; k < n && next < order.size(); ++k)
                cards.push_back(pile[order[next++]]);
            return cards;
        };
        std::vector<HandCard> hand = take(1 + below(8));
        for (HandCard& c : hand)
            if (below(12) == 0) convertToOneEyedJack(c.flags);
        const std::vector<HandCard> played = take(below(40));
        const std::vector<HandCard> known = take(below(4));
        SequenceCounts counts;
        counts.byChip[kComputerChip] = static_cast<int>(below(3));
        counts.byChip[kLocalChipOffline] = static_cast<int>(below(3));
        const bool drawsSeen = below(2) == 0;
        std::optional<HandCard> ownNext;
        if (below(3) == 0) {
            const std::vector<HandCard> drawn = take(1);
            if (!drawn.empty()) ownNext = drawn[0];
        }
        const TableView view{board,
                             hand,
                             kComputerChip,
                             kLocalChipOffline,
                             counts,
                             pile,
                             played,
                             known,
                             static_cast<int>(known.size() + below(5)),
                             static_cast<int>(below(60)),
                             {},
                             drawsSeen,
                             ownNext};
        bool playable = false;
        for (const HandCard& c : hand) playable = playable || isPlayable(board, c, kComputerChip);
        std::mt19937 a(position), b(position);
        const std::optional<ComputerMove> medium =
            chooseLevelMove(ComputerLevel::Medium, view, generatorSource(a));
        SearchStats stats;
        const std::optional<ComputerMove> hard =
            chooseHardMove(view, generatorSource(b), small, {}, &stats);
        searched += stats.simulatedPlies > 0;
        for (const auto& move : {medium, hard}) {
            ASSERT_EQ(move.has_value(), playable) << "position " << position;
            if (!move) continue;
            ASSERT_LT(move->handIndex, hand.size());
            EXPECT_NE(move->action, PlayAction::None);
            EXPECT_EQ(playActionFor(board, hand[move->handIndex], move->cell.x, move->cell.y,
                                    kComputerChip),
                      move->action)
                << "position " << position;
            ++moves;
        }
    }
    EXPECT_GT(moves, 80);
    EXPECT_GT(searched, 10);
}

// Mid-match positions: Hard's move follows from the view and the random numbers alone.
TEST(HardLevel, TheSameSeedGivesTheSameMove) {
    int compared = 0;
    for (std::uint32_t match = 1; match <= 3; ++match) {
        const SeatChooser medium =
            levelChooser({ComputerLevel::Medium, ComputerLevel::Medium}, match);
        const SeatChooser probe = [&](int seat, const TableView& view) {
            if (compared < 30 * static_cast<int>(match) && view.pileSize % 7 == 0) {
                std::mt19937 a(99), b(99);
                SearchStats stats;
                const auto first = chooseHardMove(view, generatorSource(a), {}, {}, &stats);
                const auto second = chooseHardMove(view, generatorSource(b));
                EXPECT_EQ(first.has_value(), second.has_value());
                if (first && second) {
                    EXPECT_EQ(first->handIndex, second->handIndex);
                    EXPECT_EQ(first->cell, second->cell);
                    EXPECT_EQ(first->action, second->action);
                }
                EXPECT_LE(stats.simulatedPlies,
                          SearchBudget{}.deals * SearchBudget{}.candidates * SearchBudget{}.plies);
                ++compared;
            }
            return medium(seat, view);
        };
        playLevelMatch(match, probe);
    }
    EXPECT_GE(compared, 20);
}

}  // namespace
}  // namespace quintara::rules
