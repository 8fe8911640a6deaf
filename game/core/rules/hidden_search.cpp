#include "core/rules/hidden_search.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include "core/rules/hand_inference.h"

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

inline constexpr std::size_t kMaxHand = kMaxHiddenCards;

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

// One simulated continuation of a deal: side 0 the searching seat, 1 the opponent.
struct Simulation {
    LineBoard lines;
    SequenceCounts counts;
    std::array<SimHand, 2> hands;
    std::array<int, 2> chips;
    std::span<const HandCard> pile;  // pile[0] is the next card, drawn and hidden
    SlotCounts pool{};               // the cards not drawn yet
    std::size_t drawn = 0;
    int pileLeft = 0;  // the match ends when it reaches 0, as the empty pile ends it
    int winner = 0;
    bool over = false;

    // The play of `side` with its refill, as the match carries them out.
    void play(int side, const ComputerMove& move) {
        SimHand& hand = hands[static_cast<std::size_t>(side)];
        lines.apply(move.action, move.cell, chips[static_cast<std::size_t>(side)], counts, &winner);
        hand.removeAt(move.handIndex);
        if (winner != 0) {
            over = true;
            return;
        }
        if (pileLeft > 0) {
            if (drawn < pile.size()) {
                countCard(pool, pile[drawn], -1);
                hand.add(pile[drawn++]);
            }
            if (--pileLeft == 0) {
                over = true;
                winner = endOfDeckWinner(counts);
            }
        }
    }

    long long value(int toMove, const HardJudgement& j, const HiddenCards& ownHidden = {},
                    const HiddenCards& opponentHidden = {}) const {
        if (over) {
            const long long result = winner == chips[0] ? j.result : winner == 0 ? 0 : -j.result;
            return result +
                   static_cast<long long>(j.sequence) * (counts[chips[0]] - counts[chips[1]]);
        }
        const JudgedPosition position{lines,
                                      counts,
                                      {JudgedSide{chips[0], hands[0].view(), ownHidden},
                                       JudgedSide{chips[1], hands[1].view(), opponentHidden}},
                                      pool,
                                      toMove};
        return judgeRace(position, j);
    }
};

// Keeps the plays worth judging, in place, and returns their number: every plain card's, and
// of each kind of jack play (placing, removing) those that complete a sequence and the
// `jackPlays` best by the line evaluator's score. Jack plays with the same effect (the same
// action on the same cell) are kept once.
std::size_t promisingPlays(std::span<ScoredPlay> plays, std::size_t n,
                           std::span<const HandCard> hand, int jackPlays) {
    auto kind = [&](const ScoredPlay& p) {
        if (!hand[p.move.handIndex].flags.isJack) return 0;
        return p.move.action == PlayAction::RemoveChip ? 2 : 1;
    };
    std::stable_sort(plays.begin(), plays.begin() + static_cast<std::ptrdiff_t>(n),
                     [&](const ScoredPlay& a, const ScoredPlay& b) {
                         return kind(a) != kind(b) ? kind(a) < kind(b) : a.score > b.score;
                     });
    std::array<CellSet, 3> seen;
    std::array<int, 3> taken{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ScoredPlay& play = plays[i];
        const auto k = static_cast<std::size_t>(kind(play));
        if (k > 0) {
            const auto cell =
                static_cast<std::size_t>(cellIndex(play.move.cell.x, play.move.cell.y));
            if (seen[k].test(cell)) continue;
            seen[k].set(cell);
            if (play.sequences == 0 && taken[k] >= jackPlays) continue;
            ++taken[k];
        }
        plays[kept++] = play;
    }
    return kept;
}

