/*
 * Turns the texts of a card match (deal lists, move records, pass notices) into changes of one
 * match held in memory, or refuses them with a reason. A layout comes from built-in names or a
 * card list file, a deal list then makes a MatchState from it, and moves and passes go through
 * applyRecord or applyPass, which share finishTurn. In applyRecord the board, hand and deck change
 * only after the last check. Positions count in the deck as it stands at that moment, so deals and
 * records have to be applied in the order they were made.
 */
#include "domain/MatchCheck.h"

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>

#include "core/rules/classic_layout.h"
#include "core/rules/jacks.h"
#include "core/rules/play_rules.h"
#include "core/rules/seating.h"
#include "core/rules/shipped_layout.h"

namespace quintara::server {

namespace rules = quintara::rules;

namespace {

// The refusal for texts, lists and layouts that do not fit. A text that comes at the wrong time is
// refused as Conflict instead, and a card or move the player may not use as Forbidden.
Fault bad(std::string message) {
    return refuse(Refusal::BadRequest, std::move(message));
}

// Strict decimal: optional '-', 1 to 6 digits, nothing else.
std::optional<int> strictInt(std::string_view text) {
    // The length limit keeps the number far inside the range of int.
    if (text.empty() || text.size() > 7) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use and skips no blanks, so the end is
    // compared too: "12x" reads 12 but is refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The record's shape, checked strictly before the rules' lenient reader sees it: eight
// fields, every field but the suit a plain decimal.
Outcome<rules::MoveRecord> readRecord(std::string_view text) {
    if (text.size() > 64) return bad("The move record is too long.");
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Empty fields are kept, so the count below is exact: a trailing comma adds a ninth, empty
    // field, and two commas in a row give an empty one that strictInt refuses.
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (fields.size() != 8) return bad("A move record has eight comma-separated fields.");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i == 3) continue;
        if (!strictInt(fields[i]))
            return bad("Field " + std::to_string(i + 1) + " of the move record is not a number.");
    }
    const std::string_view suit = fields[3];
    // The length is tested before suit[0] is read, because the field may be empty.
    if (suit != rules::kEmptySuit &&
        !(suit.size() == 1 && std::string_view("cdhs").find(suit[0]) != std::string_view::npos))
        return bad("The suit of the move record is not c, d, h, s or -9.");
    auto record = rules::parseMoveRecord(text);
    if (!record) return bad("The move record cannot be read.");
    return *record;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layout

namespace {
CardLayout layoutOf(std::span<const std::string_view> board,
                    std::span<const std::string_view> pile) {
    CardLayout layout;
    // Dereferenced without a test: the names must form a whole board, as the built-in lists are
    // expected to. A board from outside goes through fromPlistFile, which tests the result.
    layout.board = *rules::BoardState::fromNames(board);
    for (std::string_view name : pile) layout.pile.emplace_back(name);
    layout.digest = rules::layoutDigest(board, pile);
    return layout;
}
}  // namespace

CardLayout CardLayout::shipped() {
    return layoutOf(rules::shippedBoardCards(), rules::shippedDrawPile());
}

CardLayout CardLayout::classic() {
    return layoutOf(rules::classicBoardCards(), rules::classicDrawPile());
}

Outcome<CardLayout> CardLayout::fromPlistFile(const std::string& path) {
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return bad("The card list " + path + " cannot be read.");
    std::vector<std::string> board, pile;
    // The value of a key is the next array element after it. Where that is missing, pugixml gives
    // an empty node and the loop below adds nothing, so the list stays empty and the check further
    // down refuses the file.
    for (pugi::xml_node key : doc.child("plist").child("dict").children("key")) {
        const std::string_view name = key.text().get();
        std::vector<std::string>* into = name == "BoardCards"    ? &board
                                         : name == "CardsInHand" ? &pile
                                                                 : nullptr;
        if (!into) continue;
        for (pugi::xml_node s : key.next_sibling("array").children("string"))
            into->emplace_back(s.text().get());
    }
    auto parsed = rules::BoardState::fromNames(board);
    if (!parsed || pile.empty())
        return bad("The card list " + path + " lacks BoardCards (100) or CardsInHand.");
    CardLayout layout;
    layout.board = *parsed;
    // The digest has to be taken before the next line moves the pile's names away.
    layout.digest = rules::layoutDigest(board, pile);
    layout.pile = std::move(pile);
    return layout;
}

// ---------------------------------------------------------------------------------------
// Deals

MatchState::MatchState(const CardLayout& layout, int players)
    : players_(players),
      board_(layout.board),
      deck_(rules::Deck::fromNames(layout.pile)),
      hands_(static_cast<std::size_t>(players)) {}

// For a hand size of 7 and two players the list holds 15 positions: 14 for the hands and the last
// for the face-up card. Splitting off the last one leaves just what fromRoomDeal takes, so both
// kinds of deal share its checks.
Outcome<MatchState> MatchState::fromDealList(const CardLayout& layout, int players,
                                             std::span<const int> positions) {
    const int handSize = rules::handSizeFor(players);
    if (handSize == 0) return bad("A match has 2, 3, 4 or 6 players.");
    if (positions.size() != static_cast<std::size_t>(handSize * players + 1))
        return bad("The deal list holds hand size x players + 1 positions.");
    const auto last = positions.last(1)[0];
    auto dealt = fromRoomDeal(layout, players, positions.first(positions.size() - 1), last);
    return dealt;
}

// Deals into a local state that is returned only when every position held, so a bad list never
// yields a half-dealt match.
Outcome<MatchState> MatchState::fromRoomDeal(const CardLayout& layout, int players,
                                             std::span<const int> dealt, int firstNextPosition) {
    const int handSize = rules::handSizeFor(players);
    if (handSize == 0) return bad("A match has 2, 3, 4 or 6 players.");
    if (dealt.size() != static_cast<std::size_t>(handSize * players))
        return bad("The deal holds hand size x players positions.");
    MatchState state(layout, players);
    for (std::size_t i = 0; i < dealt.size(); ++i) {
        // The bound shrinks with the deck: with 104 cards the first position may be 103 at most,
        // the second 102.
        if (dealt[i] < 0 || static_cast<std::size_t>(dealt[i]) >= state.deck_.size())
            return bad("Deal position " + std::to_string(i) + " is outside the deck.");
        auto card = state.deck_.takeAt(static_cast<std::size_t>(dealt[i]));
        // Hands are dealt in whole blocks, seat after seat: with a hand size of 7, entry 9 goes to
        // seat 9 / 7 = 1.
        state.hands_[i / static_cast<std::size_t>(handSize)].push_back(*card);
    }
    if (firstNextPosition < 0 || static_cast<std::size_t>(firstNextPosition) >= state.deck_.size())
        return bad("The first next card's position is outside the deck.");
    state.next_ = state.deck_.takeAt(static_cast<std::size_t>(firstNextPosition));
    return state;
}

// ---------------------------------------------------------------------------------------
// Records

Outcome<RecordEffect> MatchState::applyRecord(int seat, std::string_view text,
                                              std::optional<std::string_view> playedCard,
                                              bool conversionPaid) {
    if (over_) return refuse(Refusal::Conflict, "The match is over.");
    if (seat != toMove_) return refuse(Refusal::Conflict, "It is not your turn.");
    auto read = readRecord(text);
    if (!read) return read.fault();
    const rules::MoveRecord& record = read.value();
    if (record.senderTurn != seat) return bad("Field 1 must be your turn index.");
    // With four players seat 3 must hand over to seat 0. The bounds also let the value players_
    // through and leave its wrapping to wrapTurnIndex.
    if (rules::wrapTurnIndex(record.nextTurn, players_) != (seat + 1) % players_ ||
        record.nextTurn < 0 || record.nextTurn > players_)
        return bad("Field 7 must hand the turn to the next seat.");
    const int chip = rules::chipForTurn(players_, seat);
    if (record.chip != chip && !(record.chip == rules::kEmptyField && record.suit == "-9"))
        return bad("Field 8 must be your seat's chip number.");

    // A pass sent as a record ends here: no card is played or drawn, so field 6 and the cell are
    // not looked at.
    if (record.suit == rules::kEmptySuit) return finishTurn({.pass = true});

    if (!rules::onBoard(record.row, record.column)) return bad("Row and column must be 0 to 9.");
    if (record.rank < 1 || record.rank > 13) return bad("The rank must be 1 to 13.");
    const rules::CardName named{record.suit[0], record.rank};
    rules::CardName held = named;
    bool converted = false;
    // Naming the same card as the record is no conversion. With another one, `held` is what must
    // be in the hand, while the record has to name the jack of hearts.
    if (playedCard && rules::parseCardName(*playedCard) != named) {
        held = rules::parseCardName(*playedCard);
        if (named != rules::CardName{'h', rules::kJackNumber})
            return bad("Only the one-eyed power-up sends another card than the one played.");
        if (!conversionPaid)
            return refuse(Refusal::Forbidden, "The one-eyed power-up was not paid for.");
        converted = true;
    }
    rules::Hand& hand = hands_[static_cast<std::size_t>(seat)];
    // Of two equal cards in the hand the first is taken.
    auto it = std::find_if(hand.begin(), hand.end(),
                           [&](const rules::HandCard& c) { return c.name == held; });
    if (it == hand.end())
        return refuse(Refusal::Forbidden, "You do not hold " + rules::formatCardName(held) + ".");
    // A copy, so that the conversion flag set next does not stay in the hand if a later check
    // refuses the record.
    rules::HandCard card = *it;
    if (converted) rules::convertToOneEyedJack(card.flags);

    // The record says what the device did, playActionFor what the board allows; they must agree.
    // Only for a card with both jack flags may they differ, as long as some action is possible,
    // and then the record's own is applied.
    const rules::PlayAction wanted = rules::recordAction(record);
    const rules::PlayAction action =
        rules::playActionFor(board_, card, record.row, record.column, chip);
    const bool bothJacks = card.flags.isOneEyeJack && card.flags.isTwoEyeJack;
    if (action == rules::PlayAction::None || (action != wanted && !bothJacks)) {
        // Serves only to give a clearer reason; the record is refused either way.
        const rules::Cell& cell = board_.at(record.row, record.column);
        if (wanted == rules::PlayAction::RemoveChip && cell.hasChip() && cell.inSequence)
            return refuse(Refusal::Forbidden, "That chip is part of a sequence.");
        return refuse(Refusal::Forbidden,
                      rules::formatCardName(held) + " cannot be played on that cell.");
    }
    // Checked against the deck before the draw, since takeAt below is given this position.
    if (!deck_.empty() && (record.nextCardIndex < 0 ||
                           static_cast<std::size_t>(record.nextCardIndex) >= deck_.size()))
        return bad("Field 6 must be a position in the deck (0 to " +
                   std::to_string(deck_.size() - 1) + ").");
    if (deck_.empty() && record.nextCardIndex != rules::kNoNextCard)
        return bad("The deck is empty: field 6 must be -1.");

    // Everything checked: apply.
    rules::applyPlay(board_, wanted, record.row, record.column, chip);
    // Taking a chip away cannot complete a sequence, so only a placed one is counted.
    if (wanted == rules::PlayAction::PlaceChip)
        rules::checkSequencesAt(board_, record.row, record.column, chip, counts_);
    // The erase comes before push_back, which may move the hand's storage and make `it` invalid.
    // The mover gets the old face-up card; field 6 picks the new one.
    hand.erase(it);
    if (next_) hand.push_back(*next_);
    next_.reset();
    if (!deck_.empty()) next_ = deck_.takeAt(static_cast<std::size_t>(record.nextCardIndex));

    RecordEffect effect;
    effect.converted = converted;
    // Sequences are looked at before the deck, so a winning move that also draws the last card
    // still wins by its sequences. Otherwise drawing the last card as the next face-up card ends
    // the match, even though hands are still held.
    if (const int winner = rules::winnerOf(counts_); winner != 0) {
        over_ = true;
        winner_ = winner;
    } else if (deck_.empty()) {
        over_ = true;
        winner_ = rules::endOfDeckWinner(counts_);
    }
    return finishTurn(effect);
}

// Seat 2 must send "3". Nothing but the turn and the record count changes, so a pass cannot end
// the match.
Outcome<RecordEffect> MatchState::applyPass(int seat, std::string_view text) {
    if (over_) return refuse(Refusal::Conflict, "The match is over.");
    if (seat != toMove_) return refuse(Refusal::Conflict, "It is not your turn.");
    const auto next = strictInt(text);
    if (!next || *next != seat + 1) return bad("A pass notice is your turn index + 1.");
    return finishTurn({.pass = true});
}

// The common end of moves and passes: seat 3 of 4 is followed by seat 0. The turn moves on after
// the winning record as well, and each applied record is counted once, which gives the next one
// its index.
Outcome<RecordEffect> MatchState::finishTurn(RecordEffect effect) {
    toMove_ = (toMove_ + 1) % players_;
    ++records_;
    effect.over = over_;
    effect.winnerChip = winner_;
    return effect;
}

// Does nothing for a match already decided, so an earlier winner stands. Seats that share the
// leaver's chip are passed over.
void MatchState::endByDeparture(int leavingSeat) {
    if (over_) return;
    over_ = true;
    for (int seat = 0; seat < players_; ++seat) {
        const int chip = rules::chipForTurn(players_, seat);
        if (chip != rules::chipForTurn(players_, leavingSeat)) {
            winner_ = chip;
            return;
        }
    }
}

// One flat list without marks between the seats; a reader needs the hand sizes to split it.
std::vector<std::string> MatchState::handNames() const {
    std::vector<std::string> names;
    for (const rules::Hand& hand : hands_)
        for (const rules::HandCard& card : hand) names.push_back(rules::formatCardName(card.name));
    return names;
}

// "17|3" is refused because its last number lacks the separator, and "17||3|" because of the empty
// number. An empty text gives an empty list, which the size checks of the deal then refuse.
Outcome<std::vector<int>> parsePositionList(std::string_view text, char separator) {
    std::vector<int> out;
    if (text.size() > 4096) return bad("The position list is too long.");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            return bad(std::string("Every position is followed by '") + separator + "'.");
        const auto value = strictInt(text.substr(start, end - start));
        if (!value || *value < 0) return bad("A deck position is a number of 0 or more.");
        out.push_back(*value);
        start = end + 1;
    }
    return out;
}

}  // namespace quintara::server
