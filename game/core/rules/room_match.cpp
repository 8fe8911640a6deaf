/*
 * Deals a room match and rebuilds one from its stored parts: the starting deck, the dealt
 * positions and the move records. Positions refer to the deck as it stands after the earlier
 * takes, so the deal must be repeated first and the records then read in order. checkRoomMatch and
 * replayRoomMatch share these two steps through takeDealt and walkRecords, working on a copy of
 * the deck. The first goes on to find the local hand's cards, the second plays the records onto a
 * board. Failures are reported as text in `problem`, where empty means success.
 */
#include "core/rules/room_match.h"

#include <algorithm>

#include "core/rules/board_coords.h"
#include "core/rules/board_state.h"
#include "core/rules/dealing.h"
#include "core/rules/seating.h"

namespace quintara::rules {
namespace {

bool isSuit(std::string_view suit) {
    // The length is tested first, so the empty-suit mark "-9" and an empty field are turned down
    // before suit[0] is read. Capital letters do not pass.
    return suit.size() == 1 && std::string_view("cdhs").find(suit[0]) != std::string_view::npos;
}

bool isHandName(const CardName& card) {
    return std::string_view("cdhs").find(card.suit) != std::string_view::npos && card.number >= 1 &&
           card.number <= 13;
}

RoomResume refused(std::string why) {
    RoomResume out;
    out.problem = std::move(why);
    return out;
}

// Takes the card at `position` out of `deck`; false when the position is outside it.
bool takeFrom(Deck& deck, int position) {
    // The sign is tested before the cast, which would turn -1 into a huge position.
    return position >= 0 && deck.takeAt(static_cast<std::size_t>(position)).has_value();
}

// Takes `dealt` out of `deck`, in order; why not, or empty.
std::string takeDealt(Deck& deck, std::span<const int> dealt) {
    for (std::size_t i = 0; i < dealt.size(); ++i)
        if (!takeFrom(deck, dealt[i]))
            return "dealt position " + std::to_string(i) + " is outside the deck";
    return {};
}

// Reads `records` as the replay does, drawing each next card out of `left` (the deck after
// the deal): the opening record is a pass with the first next card, a played record names a
// card, a cell and a chip colour, and draws a position in the deck (-1 once it is empty).
// Why it cannot, or empty; `nextCardId` is the last card drawn.
std::string walkRecords(Deck& left, std::span<const std::string> records,
                        std::vector<MoveRecord>& out, int& nextCardId) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::optional<MoveRecord> record = parseMoveRecord(records[i]);
        const std::string which = "record " + std::to_string(i);
        if (!record) return which + " does not have eight fields";
        const bool pass = isRoomPass(*record);
        // The opening record has to be a pass, because the replay takes it as the starting frame
        // and never plays it.
        if (i == 0 && !pass) return "the opening record plays a card";
        if (!pass) {
            if (!isSuit(record->suit) || record->rank < 1 || record->rank > 13)
                return which + " names no card";
            if (!onBoard(record->row, record->column)) return which + " names a cell off the board";
            if (!isChipNumber(record->chip)) return which + " names no chip colour";
        }
        // Stored before its draw is checked, so after a failure `out` still holds the records read
        // so far, including the failing one.
        out.push_back(*record);
        // A later pass repeats an index that has already been drawn, so following it would take a
        // wrong card.
        if (pass && i > 0) continue;
        // An index of -1 is accepted just when the deck is empty; with cards left it fails the
        // range check below, as does any other index on an empty deck.
        if (left.empty() && record->nextCardIndex == kNoNextCard) continue;
        const int at = record->nextCardIndex;
        if (at < 0 || static_cast<std::size_t>(at) >= left.size())
            return which + " draws a position outside the deck";
        // The id is read before takeAt removes the card from the deck.
        nextCardId = left.cards()[static_cast<std::size_t>(at)].cardId;
        left.takeAt(static_cast<std::size_t>(at));
    }
    return {};
}

}  // namespace

// Cards leave the caller's `deck` as they are dealt, and the deal ends early if it runs out. Each
// name and its position are stored at the same index, which is why checkRoomMatch expects the two
// lists to be equally long.
RoomDeal dealRoomMatch(Deck& deck, int handSize, int players, const RandomSource& random) {
    RoomDeal deal;
    if (deck.empty() || handSize <= 0 || players <= 0) return deal;
    const int total = handSize * players;
    for (int i = 0; i < total && !deck.empty(); ++i) {
        const std::size_t r = deck.randomPosition(random);
        const HandCard card = *deck.takeAt(r);
        deal.handNames.push_back(formatCardName(card.name));
        deal.positions.push_back(static_cast<int>(r));
    }
    // The opening card is chosen but stays in the deck; walkRecords takes it out when it reads the
    // opening record.
    if (!deck.empty()) deal.openingPosition = static_cast<int>(deck.randomPosition(random));
    return deal;
}