// The searching seat's play in a simulation, where both hands are known: the best by the
// judgement one ply deep among the promising ones.
std::optional<ComputerMove> ownPlay(const Simulation& sim, const HardJudgement& j,
                                    const EvaluatorWeights& weights, int jackPlays) {
    std::array<ScoredPlay, kMaxHand * kCellCount> plays;
    LineBoard lines = sim.lines;
    std::size_t n =
        scorePlays(lines, sim.hands[0].view(), sim.chips[0], sim.counts, weights, plays);
    n = promisingPlays(plays, n, sim.hands[0].view(), jackPlays);
    std::optional<ComputerMove> best;
    long long bestValue = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Simulation next = sim;
        next.play(0, plays[i].move);
        const long long value = next.value(1, j);
        if (!best || value > bestValue) {
            best = plays[i].move;
            bestValue = value;
        }
    }
    return best;
}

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
    if (view.ownNextCard) mark(std::span<const HandCard>(&*view.ownNextCard, 1));
    std::vector<HandCard> unseen;
    unseen.reserve(view.deckCards.size());
    for (const HandCard& card : view.deckCards) {
        const bool known = card.cardId >= 0 && static_cast<std::size_t>(card.cardId) < kIds &&
                           seen.test(static_cast<std::size_t>(card.cardId));
        if (!known) unseen.push_back(card);
    }
    return unseen;
}

bool ruledOutFor(const SlotFlags* ruledOut, const HandCard& card) {
    const int slot = slotOfCard(card);
    return ruledOut && slot >= 0 && (*ruledOut)[static_cast<std::size_t>(slot)];
}

// Moves a card of unseen[i..] allowed by `ruledOut` to position i, each allowed card as
// likely (any card when none is allowed).
void dealOne(std::vector<HandCard>& unseen, std::size_t i, const SlotFlags* ruledOut,
             const RandomSource& random) {
    std::size_t allowed = 0;
    for (std::size_t k = i; k < unseen.size(); ++k) allowed += !ruledOutFor(ruledOut, unseen[k]);
    if (allowed == 0) {
        ruledOut = nullptr;
        allowed = unseen.size() - i;
    }
    std::size_t pick = randomBelow(random, static_cast<std::uint32_t>(allowed));
    for (std::size_t k = i; k < unseen.size(); ++k) {
        if (ruledOutFor(ruledOut, unseen[k])) continue;
        if (pick-- == 0) {
            std::swap(unseen[i], unseen[k]);
            return;
        }
    }
}

}  // namespace

