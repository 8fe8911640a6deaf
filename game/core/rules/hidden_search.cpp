#include "core/rules/hidden_search.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace quintara::rules {
namespace {

// The simulation's own generator (splitmix64), seeded from two numbers of the source.
class SplitMix {
  public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

  private:
    std::uint64_t state_;
};

inline constexpr std::size_t kMaxHand = 16;

// A hand in the simulation: fixed room, no allocation.
struct SimHand {
    std::array<HandCard, kMaxHand> cards{};
    std::size_t size = 0;

    std::span<const HandCard> view() const { return {cards.data(), size}; }
    void add(const HandCard& card) {
        if (size < kMaxHand) cards[size++] = card;
    }
    void removeAt(std::size_t index) {
        for (std::size_t i = index + 1; i < size; ++i) cards[i - 1] = cards[i];
        --size;
    }
};

// One simulated continuation of a deal.
struct Simulation {
    LineBoard lines;
    SequenceCounts counts;
    SimHand hands[2];  // 0 the searching seat, 1 the opponent
    int chips[2];
    std::span<const HandCard> pile;  // pile[0] is the next card, drawn and hidden
    std::size_t drawn = 0;
    int pileLeft = 0;
    int winner = 0;
    bool over = false;

    // The play of `side` with its refill, as the match carries them out.
    void play(int side, const ComputerMove& move) {
        SimHand& hand = hands[side];
        lines.apply(move.action, move.cell, chips[side], counts, &winner);
        hand.removeAt(move.handIndex);
        if (winner != 0) {
            over = true;
            return;
        }
        if (pileLeft > 0) {
            if (drawn < pile.size()) hand.add(pile[drawn++]);
            if (--pileLeft == 0) {
                over = true;
                winner = endOfDeckWinner(counts);
            }
        }
    }
};

std::vector<HandCard> unseenCards(const TableView& view) {
    constexpr std::size_t kIds = 1024;
    std::bitset<kIds> seen;
    auto mark = [&](std::span<const HandCard> cards) {
        for (const HandCard& card : cards)
            if (card.cardId >= 0 && static_cast<std::size_t>(card.cardId) < kIds)
                seen.set(static_cast<std::size_t>(card.cardId));
    };
    mark(view.hand);
    mark(view.playedCards);
    mark(view.opponentKnownCards);
    std::vector<HandCard> unseen;
    unseen.reserve(view.deckCards.size());
    for (const HandCard& card : view.deckCards) {
        const bool known = card.cardId >= 0 && static_cast<std::size_t>(card.cardId) < kIds &&
                           seen.test(static_cast<std::size_t>(card.cardId));
        if (!known) unseen.push_back(card);
    }
    return unseen;
}

// Reach of the free cells from what the seat knows: a cell whose card it holds is its own
// for the taking, a two-eyed jack in hand reaches any cell, and otherwise the copies of the
// card not seen yet (the opponent's known cards counted for the opponent) decide.
CellReach reachFromView(const TableView& view, const std::array<float, 5>& values) {
    auto copiesIn = [](std::span<const HandCard> cards, CardName name) {
        int n = 0;
        for (const HandCard& card : cards) n += card.name == name;
        return n;
    };
    auto twoEyed = [](std::span<const HandCard> cards) {
        int n = 0;
        for (const HandCard& card : cards) n += card.flags.isTwoEyeJack;
        return n;
    };
    int copiesInDeck[4][14] = {};
    int jacksInDeck = 0;
    for (const HandCard& card : view.deckCards) {
        jacksInDeck += card.flags.isTwoEyeJack;
        const int suit = card.name.suit == 'c'   ? 0
                         : card.name.suit == 'd' ? 1
                         : card.name.suit == 'h' ? 2
                                                 : 3;
        if (card.name.number >= 0 && card.name.number < 14) ++copiesInDeck[suit][card.name.number];
    }
    const int ownJacks = twoEyed(view.hand);
    const int otherJacks = twoEyed(view.opponentKnownCards);
    const int unseenJacks =
        std::max(0, jacksInDeck - ownJacks - otherJacks - twoEyed(view.playedCards));
    CellReach reach;
    reach.chip = view.chip;
    for (int i = 0; i < kCellCount; ++i) {
        const CardName name = view.board.atIndex(i).card;
        const int suit = name.suit == 'c' ? 0 : name.suit == 'd' ? 1 : name.suit == 'h' ? 2 : 3;
        const int inDeck =
            name.number >= 0 && name.number < 14 ? copiesInDeck[suit][name.number] : 0;
        const int own = copiesIn(view.hand, name);
        const int other = copiesIn(view.opponentKnownCards, name);
        const int unseen = std::max(0, inDeck - own - other - copiesIn(view.playedCards, name));
        const float byUnseen = unseen >= 2 ? values[2] : unseen == 1 ? values[3] : 0.0f;
        const float jackOnly = unseenJacks > 0 ? values[4] : values[4] / 3;
        const auto c = static_cast<std::size_t>(i);
        reach.own[c] = own > 0        ? values[0]
                       : ownJacks > 0 ? values[1]
                                      : std::max(byUnseen, jackOnly);
        reach.other[c] = other > 0        ? values[0]
                         : otherJacks > 0 ? values[1]
                                          : std::max(byUnseen, jackOnly);
    }
    return reach;
}

}  // namespace

