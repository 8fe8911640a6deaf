// A match as the server keeps it to check every record before it is stored or relayed: the
// deck in "card.plist" order, every seat's hand, the face-up next card, the board and the
// sequence counts, all from the pure rules. A record is checked completely before anything
// changes, so a refused record leaves the match as it was. The deal and the records are
// the same texts the devices exchange, so the server and every device stay in step.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Outcome.h"
#include "core/rules/board_state.h"
#include "core/rules/dealing.h"
#include "core/rules/deck.h"
#include "core/rules/move_record.h"
#include "core/rules/sequences.h"

namespace quintara::server {

// The board layout and the draw pile the devices use ("BoardCards", "CardsInHand").
struct CardLayout {
    rules::BoardState board;
    std::vector<std::string> pile;
    std::string digest;  // rules::layoutDigest of the names: a device's board must match it

    // The board the game ships (the server's default).
    static CardLayout shipped();
    // The classic test layout of the rules.
    static CardLayout classic();
    // Reads the two arrays of a "card.plist"; a sentence when the file cannot serve.
    static Outcome<CardLayout> fromPlistFile(const std::string& path);
};

// What a checked record did, for the caller's bookkeeping.
struct RecordEffect {
    bool pass = false;
    bool converted = false;  // the one-eyed power-up was used
    bool over = false;
    int winnerChip = 0;  // 0: draw or not over
};

class MatchState {
  public:
    // A real-time deal list: hand size x players positions, then the first next card.
    static Outcome<MatchState> fromDealList(const CardLayout& layout, int players,
                                            std::span<const int> positions);
    // A room match: the dealt positions (hands only) and the opening record's position.
    static Outcome<MatchState> fromRoomDeal(const CardLayout& layout, int players,
                                            std::span<const int> dealt, int firstNextPosition);

    // Checks `text` as the move record of `seat` (the authenticated sender's turn index) and
    // applies it. `playedCard` names the real hand card when the record's card differs from
    // it (a card converted by the paid one-eyed power-up; `conversionPaid` must then be true).
    Outcome<RecordEffect> applyRecord(int seat, std::string_view text,
                                      std::optional<std::string_view> playedCard = std::nullopt,
                                      bool conversionPaid = false);
    // A real-time pass notice ("%d", the sender's turn + 1).
    Outcome<RecordEffect> applyPass(int seat, std::string_view text);
    // A departure ends an unfinished match: the other side wins (the first remaining seat's
    // chip).
    void endByDeparture(int leavingSeat);

    int players() const { return players_; }
    int toMove() const { return toMove_; }
    // Records (moves and passes) applied since the deal: the index the next one takes.
    int records() const { return records_; }
    bool over() const { return over_; }
    int winnerChip() const { return winner_; }
    std::size_t deckSize() const { return deck_.size(); }
    std::span<const rules::HandCard> deckCards() const { return deck_.cards(); }
    const rules::Hand& hand(int seat) const { return hands_[static_cast<std::size_t>(seat)]; }
    const std::optional<rules::HandCard>& nextCard() const { return next_; }
    // The hands of every seat as card names, in seat order (the stored "hands" list).
    std::vector<std::string> handNames() const;
    const rules::BoardState& board() const { return board_; }
    const rules::SequenceCounts& sequences() const { return counts_; }

  private:
    MatchState(const CardLayout& layout, int players);
    Outcome<RecordEffect> finishTurn(RecordEffect effect);

    int players_ = 0;
    rules::BoardState board_;
    rules::Deck deck_;
    std::vector<rules::Hand> hands_;
    std::optional<rules::HandCard> next_;
    rules::SequenceCounts counts_;
    int toMove_ = 0;
    int records_ = 0;
    bool over_ = false;
    int winner_ = 0;
};

// Deck positions as a deal list ("17|3|44|") or a room list ("17,3,44,"): decimal numbers
// each followed by the separator; a sentence for anything else.
Outcome<std::vector<int>> parsePositionList(std::string_view text, char separator);

}  // namespace quintara::server
