/*
 * Reduces a two-sided position to one number: raceFeatures measures it and judgeRace weighs the
 * measurements. The hands are summarized first, because the window scan needs them to rate free
 * cells. The scan adds windows of two and three straight into the shared features and returns the
 * cells that would complete a sequence. Those cells are matched with the known hands and, failing
 * that, with the chances of the hidden cards. Last, the waiting side's chance is split by whether
 * the mover can stop it. Side 0 adds to a feature and side 1 subtracts from it.
 */
#include "core/rules/race_judgement.h"

#include <algorithm>

namespace quintara::rules {
namespace {

// Callers index arrays with the result unchecked, so each entry of kJackTable must have a picture
// slot.
int jackSlot(const JackEntry& jack) {
    return BoardMasks::pictureSlot(jack.card);
}

int jacksIn(const SlotCounts& counts, JackKind kind) {
    int n = 0;
    for (const JackEntry& jack : kJackTable)
        if (jack.kind == kind) n += counts[static_cast<std::size_t>(jackSlot(jack))];
    return n;
}

// The free cells that would complete a sequence for one side, each once.
struct Threats {
    std::array<std::uint8_t, kCellCount> cells{};
    int count = 0;
    SlotCounts cellsOfSlot{};  // by the picture they show
};

// The cells without a chip, corners left out.
CellSet freeCells(const BoardState& board) {
    CellSet free;
    for (int i = 0; i < kCellCount; ++i) {
        const Coord c = coordOfIndex(i);
        if (!isCornerPosition(c.x, c.y) && !board.atIndex(i).hasChip())
            free.set(static_cast<std::size_t>(i));
    }
    return free;
}

// Jacks are kept out of `plain` because they play by their flags and not by their picture. A jack
// with both flags counts in both totals.
struct HandSummary {
    SlotCounts plain{};
    int twoEyed = 0;
    int oneEyed = 0;

