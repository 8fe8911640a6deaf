// Random legal plays on the pure rules, match after match, on one core; and the cost of a
// move of the computer's levels.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/rules.h"

namespace {
std::int64_t allocations = 0;  // counted by the replacement operator new below
}  // namespace

// GCC takes the malloc/free pair of a replaced operator new/delete for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace quintara::rules;

// A small fast generator (xorshift32) behind the same random-source type the game passes.
struct XorShift {
    std::uint32_t state;
    std::uint32_t operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// One offline-shaped match between chips 1 and 2, restarted when it ends. Nothing in a
// play allocates: the board is a fixed array, the deck and hands keep their capacity.
class BenchMatch {
  public:
    explicit BenchMatch(const RandomSource& random)
        : random_(random),
          freshBoard_(*BoardState::fromNames(classicBoardCards())),
          freshDeck_(Deck::fromNames(classicDrawPile())) {
        for (Hand& hand : hands_) hand.reserve(kOfflineHandSize + 1);
        restart();
    }

    // One turn of the side to move: a random playable card on a random cell that takes it.
    // Returns false when the side had nothing to play.
    template <typename Choose>
    bool turn(Choose&& choose) {
        const int chip = mover_ + 1;
        Hand& hand = hands_[mover_];
        const std::optional<ComputerMove> move = choose(board_, hand, chip);
        mover_ ^= 1;
        if (!move) {
            if (++passes_ >= 2) finish(false);
            return false;
        }
        passes_ = 0;
        applyPlay(board_, move->action, move->cell.x, move->cell.y, chip);
        bool won = false;
        if (move->action == PlayAction::PlaceChip) {
            won = checkSequencesAt(board_, move->cell.x, move->cell.y, chip, counts_).winner != 0;
        }
        removeFromHand(hand, hand[move->handIndex].cardId);
        refillHand(hand, deck_, nextCard_, random_);
        if (won || deck_.empty()) finish(won);
        return true;
    }

    std::int64_t wins = 0;
    std::int64_t endsOfPile = 0;

  private:
    void finish(bool won) {
        (won ? wins : endsOfPile) += 1;
        restart();
    }

    void restart() {
        board_ = freshBoard_;
        deck_ = freshDeck_;  // copy-assignment reuses the capacity
        for (Hand& hand : hands_) {
            hand.clear();
            for (int k = 0; k < kOfflineHandSize; ++k) hand.push_back(*deck_.drawRandom(random_));
        }
        nextCard_ = deck_.drawRandom(random_);
        counts_ = {};
        mover_ = 0;
        passes_ = 0;
    }

    const RandomSource& random_;
    const BoardState freshBoard_;
    const Deck freshDeck_;
    BoardState board_;
    Deck deck_;
    Hand hands_[2];
    std::optional<HandCard> nextCard_;
    SequenceCounts counts_;
    int mover_ = 0;
    int passes_ = 0;
};

// The play of hand card `i` on the `pick`-th cell (0-based, in index order) of its targets.
ComputerMove playOnTarget(const BoardState& board, const Hand& hand, std::size_t i,
                          const CellSet& targets, std::size_t pick, int chip) {
    int index = 0;
    for (; index < kCellCount; ++index)
        if (targets.test(static_cast<std::size_t>(index)) && pick-- == 0) break;
    const Coord cell = coordOfIndex(index);
    return ComputerMove{i, cell, playActionFor(board, hand[i], cell.x, cell.y, chip)};
}

// A uniformly random legal play: the first playable card from a random start in the hand,
// then a random cell among its targets.
std::optional<ComputerMove> randomLegalPlay(const BoardState& board, const Hand& hand, int chip,
                                            const RandomSource& random) {
    const std::size_t n = hand.size();
    if (n == 0) return std::nullopt;
    const std::size_t first = random() % n;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (first + k) % n;
        const CellSet targets = legalTargets(board, hand[i], chip);
        const std::size_t count = targets.count();
        if (count == 0) continue;
        return playOnTarget(board, hand, i, targets, random() % count, chip);
    }
    return std::nullopt;
}