std::optional<ComputerMove> chooseHardMove(const TableView& view, const RandomSource& random,
                                           const SearchBudget& budget, const HardJudgement& j,
                                           SearchStats* stats) {
    const EvaluatorWeights weights;  // the opponent's simulated plays, as Medium's
    LineBoard root(view.board);
    std::vector<ScoredPlay> plays(std::max<std::size_t>(view.hand.size(), 1) * kCellCount);
    plays.resize(scorePlays(root, view.hand, view.chip, view.counts, weights, plays));
    if (plays.empty()) return std::nullopt;
    for (const ScoredPlay& play : plays)
        if (play.score >= weights.win) return play.move;
    plays.resize(promisingPlays(plays, plays.size(), view.hand, kCellCount));

    std::vector<HandCard> unseen = unseenCards(view);
    SlotCounts unseenSlots{};
    for (const HandCard& card : unseen) countCard(unseenSlots, card, 1);
    const HandInference inference = inferOpponentHand(view, unseen);
    const HiddenCards opponentHidden = hiddenOpponentCards(view, inference);

    // One ply for every distinct play: the opponent to move, with the card this seat draws.
    struct Candidate {
        ComputerMove move;
        long long prior = 0;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(plays.size());
    SimHand own;
    for (const HandCard& card : view.hand) own.add(card);
    SimHand known;
    for (const HandCard& card : view.opponentKnownCards) known.add(card);
    // The card drawn after the play: the next card when it lies face up, else one of those
    // not seen.
    const bool draws = view.pileSize > 0;
    const bool nextKnown = draws && view.ownNextCard.has_value();
    const HiddenCards ownDraw{draws && !nextKnown ? 1 : 0, {}};
    for (const ScoredPlay& play : plays) {
        Simulation sim{root, view.counts, {own, known}, {view.chip, view.opponentChip}, {}};
        sim.pool = unseenSlots;
        sim.play(0, play.move);
        if (nextKnown) sim.hands[0].add(*view.ownNextCard);
        candidates.push_back({play.move, sim.value(1, j, ownDraw, opponentHidden)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.prior > b.prior; });
    const std::size_t searched =
        std::min(candidates.size(), static_cast<std::size_t>(std::max(budget.candidates, 1)));
    if (searched == 1 || budget.deals <= 0 || budget.plies <= 0) return candidates[0].move;

    std::uint64_t seed = random();
    seed = (seed << 32) | random();
    SplitMix dealing(seed);
    const RandomSource dealRandom = [&dealing] { return dealing.next(); };
    // Every candidate of one deal meets the same choices between equal plays.
    SplitMix generator(0);
    const RandomSource simulationRandom = [&generator] { return generator.next(); };

    const std::size_t hidden =
        std::min(unseen.size(), static_cast<std::size_t>(opponentHidden.count));
    // The cards to draw: the next card (known when it lies face up), then the pile.
    const std::size_t pileCards =
        std::min(unseen.size() - hidden,
                 static_cast<std::size_t>(std::max(view.pileSize, 0)) + (view.ownNextCard ? 0 : 1));
    std::vector<HandCard> drawOrder;
    drawOrder.reserve(pileCards + 1);
    std::vector<long long> totals(searched, 0);
    int plies = 0;
    for (int deal = 0; deal < budget.deals; ++deal) {
        // The opponent's hidden cards under their flags, then the pile.
        for (std::size_t i = 0; i < hidden + pileCards; ++i)
            dealOne(unseen, i, i < hidden ? opponentHidden.ruledOut[i] : nullptr, dealRandom);
        SimHand opponent = known;
        for (std::size_t i = 0; i < hidden; ++i) opponent.add(unseen[i]);
        drawOrder.clear();
        if (view.ownNextCard) drawOrder.push_back(*view.ownNextCard);
        drawOrder.insert(drawOrder.end(), unseen.begin() + static_cast<std::ptrdiff_t>(hidden),
                         unseen.begin() + static_cast<std::ptrdiff_t>(hidden + pileCards));
        const std::span<const HandCard> pile(drawOrder);
        SlotCounts pool{};
        for (const HandCard& card : pile) countCard(pool, card, 1);

        const std::uint64_t dealSeed =
            (static_cast<std::uint64_t>(dealRandom()) << 32) | dealRandom();
        for (std::size_t k = 0; k < searched; ++k) {
            generator = SplitMix(dealSeed);
            Simulation sim{
                root, view.counts, {own, opponent}, {view.chip, view.opponentChip}, pile};
            sim.pool = pool;
            sim.pileLeft = view.pileSize;
            sim.play(0, candidates[k].move);
            int passes = 0;
            int side = 1;
            for (int ply = 0; ply < budget.plies && !sim.over && passes < 2;
                 ++ply, side = 1 - side) {
                const std::optional<ComputerMove> reply =
                    side == 0 ? ownPlay(sim, j, weights, budget.jackPlays)
                              : chooseBestPlay(sim.lines, sim.hands[1].view(), sim.chips[1],
                                               sim.counts, weights, simulationRandom);
                ++plies;
                if (!reply) {
                    ++passes;
                    continue;
                }
                passes = 0;
                sim.play(side, *reply);
            }
            totals[k] += sim.value(side, j);
        }
    }
    if (stats) stats->simulatedPlies = plies;
    std::size_t best = 0;
    for (std::size_t k = 1; k < searched; ++k)
        if (totals[k] > totals[best]) best = k;
    return candidates[best].move;
}

}  // namespace quintara::rules