    bool holds(int slot) const { return slot >= 0 && plain[static_cast<std::size_t>(slot)] > 0; }
};

HandSummary summarize(std::span<const HandCard> hand) {
    HandSummary summary;
    for (const HandCard& card : hand) {
        if (card.flags.isJack) {
            summary.twoEyed += card.flags.isTwoEyeJack;
            summary.oneEyed += card.flags.isOneEyeJack;
        } else {
            countCard(summary.plain, card, 1);
        }
    }
    return summary;
}

// The chance that the hidden cards hold no card of the slots marked in `outs` (each card
// drawn on its own from the cards allowed for it).
double noneHidden(const HiddenCards& hidden, const SlotFlags& outs, const SlotCounts& pool) {
    // Multiplies the miss chances of the single cards. With 40 cards in the pool and 4 of them in
    // `outs`, each unrestricted card misses with 0.9, and five such cards miss together with about
    // 0.59.
    double none = 1;
    const SlotFlags* last = nullptr;
    double lastNone = 1;
    for (int i = 0; i < hidden.count; ++i) {
        const SlotFlags* ruledOut = hidden.ruledOut[static_cast<std::size_t>(i)];
        // Neighbouring cards that share a `ruledOut` pointer reuse the last result. The test for i
        // == 0 is needed because nullptr is a valid entry and also the starting value of `last`;
        // without it an unrestricted first card would keep the chance 1.
        if (i == 0 || ruledOut != last) {
            int allowed = 0, size = 0;
            for (std::size_t slot = 0; slot < pool.size(); ++slot) {
                if (ruledOut && (*ruledOut)[slot]) continue;
                size += pool[slot];
                allowed += outs[slot] ? pool[slot] : 0;
            }
            // With nothing left to draw from, the card counts as a miss, which also avoids
            // dividing by zero.
            lastNone = size > 0 ? 1.0 - static_cast<double>(allowed) / size : 1.0;
            last = ruledOut;
        }
        none *= lastNone;
    }
    return none;
}

float cellChance(const LineBoard& lines, int cell, const HandSummary& hand, const SlotCounts& pool,
                 int poolTwoEyed, const HardJudgement& j) {
    const int slot = lines.cellSlot(cell);
    if (hand.holds(slot)) return j.held;
    // With the default weights, two copies left give 0.6. A two-eyed jack in hand gives 0.8 and
    // wins; one merely left in the pool gives 0.15 and loses. The larger chance is taken, not the
    // sum, and it is capped at 1.
    const float copies = slot >= 0 ? j.perCopy * pool[static_cast<std::size_t>(slot)] : 0.0f;
    const float jack = hand.twoEyed > 0 ? j.held * 0.8f : poolTwoEyed > 0 ? j.byJack : 0.0f;
    return std::min(1.0f, std::max(copies, jack));
}

// One pass over the windows for one side: its threats, and the windows of three (by the
// chances of their free cells) and of two it builds.
Threats scanWindows(const LineBoard& lines, const CellSet& free, int chip, const HandSummary& hand,
                    const SlotCounts& pool, int poolTwoEyed, const HardJudgement& j, double sign,
                    RaceFeatures& f) {
    Threats threats;
    // Windows overlap, so one free cell can complete several of them. Marking it keeps it a single
    // threat, and keeps `count` within the size of the array. Windows of two and three are counted
    // per window, without this check.
    CellSet marked;
    for (int w = 0; w < kWindowCount; ++w) {
        const int n = lines.openCount(w, chip);
        if (n < 2) continue;
        if (n == 2) {
            f.pairs += sign;
        } else if (n == 3) {
            float product = 1;
            for (std::uint8_t cell : LineBoard::windowCells(w))
                if (free.test(cell)) product *= cellChance(lines, cell, hand, pool, poolTwoEyed, j);
            f.building += sign * product;
        } else if (n == kSequenceLength - 1) {
            for (std::uint8_t cell : LineBoard::windowCells(w)) {
                if (!free.test(cell) || marked.test(cell)) continue;
                marked.set(cell);
                threats.cells[static_cast<std::size_t>(threats.count++)] = cell;
                if (const int slot = lines.cellSlot(cell); slot >= 0)
                    ++threats.cellsOfSlot[static_cast<std::size_t>(slot)];
            }
        }
    }
    return threats;
}

}  // namespace

// `delta` may be negative to take a card back out. The count is a byte, so removing a card that
// was not counted would turn 0 into 255.
void countCard(SlotCounts& counts, const HandCard& card, int delta) {
    if (const int slot = slotOfCard(card); slot >= 0)
        counts[static_cast<std::size_t>(slot)] =
            static_cast<std::uint8_t>(counts[static_cast<std::size_t>(slot)] + delta);
}

void markJackSlots(SlotFlags& flags, JackKind kind) {
    for (const JackEntry& jack : kJackTable)
        if (jack.kind == kind) flags[static_cast<std::size_t>(jackSlot(jack))] = true;
}

RaceFeatures raceFeatures(const JudgedPosition& p, const HardJudgement& j) {
    const BoardState& board = p.lines.board();
    const std::array<HandSummary, 2> hands{summarize(p.sides[0].hand), summarize(p.sides[1].hand)};
    const int poolTwoEyed = jacksIn(p.pool, JackKind::TwoEyed);
    RaceFeatures f;
    const CellSet freeSet = freeCells(board);
    const std::array<Threats, 2> threats{
        scanWindows(p.lines, freeSet, p.sides[0].chip, hands[0], p.pool, poolTwoEyed, j, 1, f),
        scanWindows(p.lines, freeSet, p.sides[1].chip, hands[1], p.pool, poolTwoEyed, j, -1, f)};
    std::array<double, 2> completes{};  // the chance that the side can fill a cell now
    std::array<int, 2> fills{};         // the cells it can fill from its known hand
    std::array<int, 2> firstFill{-1, -1};
    for (std::size_t s = 0; s < 2; ++s) {
        const double sign = s == 0 ? 1 : -1;
        const Threats& t = threats[s];
        SlotFlags outs{};
        for (std::size_t slot = 0; slot < t.cellsOfSlot.size(); ++slot) {
            if (t.cellsOfSlot[slot] == 0) continue;
            outs[slot] = true;
            // By default, two copies left of a card that completes on more than one cell count as
            // 2 * 1.3 = 2.6 tickets, and two copies of a card with one such cell as 2.
            f.tickets += sign * p.pool[slot] *
                         (1.0 + (t.cellsOfSlot[slot] > 1 ? j.bothCells / 1000.0 : 0.0));
        }
        // Marked after the ticket loop on purpose of the sums: two-eyed jacks raise the chance to
        // complete now but add no tickets. Without a threat there is nothing for them to fill.
        if (t.count > 0) markJackSlots(outs, JackKind::TwoEyed);
        for (int i = 0; i < t.count; ++i) {
            const int cell = t.cells[static_cast<std::size_t>(i)];
            if (hands[s].twoEyed > 0 || hands[s].holds(p.lines.cellSlot(cell))) {
                if (fills[s]++ == 0) firstFill[s] = cell;
            }
        }
        // A fill from the known hand is certain. Otherwise the hidden cards decide, and a side
        // without threats gets 0, because no slot is marked in `outs`.
        completes[s] = fills[s] > 0 ? 1.0 : 1.0 - noneHidden(p.sides[s].hidden, outs, p.pool);
        f.twoEyed += sign * hands[s].twoEyed;
        f.oneEyed += sign * hands[s].oneEyed;
        f.sequences += sign * p.counts[p.sides[s].chip];
    }
    // `toMove` must be 0 or 1, since the other side is found as 1 - mover.
    const auto mover = static_cast<std::size_t>(p.toMove);
    const std::size_t waiting = 1 - mover;
    // The sign is part of the stake. With the default weights, a completion that would win the
    // match weighs 10 for side 0 and -10 for side 1, and any other weighs 1 or -1.
    auto stake = [&](std::size_t s) {
        const double sign = s == 0 ? 1 : -1;
        return sign * (p.counts[p.sides[s].chip] + 1 >= kSequencesToWin
                           ? static_cast<double>(j.result) / j.sequence
                           : 1.0);
    };
    f.moverFills = completes[mover] * stake(mover);
    // One cell to fill, known: the mover may block it first, unless it fills its own.
    double free = 1;
    // With two or more cells to fill, one block does not stop the side, and with none known there
    // is no cell to aim at; in both cases `free` stays 1.
    if (fills[waiting] == 1) {
        const int slot = p.lines.cellSlot(firstFill[waiting]);
        const HandSummary& m = hands[mover];
        // A one-eyed jack counts as well, because it can take a chip out of the line instead of
        // filling the cell.
        const bool blocker = m.twoEyed > 0 || m.oneEyed > 0 || m.holds(slot);
        SlotFlags blockers{};
        markJackSlots(blockers, JackKind::TwoEyed);
        markJackSlots(blockers, JackKind::OneEyed);
        if (slot >= 0) blockers[static_cast<std::size_t>(slot)] = true;
        const double blocked =
            blocker ? 1.0 : 1.0 - noneHidden(p.sides[mover].hidden, blockers, p.pool);
        // The threat survives if the mover completes its own line or, failing that, cannot block.
        // With 0.4 to complete and 0.5 to block, that is 0.4 + 0.6 * 0.5 = 0.7.
        free = completes[mover] + (1 - completes[mover]) * (1 - blocked);
    }
    f.waitingFills = completes[waiting] * free * stake(waiting);
    f.waitingBlockable = completes[waiting] * (1 - free) * stake(waiting);
    return f;
}

long long judgeRace(const RaceFeatures& f, const HardJudgement& j) {
    // `pairs` is a weight for ten windows, hence the division; dividing by 10.0 keeps the
    // fraction. The cast at the end drops the fraction of the sum, towards zero.
    const double value = j.sequence * f.sequences + j.moverCompletes * f.moverFills +
                         j.waitingCompletes * f.waitingFills +
                         j.waitingBlocked * f.waitingBlockable + j.ticket * f.tickets +
                         j.build * f.building + j.pairs / 10.0 * f.pairs +
                         j.twoEyedInHand * f.twoEyed + j.oneEyedInHand * f.oneEyed;
    return static_cast<long long>(value);
}

}  // namespace quintara::rules
