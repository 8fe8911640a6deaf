#include "core/rules/hand_inference.h"

#include <algorithm>
#include <vector>

#include "core/rules/play_rules.h"

namespace quintara::rules {

const SlotFlags* HandInference::forHeld(int held) const {
    const int k = std::min(held, plays);
    return k > 0 ? &ruledOut[static_cast<std::size_t>(k - 1)] : nullptr;
}

namespace {
constexpr int kStrayMargin = 30;  // line evaluator points
constexpr int kStrayPlays = 2;
}  // namespace

HandInference inferOpponentHand(const TableView& view, std::span<const HandCard> unseen) {
    HandInference inference;
    if (view.history.empty()) return inference;
    BoardState board = view.board;
    for (int i = 0; i < kCellCount; ++i) {
        Cell& cell = board.atIndex(i);
        cell.chipOwner = 0;
        cell.inSequence = false;
    }
    board.refreshMasks();
    SequenceCounts counts;
    // The boards before the opponent's last plays, oldest first.
    struct Before {
        BoardState board;
        SequenceCounts counts;
        const BoardPlay* play;
    };
    std::vector<Before> befores;
    befores.reserve(HandInference::kPlays);
    for (const BoardPlay& play : view.history) {
        if (play.chip == view.opponentChip) {
            if (befores.size() == HandInference::kPlays) befores.erase(befores.begin());
            befores.push_back({board, counts, &play});
        }
        if (!applyPlay(board, play.action, play.cell.x, play.cell.y, play.chip)) return inference;
        if (play.action == PlayAction::PlaceChip)
            checkSequencesAt(board, play.cell.x, play.cell.y, play.chip, counts);
    }
    // A history that does not lead to this board is not read.
    for (int i = 0; i < kCellCount; ++i) {
        const Coord c = coordOfIndex(i);
        const Cell& replayed = board.atIndex(i);
        const Cell& now = view.board.atIndex(i);
        if (replayed.inSequence != now.inSequence ||
            (!isCornerPosition(c.x, c.y) && replayed.chipOwner != now.chipOwner))
            return inference;
    }
    // One card of each kind not seen.
    std::vector<HandCard> kinds;
    SlotFlags listed{};
    for (const HandCard& card : unseen) {
        const int slot = slotOfCard(card);
        if (slot < 0 || listed[static_cast<std::size_t>(slot)]) continue;
        listed[static_cast<std::size_t>(slot)] = true;
        kinds.push_back(card);
    }
    const EvaluatorWeights weights;  // the line evaluator's, as Medium plays
    std::vector<ScoredPlay> scored(std::max<std::size_t>(kinds.size(), 1) * kCellCount);
    SlotFlags ruledOut{};
    int strayPlays = 0;
    for (auto it = befores.rbegin(); it != befores.rend(); ++it) {
        LineBoard lines(it->board);
        const BoardPlay& play = *it->play;
        const HandCard made[] = {play.card};
        std::size_t n = scorePlays(lines, made, play.chip, it->counts, weights, scored);
        const ScoredPlay* match = nullptr;
        int bestOfCard = 0;
        for (std::size_t i = 0; i < n; ++i) {
            bestOfCard = i == 0 ? scored[i].score : std::max(bestOfCard, scored[i].score);
            if (scored[i].move.cell == play.cell && scored[i].move.action == play.action)
                match = &scored[i];
        }
        if (!match) break;
        const int madeScore = match->score;
        // A card played where it scored clearly less than it could: the opponent does not
        // play as the line evaluator, and its plays tell nothing of its hand.
        if (madeScore + kStrayMargin < bestOfCard && ++strayPlays >= kStrayPlays) return {};
        n = scorePlays(lines, kinds, play.chip, it->counts, weights, scored);
        for (std::size_t i = 0; i < n; ++i)
            if (scored[i].score > madeScore)
                ruledOut[static_cast<std::size_t>(slotOfCard(kinds[scored[i].move.handIndex]))] =
                    true;
        inference.ruledOut[static_cast<std::size_t>(inference.plays++)] = ruledOut;
    }
    return inference;
}

HiddenCards hiddenOpponentCards(const TableView& view, const HandInference& inference) {
    // Plays held at by the k-th youngest hidden card, from the ages of the cards in the
    // hands of the line evaluator in matches between the levels (k-th at least k).
    constexpr std::array<int, 6> kTypicalHeld{0, 1, 2, 4, 6, HandInference::kPlays};
    HiddenCards hidden;
    hidden.count =
        std::clamp(view.opponentHandSize - static_cast<int>(view.opponentKnownCards.size()), 0,
                   static_cast<int>(kMaxHiddenCards));
    for (int k = 0; k < hidden.count; ++k) {
        const int held = view.opponentDrawsSeen
                             ? HandInference::kPlays
                             : kTypicalHeld[static_cast<std::size_t>(
                                   std::min(k, static_cast<int>(kTypicalHeld.size()) - 1))];
        hidden.ruledOut[static_cast<std::size_t>(k)] = inference.forHeld(held);
    }
    return hidden;
}

}  // namespace quintara::rules