// `allocationsBefore` is taken once the match is set up, so the figure covers the plays
// and the restarts of later matches.
void reportRates(benchmark::State& state, std::int64_t plays, const BenchMatch& match,
                 std::int64_t allocationsBefore) {
    state.counters["allocs/play"] = static_cast<double>(allocations - allocationsBefore) /
                                    static_cast<double>(std::max<std::int64_t>(1, plays));
    state.SetItemsProcessed(plays);
    state.counters["plays/s"] =
        benchmark::Counter(static_cast<double>(plays), benchmark::Counter::kIsRate);
    state.counters["matches/s"] = benchmark::Counter(
        static_cast<double>(match.wins + match.endsOfPile), benchmark::Counter::kIsRate);
    state.counters["won share"] =
        static_cast<double>(match.wins) /
        static_cast<double>(std::max<std::int64_t>(1, match.wins + match.endsOfPile));
}

// Match after match, each side choosing its plays with `choose`.
template <typename Choose>
void playMatches(benchmark::State& state, std::uint32_t seed, Choose&& choose) {
    XorShift engine{seed};
    const RandomSource random = [&engine] { return engine(); };
    BenchMatch match(random);
    const std::int64_t allocationsBefore = allocations;
    std::int64_t plays = 0;
    for (auto _ : state) {
        plays += match.turn([&](const BoardState& board, const Hand& hand, int chip) {
            return choose(board, hand, chip, random);
        });
    }
    reportRates(state, plays, match, allocationsBefore);
}

void BM_RandomLegalPlays(benchmark::State& state) {
    playMatches(
        state, 0x9E3779B9u,
        [](const BoardState& board, const Hand& hand, int chip, const RandomSource& random) {
            return randomLegalPlay(board, hand, chip, random);
        });
}
BENCHMARK(BM_RandomLegalPlays);

// Uniform over every legal card-and-cell play of the hand: the targets of every card, one
// pick among all of them.
std::optional<ComputerMove> uniformLegalPlay(const BoardState& board, const Hand& hand, int chip,
                                             const RandomSource& random) {
    std::array<CellSet, kOfflineHandSize + 1> targets;
    const std::size_t n = std::min(hand.size(), targets.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        targets[i] = legalTargets(board, hand[i], chip);
        total += targets[i].count();
    }
    if (total == 0) return std::nullopt;
    std::size_t pick = random() % total;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t count = targets[i].count();
        if (pick < count) return playOnTarget(board, hand, i, targets[i], pick, chip);
        pick -= count;
    }
    return std::nullopt;
}

void BM_UniformRandomLegalPlays(benchmark::State& state) {
    playMatches(
        state, 0x9E3779B9u,
        [](const BoardState& board, const Hand& hand, int chip, const RandomSource& random) {
            return uniformLegalPlay(board, hand, chip, random);
        });
}
BENCHMARK(BM_UniformRandomLegalPlays);