std::string roomOpeningText(const RoomDeal& deal) {
    return formatMoveRecord(roomOpeningRecord(deal.openingPosition));
}

RoomResume checkRoomMatch(const Deck& deck, std::span<const int> dealt,
                          std::span<const std::string> records, std::span<const std::string> hands,
                          int players, int myTurn) {
    // The player count is settled first, since the checks below compare with it and divide by it.
    if (handSizeFor(players) == 0) return refused("a room match has 2, 3, 4 or 6 players");
    if (myTurn < 0 || myTurn >= players) return refused("the local turn index is not a seat");
    if (records.empty()) return refused("the move list is empty");
    // Empty hands need their own test, as 0 leaves no remainder for any number of players.
    if (hands.empty() || hands.size() % static_cast<std::size_t>(players) != 0)
        return refused("the hands are not one block per player");
    if (dealt.size() != hands.size())
        return refused("the dealt positions and the hands differ in number");

    // The deal and the draws work on a copy, because the full `deck` is needed further down to
    // look up cards by name.
    Deck left = deck;
    if (std::string why = takeDealt(left, dealt); !why.empty()) return refused(why);

    RoomResume out;
    out.blockSize = static_cast<int>(hands.size()) / players;
    int nextCardId = 0;
    out.problem = walkRecords(left, records, out.records, nextCardId);
    // Unlike refused(), this returns the records read up to the failure, so `problem` must be
    // looked at before the rest.
    if (!out.problem.empty()) return out;
    out.toMove = wrapTurnIndex(out.records.back().nextTurn, players);

    // The local block's cards: pile cards that left the deck, are not the face-up next card
    // and were not given to an earlier name.
    std::vector<int> taken;
    for (const HandCard& c : left.cards()) taken.push_back(c.cardId);
    taken.push_back(nextCardId);
    // With blocks of 6 cards, turn index 1 owns the names 6 to 11.
    const std::size_t first =
        static_cast<std::size_t>(out.blockSize) * static_cast<std::size_t>(myTurn);
    // Names in the other players' blocks are checked to be cards but are not matched with the
    // deck.
    for (std::size_t i = 0; i < hands.size(); ++i) {
        const CardName name = parseCardName(hands[i]);
        if (!isHandName(name)) return refused("hand name " + std::to_string(i) + " is no card");
        if (i < first || i >= first + static_cast<std::size_t>(out.blockSize)) continue;
        const auto card =
            std::find_if(deck.cards().begin(), deck.cards().end(), [&](const HandCard& c) {
                return c.name == name &&
                       std::find(taken.begin(), taken.end(), c.cardId) == taken.end();
            });
        if (card == deck.cards().end())
            return refused("hand card \"" + hands[i] + "\" is still in the deck");
        // Claiming the id makes a second hand card of the same name find another copy, or be
        // refused if no other copy has left the deck.
        taken.push_back(card->cardId);
        out.handCardIds.push_back(card->cardId);
    }
    return out;
}

}  // namespace quintara::rules

namespace quintara::rules {

// Builds one frame per record, each a full copy of the board after that record, so frame i belongs
// to record i. If the deal or a record cannot be read, no frames are returned at all.
RoomReplay replayRoomMatch(const BoardState& board, const Deck& deck, std::span<const int> dealt,
                           std::span<const std::string> records) {
    RoomReplay out;
    if (records.empty()) {
        out.problem = "the move list is empty";
        return out;
    }
    Deck left = deck;
    std::vector<MoveRecord> read;
    int nextCardId = 0;
    out.problem = takeDealt(left, dealt);
    if (out.problem.empty()) out.problem = walkRecords(left, records, read, nextCardId);
    if (!out.problem.empty()) return out;
    ReplayFrame frame{board, {}, read.front()};
    out.frames.push_back(frame);
    // One frame is carried through the loop and copied out each time, so chips and sequences build
    // up. A pass changes just the record and still gets its frame.
    for (std::size_t i = 1; i < read.size(); ++i) {
        frame.record = read[i];
        const MoveRecord& r = read[i];
        const PlayAction action = recordAction(r);
        if (action == PlayAction::RemoveChip) {
            frame.board.removeChip(r.row, r.column);
        } else if (action == PlayAction::PlaceChip &&
                   frame.board.placeChip(r.row, r.column, r.chip)) {
            checkSequencesAt(frame.board, r.row, r.column, r.chip, frame.sequences);
        }
        out.frames.push_back(frame);
    }
    return out;
}

}  // namespace quintara::rules