std::optional<ComputerMove> chooseHardMove(const TableView& view, const RandomSource& random,
                                           const SearchBudget& budget, const HardJudgement& leaf,
                                           SearchStats* stats) {
    const EvaluatorWeights weights;  // the plays of both sides, as Medium makes them
    EvaluatorWeights judged;
    judged.own = leaf.window;
    judged.sequence = leaf.sequence;
    LineBoard root(view.board);
    const CellReach reach = reachFromView(view, leaf.reach);
    if (budget.reach) root.setReach(&reach);
    std::vector<ScoredPlay> plays(std::max<std::size_t>(view.hand.size(), 1) * kCellCount);
    plays.resize(scorePlays(root, view.hand, view.chip, view.counts, leaf.plays, plays));
    if (plays.empty()) return std::nullopt;
    std::stable_sort(plays.begin(), plays.end(),
                     [](const ScoredPlay& a, const ScoredPlay& b) { return a.score > b.score; });
    const std::size_t searched =
        std::min(plays.size(), static_cast<std::size_t>(std::max(budget.candidates, 1)));
    if (searched == 1 || plays[0].score >= leaf.plays.win) return plays[0].move;

    std::uint64_t seed = random();
    seed = (seed << 32) | random();
    SplitMix dealing(seed);
    const RandomSource dealRandom = [&dealing] { return dealing.next(); };
    // Every play of one deal meets the same choices between equal plays.
    SplitMix generator(0);
    const RandomSource simulationRandom = [&generator] { return generator.next(); };

    std::vector<HandCard> unseen = unseenCards(view);
    const std::size_t known = std::min(view.opponentKnownCards.size(), kMaxHand);
    const auto opponentHand = static_cast<std::size_t>(std::max(view.opponentHandSize, 0));
    const std::size_t hidden =
        std::min(unseen.size(), opponentHand - std::min(opponentHand, known));
    const std::size_t pileCards =
        std::min(unseen.size() - hidden, static_cast<std::size_t>(std::max(view.pileSize, 0)) + 1);
    const std::size_t dealt = hidden + pileCards;

    std::vector<long long> totals(searched, 0);
    int plies = 0;
    for (int deal = 0; deal < budget.deals; ++deal) {
        // Only the first `dealt` cards of the shuffle are used.
        for (std::size_t i = 0; i < dealt; ++i) {
            const std::size_t j =
                i + randomBelow(dealRandom, static_cast<std::uint32_t>(unseen.size() - i));
            std::swap(unseen[i], unseen[j]);
        }
        SimHand opponent;
        for (std::size_t i = 0; i < known; ++i) opponent.add(view.opponentKnownCards[i]);
        for (std::size_t i = 0; i < hidden; ++i) opponent.add(unseen[i]);
        SimHand own;
        for (const HandCard& card : view.hand) own.add(card);

        const std::uint64_t dealSeed =
            (static_cast<std::uint64_t>(dealRandom()) << 32) | dealRandom();
        for (std::size_t k = 0; k < searched; ++k) {
            generator = SplitMix(dealSeed);
            Simulation sim{root,
                           view.counts,
                           {own, opponent},
                           {view.chip, view.opponentChip},
                           std::span<const HandCard>(unseen).subspan(hidden, pileCards)};
            sim.pileLeft = view.pileSize;
            sim.lines.setReach(nullptr);  // both sides play as Medium does
            sim.play(0, plays[k].move);
            int passes = 0;
            for (int ply = 0; ply < budget.plies && !sim.over && passes < 2; ++ply) {
                const int side = (ply + 1) % 2;
                const std::optional<ComputerMove> reply =
                    chooseBestPlay(sim.lines, sim.hands[side].view(), sim.chips[side], sim.counts,
                                   weights, simulationRandom);
                ++plies;
                if (!reply) {
                    ++passes;
                    continue;
                }
                passes = 0;
                sim.play(side, *reply);
            }
            long long value = 0;
            if (sim.over) {
                value = sim.winner == view.chip ? leaf.result : sim.winner == 0 ? 0 : -leaf.result;
            }
            if (budget.reach) sim.lines.setReach(&reach);
            value += sim.lines.potential(view.chip, sim.counts, judged);
            totals[k] += value;
        }
    }
    if (stats) stats->simulatedPlies = plies;
    std::size_t best = 0;
    for (std::size_t k = 1; k < searched; ++k)
        if (totals[k] > totals[best]) best = k;
    return plays[best].move;
}

}  // namespace quintara::rules
