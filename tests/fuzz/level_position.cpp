/*
 * Turns a byte string into one table position and tests the answer a computer level gives on it.
 * positionFromBytes draws its fields from a single ByteReader, so the order of the reads is the
 * input format: board cells, hand, played cards, counts, level, seed, pile size. checkLevelMove
 * then lays the position out as a TableView, asks for a move with random numbers fixed by the
 * seed, and holds the answer against the play rules. Both work on the same classic deck, built
 * once on first use.
 */
#include "level_position.h"

#include <random>

#include "core/rules/classic_layout.h"
#include "core/rules/deck.h"
#include "core/rules/play_rules.h"

namespace quintara::fuzz {
namespace {

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Past the end it yields 0, so input of any length gives a full position: no bytes at all give
    // a board without chips, one card in hand and seed 0.
    std::uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

const rules::Deck& classicDeck() {
    static const rules::Deck deck = rules::Deck::fromNames(rules::classicDrawPile());
    return deck;
}

}  // namespace

LevelPosition positionFromBytes(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    LevelPosition position;
    position.board = *rules::BoardState::fromNames(rules::classicBoardCards());
    for (int i = 0; i < rules::kCellCount; ++i) {
        const std::uint8_t b = in.next();
        const rules::Coord c = rules::coordOfIndex(i);
        rules::Cell& cell = position.board.atIndex(i);
        // Mostly empty cells: 0..9 empty, 10..11 Green, 12..13 Blue, 14 and 15 in a sequence.
        const int kind = b % 16;
        // A corner never gets an owner here, only the sequence flag, and it still uses up its
        // byte, so cell i is read from byte i.
        if (rules::isCornerPosition(c.x, c.y)) {
            cell.inSequence = kind >= 14;
            continue;
        }
        if (kind < 10) continue;
        // Kind 14 is chip 1 in a sequence and kind 15 chip 2 in a sequence.
        cell.chipOwner = static_cast<std::uint8_t>(kind == 10 || kind == 11 || kind == 14 ? 1 : 2);
        cell.inSequence = kind >= 14;
    }
    const auto pile = classicDeck().cards();
    const int handSize = 1 + in.next() % 8;
    std::vector<bool> used(pile.size(), false);
    for (int k = 0; k < handSize; ++k) {
        const std::uint8_t b = in.next();
        // A card already taken moves on to the next free one, wrapping at the end: two bytes of 5
        // give cards 5 and 6. The search ends because the hand is smaller than the pile.
        std::size_t index = b % pile.size();
        while (used[index]) index = (index + 1) % pile.size();
        used[index] = true;
        rules::HandCard card = pile[index];
        if (b >= 250) rules::convertToOneEyedJack(card.flags);  // the paid cheat
        position.hand.push_back(card);
    }
    const int played = in.next() % 40;
    for (int k = 0; k < played; ++k) {
        std::size_t index = in.next() % pile.size();
        // Cards in hand or already played are dropped, so the two lists never share a pile card
        // and played may come out shorter than the number drawn.
        if (!used[index]) {
            used[index] = true;
            position.played.push_back(pile[index]);
        }
    }
    position.counts.byChip[1] = in.next() % 3;
    position.counts.byChip[2] = in.next() % 3;
    position.level = static_cast<rules::ComputerLevel>(in.next() % 3);
    for (int k = 0; k < 4; ++k) position.seed = (position.seed << 8) | in.next();
    position.pileSize = 1 + in.next() % 80;
    return position;
}

std::string checkLevelMove(const LevelPosition& position) {
    const rules::Deck& deck = classicDeck();
    const rules::TableView view{position.board,
                                position.hand,
                                rules::kComputerChip,
                                rules::kLocalChipOffline,
                                position.counts,
                                deck.cards(),
                                position.played,
                                {},
                                7,
                                position.pileSize,
                                {},
                                false,
                                {}};
    std::mt19937 generator(position.seed);
    // The generator is captured by reference: successive calls advance one stream, and the same
    // position replays the same draws.
    const rules::RandomSource random = [&generator] {
        return static_cast<std::uint32_t>(generator());
    };
    const auto move = rules::chooseLevelMove(position.level, view, random);
    const std::string level(rules::computerLevelName(position.level));
    if (!move) {
        // Easy may pass even with a playable card; the other levels may pass only when the loop
        // below finds none.
        if (position.level == rules::ComputerLevel::Easy) return {};
        for (const rules::HandCard& card : position.hand) {
            if (rules::isPlayable(position.board, card, rules::kComputerChip))
                return level + " made no move though " + rules::formatCardName(card.name) +
                       " can be played";
        }
        return {};
    }
    // Must come before the hand is indexed with the answer.
    if (move->handIndex >= position.hand.size()) return level + " named a card outside its hand";
    const rules::HandCard& card = position.hand[move->handIndex];
    const rules::PlayAction rule = rules::playActionFor(position.board, card, move->cell.x,
                                                        move->cell.y, rules::kComputerChip);
    if (rule == rules::PlayAction::None || rule != move->action) {
        return level + " played " + rules::formatCardName(card.name) + " on (" +
               std::to_string(move->cell.x) + ", " + std::to_string(move->cell.y) +
               "), which the rules refuse or treat otherwise";
    }
    return {};
}

}  // namespace quintara::fuzz