// One call of the legality scan for a card on a board half full of chips.
void BM_LegalTargets(benchmark::State& state) {
    XorShift engine{0x2545F491u};
    BoardState board = *BoardState::fromNames(classicBoardCards());
    for (int i = 0; i < kCellCount; ++i) {
        const Coord c = coordOfIndex(i);
        if (engine() % 2 == 0) board.placeChip(c.x, c.y, 1 + static_cast<int>(engine() % 2));
    }
    const Deck deck = Deck::fromNames(classicDrawPile());
    std::size_t k = 0, sum = 0;
    for (auto _ : state) {
        const HandCard& card = deck.cards()[k++ % deck.cards().size()];
        sum += legalTargets(board, card, 1).count();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LegalTargets);

// Both sides play as the computer opponent does.
void BM_ComputerAgainstComputer(benchmark::State& state) {
    playMatches(
        state, 0x2545F491u,
        [](const BoardState& board, const Hand& hand, int chip, const RandomSource& random) {
            return chooseComputerMove(board, hand, chip, random);
        });
}
BENCHMARK(BM_ComputerAgainstComputer);

// The sequence check alone, at every cell of a board three-quarters full of one colour.
void BM_SequenceCheck(benchmark::State& state) {
    XorShift engine{12345u};
    BoardState dense = *BoardState::fromNames(classicBoardCards());
    for (int index = 0; index < kCellCount; ++index) {
        const std::uint32_t r = engine();
        dense.atIndex(index).chipOwner = static_cast<std::uint8_t>(r % 4 == 0 ? 2 : 1);
        dense.atIndex(index).inSequence = r % 16 == 0;
    }
    std::int64_t checks = 0;
    for (auto _ : state) {
        BoardState board = dense;
        SequenceCounts counts;
        for (int index = 0; index < kCellCount; ++index) {
            const Coord c = coordOfIndex(index);
            benchmark::DoNotOptimize(checkSequencesAt(board, c.x, c.y, 1, counts));
        }
        checks += kCellCount;
    }
    state.counters["checks/s"] =
        benchmark::Counter(static_cast<double>(checks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceCheck);

// Positions of the computer's seat (which sees the player's draws) taken from seeded matches
// between Medium seats, with everything its view points into.
struct SavedView {
    BoardState board;
    std::vector<HandCard> hand, deck, played, known;
    std::vector<BoardPlay> history;
    SequenceCounts counts;
    int opponentHandSize = 0, pileSize = 0;

    TableView view() const {
        return {board,  hand,  kComputerChip,    kLocalChipOffline, counts,  deck,
                played, known, opponentHandSize, pileSize,          history, true,
                {}};
    }
};

const std::vector<SavedView>& computerSeatViews() {
    static const std::vector<SavedView> views = [] {
        std::vector<SavedView> saved;
        for (std::uint32_t match = 1; match <= 4; ++match) {
            const SeatChooser medium =
                levelChooser({ComputerLevel::Medium, ComputerLevel::Medium}, match);
            playLevelMatch(match, [&](int seat, const TableView& v) {
                if (seat == 1)
                    saved.push_back({v.board,
                                     {v.hand.begin(), v.hand.end()},
                                     {v.deckCards.begin(), v.deckCards.end()},
                                     {v.playedCards.begin(), v.playedCards.end()},
                                     {v.opponentKnownCards.begin(), v.opponentKnownCards.end()},
                                     {v.history.begin(), v.history.end()},
                                     v.counts,
                                     v.opponentHandSize,
                                     v.pileSize});
                return medium(seat, v);
            });
        }
        return saved;
    }();
    return views;
}

// One move of a level at the computer's seat, over the positions of whole matches.
void BM_LevelMove(benchmark::State& state) {
    const auto level = static_cast<ComputerLevel>(state.range(0));
    const std::vector<SavedView>& views = computerSeatViews();
    XorShift engine{0x9E3779B9u};
    const RandomSource random = [&engine] { return engine(); };
    std::size_t k = 0;
    const std::int64_t allocationsBefore = allocations;
    for (auto _ : state) {
        const TableView view = views[k++ % views.size()].view();
        benchmark::DoNotOptimize(chooseLevelMove(level, view, random));
    }
    state.counters["allocs/move"] = static_cast<double>(allocations - allocationsBefore) /
                                    static_cast<double>(std::max<std::size_t>(k, 1));
    state.SetLabel(std::string(computerLevelName(level)) + ", " + std::to_string(views.size()) +
                   " positions");
}
BENCHMARK(BM_LevelMove)
    ->Arg(static_cast<int>(ComputerLevel::Medium))
    ->Arg(static_cast<int>(ComputerLevel::Hard))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
