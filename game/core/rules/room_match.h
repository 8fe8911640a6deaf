// The stored lists of a room match: the creator's deal, and the check a device makes before it
// rebuilds its board from the lists the backend delivered. The check walks the whole match on
// a copy of the deck (dealt positions, the opening record, every record after it) and refuses
// any list the replay would have to read outside of; it also finds the pile cards of the local
// hand block, since hand names alone cannot tell the two copies of a card apart.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/rules/board_state.h"
#include "core/rules/deck.h"
#include "core/rules/hand_card.h"
#include "core/rules/move_record.h"
#include "core/rules/random_source.h"
#include "core/rules/sequences.h"

namespace quintara::rules {

// A new room match as its creator deals it.
struct RoomDeal {
    std::vector<std::string> handNames;  // "%s %d", hand size x players, seat after seat
    std::vector<int> positions;          // dealt positions, each in the deck left by the earlier
    int openingPosition = kNoNextCard;   // the first next card; that card stays in the deck
};

// Draws hand size x players cards by random position, taking each out of `deck`, then picks
// one more position without taking its card. An empty deck deals nothing.
RoomDeal dealRoomMatch(Deck& deck, int handSize, int players, const RandomSource& random);

// The opening record of a dealt match ("0,-9,-9,-9,-9,%d,0,-9").
std::string roomOpeningText(const RoomDeal& deal);

// What a device may rebuild from the stored lists, or why it may not.
struct RoomResume {
    std::string problem;  // empty when the lists can be replayed
    int blockSize = 0;    // hand names per seat
    // Pile card ids of the local block, in list order.
    std::vector<int> handCardIds;
    std::vector<MoveRecord> records;  // parsed, the opening record first
    int toMove = 0;                   // field 7 of the last record, wrapped

    explicit operator bool() const { return problem.empty(); }
};

// Checks `records`, `hands` and `dealt` against `deck` (the full draw pile, before any deal)
// for a match of `players` seen by turn index `myTurn`.
RoomResume checkRoomMatch(const Deck& deck, std::span<const int> dealt,
                          std::span<const std::string> records, std::span<const std::string> hands,
                          int players, int myTurn);

// A finished match watched again: the board after each record, the opening first.
struct ReplayFrame {
    BoardState board;
    SequenceCounts sequences;
    MoveRecord record;  // the record this frame shows
};
struct RoomReplay {
    std::string problem;  // empty when the match can be shown
    std::vector<ReplayFrame> frames;

    explicit operator bool() const { return problem.empty(); }
};

// The frames of a stored match on `board` (no chips) with `deck`, the lists checked as for a
// resumed match.
RoomReplay replayRoomMatch(const BoardState& board, const Deck& deck, std::span<const int> dealt,
                           std::span<const std::string> records);

// True when a record of a replay is a pass: no card was played (suit "-9").
inline bool isRoomPass(const MoveRecord& record) {
    return record.suit == kEmptySuit;
}

}  // namespace quintara::rules
