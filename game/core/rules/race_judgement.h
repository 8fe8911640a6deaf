// The Hard level's judgement of a position, from one side's view, in points (a sequence is
// worth `sequence`). Most of the match is a race: both sides have free cells that would
// complete a sequence (windows of four open to them) and wait for a card that fills one.
// So per side the judgement reads the chance that the side to move fills such a cell now,
// that the other side fills one on its next move (with the chance that the mover blocks it
// first), the cards still to be drawn that fill one ("tickets"), the windows of three it is
// building (weighted by the chances of their free cells), its windows of two and the jacks
// it holds. The judgement is the weighted sum of these features, own side minus the other's.
// Cards a side holds that the judging side does not know are counted by their chances,
// drawn from the cards not seen less those ruled out for them. No allocation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/rules/hand_card.h"
#include "core/rules/line_evaluator.h"
#include "core/rules/sequences.h"

namespace quintara::rules {

// Cards by picture slot (BoardMasks::pictureSlot), jacks included.
using SlotCounts = std::array<std::uint8_t, BoardMasks::kPictureSlots>;
using SlotFlags = std::array<bool, BoardMasks::kPictureSlots>;

// The slot of a card's picture; -1 for a name outside the table.
inline int slotOfCard(const HandCard& card) {
    return BoardMasks::pictureSlot(card.name);
}
void countCard(SlotCounts& counts, const HandCard& card, int delta);
// Marks the slots of the jacks of `kind` (the pile's real jacks, named by kind).
void markJackSlots(SlotFlags& flags, JackKind kind);

inline constexpr std::size_t kMaxHiddenCards = 16;

// Cards a side holds that the judging side does not know, each drawn from the pool less the
// slots ruled out for it (nullptr: nothing ruled out).
struct HiddenCards {
    int count = 0;
    std::array<const SlotFlags*, kMaxHiddenCards> ruledOut{};
};

struct JudgedSide {
    int chip = 0;
    std::span<const HandCard> hand;  // the cards known to be in its hand
    HiddenCards hidden;
};

struct JudgedPosition {
    const LineBoard& lines;
    const SequenceCounts& counts;
    std::array<JudgedSide, 2> sides;  // [0] the judging side
    // The cards in neither known hand nor played: the pile and the hidden cards.
    const SlotCounts& pool;
    int toMove = 1;
};

// The weights, tuned in matches between the levels (bench/rules/tournament).
struct HardJudgement {
    int sequence = 100000;  // each sequence completed
    int result = 1000000;   // an ended match, for the winner; also the stake of a third sequence
    // A completion in hand: the mover's; the other side's, when the mover cannot block it
    // first and when it may.
    int moverCompletes = 90000;
    int waitingCompletes = 30000;
    int waitingBlocked = 5000;
    // Each card left that fills a completing cell; a card whose both cells complete counts
    // `bothCells` per mille more.
    int ticket = 9000;
    int bothCells = 300;
    // A window of three: the product of the chances of its two free cells. The chance of a
    // cell: its card held, each copy of it left to draw, or a two-eyed jack left.
    int build = 6000;
    float held = 1.0f;
    float perCopy = 0.3f;
    float byJack = 0.15f;
    int pairs = 200;  // ten windows of two
    // Jacks held, each.
    int twoEyedInHand = 60000;
    int oneEyedInHand = 30000;
};

// The features of the judgement, judging side minus the other. The completion chances are
// weighed by their stake: 1, or result / sequence for a third sequence.
struct RaceFeatures {
    double sequences = 0;
    double moverFills = 0;
    double waitingFills = 0;      // the waiting side's, when the mover cannot block it
    double waitingBlockable = 0;  // ... and when it may
    double tickets = 0;
    double building = 0;
    double pairs = 0;
    double twoEyed = 0;
    double oneEyed = 0;
};

RaceFeatures raceFeatures(const JudgedPosition& position, const HardJudgement& j);
// The weighted sum of the features.
long long judgeRace(const RaceFeatures& features, const HardJudgement& j);
inline long long judgeRace(const JudgedPosition& position, const HardJudgement& j) {
    return judgeRace(raceFeatures(position, j), j);
}

}  // namespace quintara::rules
