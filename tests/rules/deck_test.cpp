/*
 * Checks the draw pile and the dealing built on it: random and positional draws, the offline deal
 * with its refill, and the deal that several devices repeat from one list of positions. The tests
 * compare card ids, because an id singles out one card of the pile. A scripted source supplies the
 * random numbers where the exact card matters, and a seeded one where counts and the absence of
 * repeats matter. Draws change the deck in place, so expected cards and sizes are copied out
 * before them.
 */
#include "core/rules/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "core/rules/board_coords.h"
#include "core/rules/classic_layout.h"
#include "core/rules/dealing.h"
#include "rules_test_support.h"

namespace quintara::rules {
namespace {

using testing::ScriptedRandom;

Deck classicDeck() {
    return Deck::fromNames(classicDrawPile());
}

// A set drops duplicates, so the size of a union of these sets shows whether a card id occurs in
// two places.
std::set<int> idsOf(std::span<const HandCard> cards) {
    std::set<int> ids;
    for (const HandCard& c : cards) ids.insert(c.cardId);
    return ids;
}

// The ids are consecutive in the order of the name list. The positional tests below rely on this
// when they work out an id from an index.
TEST(Deck, BuildsIdsFromTwoHundredOneWithJackFlags) {
    const Deck deck = classicDeck();
    // Stops the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(deck.size(), classicDrawPile().size());
    for (std::size_t k = 0; k < deck.size(); ++k) {
        const HandCard& c = deck.cards()[k];
        EXPECT_EQ(c.cardId, kFirstPileCardId + static_cast<int>(k));
        EXPECT_EQ(c.name, parseCardName(classicDrawPile()[k]));
        EXPECT_EQ(c.flags, jackFlagsOf(c.name));
    }
}

TEST(Deck, RandomDrawTakesThePositionModuloTheSize) {
    Deck deck = classicDeck();
    // These are copies. A draw shifts the later cards down, so a reference into the deck would
    // show another card afterwards.
    const HandCard expected = deck.cards()[3];
    const HandCard following = deck.cards()[4];
    // With n cards, the first value n + 3 leaves 3 modulo n. The second value is 3 itself, already
    // below the reduced size n - 1.
    ScriptedRandom random({static_cast<std::uint32_t>(deck.size() + 3), 3});
    const auto first = deck.drawRandom(random.source());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, expected);
    // The later cards moved down by one: position 3 now holds what was at 4.
    EXPECT_EQ(*deck.drawRandom(random.source()), following);
    EXPECT_EQ(deck.size(), classicDrawPile().size() - 2);
}

TEST(Deck, DrawsNeverRepeatACard) {
    Deck deck = classicDeck();
    const RandomSource random = testing::seededSource(7);
    std::set<int> seen;
    const std::size_t start = deck.size();
    // Counting from 1 makes n the number of cards drawn so far, so the last round leaves the pile
    // at size 0 and the draw after the loop must come back empty.
    for (std::size_t n = 1; n <= start; ++n) {
        const auto drawn = deck.drawRandom(random);
        ASSERT_TRUE(drawn.has_value());
        EXPECT_TRUE(seen.insert(drawn->cardId).second);
        EXPECT_EQ(deck.size(), start - n);
    }
    EXPECT_FALSE(deck.drawRandom(random).has_value());
}

TEST(Deck, TakeAtOutsideTheDeckTakesNothing) {
    Deck deck = classicDeck();
    // size() is the first index past the end; the last card sits at size() - 1.
    EXPECT_FALSE(deck.takeAt(deck.size()).has_value());
    EXPECT_EQ(deck.size(), classicDrawPile().size());
    const HandCard last = deck.cards().back();
    EXPECT_EQ(*deck.takeAt(deck.size() - 1), last);
}

TEST(Deck, DealFromAnEmptyPileIsEmptyAndDrawsNothing) {
    Deck deck;
    ScriptedRandom random({0});
    EXPECT_TRUE(deck.dealHand(7, random.source()).empty());
    EXPECT_FALSE(deck.drawRandom(random.source()).has_value());
    EXPECT_TRUE(deck.empty());
    // An empty pile has no size to take a modulo by, so both calls must return before they ask the
    // source for a number.
    EXPECT_EQ(random.calls(), 0);
}

TEST(Deck, DealStopsWhenThePileRunsOut) {
    Deck deck({testing::card("h 5", 201), testing::card("d 2", 202)});
    // Asking for seven cards from a pile of two gives a short hand, not an empty one.
    const auto hand = deck.dealHand(7, testing::seededSource(1));
    EXPECT_EQ(hand.size(), 2u);
    EXPECT_TRUE(deck.empty());
}

TEST(Dealing, OfflineDealLeavesThePileFifteenShorter) {
    Deck deck = classicDeck();
    const std::size_t start = deck.size();
    const OfflineDeal deal = dealOffline(deck, testing::seededSource(11));
    EXPECT_EQ(deal.playerHand.size(), static_cast<std::size_t>(kOfflineHandSize));
    EXPECT_EQ(deal.computerHand.size(), static_cast<std::size_t>(kOfflineHandSize));
    ASSERT_TRUE(deal.nextCard.has_value());
    // Two hands of 7 and the next card: 2 * 7 + 1 = 15.
    EXPECT_EQ(deck.size(), start - 15);

    // Both hands, the next card and the remaining pile must together hold each id of the full
    // pile. A lost or doubled card would make the union smaller than start.
    std::set<int> all = idsOf(deal.playerHand);
    for (int id : idsOf(deal.computerHand)) all.insert(id);
    all.insert(deal.nextCard->cardId);
    for (int id : idsOf(deck.cards())) all.insert(id);
    EXPECT_EQ(all.size(), start);
}

TEST(Dealing, RefillWithTheLastCardEmptiesThePileAndThenStops) {
    Deck deck({testing::card("h 5", 250)});
    Hand hand{testing::card("d 2", 210)};
    std::optional<HandCard> next = testing::card("s 9", 240);
    const RandomSource random = testing::seededSource(3);

    // The waiting next card (240) goes into the hand, and the pile's last card (250) takes its
    // place as the next card.
    ASSERT_TRUE(refillHand(hand, deck, next, random));
    ASSERT_EQ(hand.size(), 2u);
    EXPECT_EQ(hand.back().cardId, 240);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->cardId, 250);
    EXPECT_TRUE(deck.empty());

    // With nothing left to replace the next card, the refill reports false and changes neither the
    // hand nor the next card.
    EXPECT_FALSE(refillHand(hand, deck, next, random));
    EXPECT_EQ(hand.size(), 2u);
    EXPECT_EQ(next->cardId, 250);  // the last next card is never handed over
}

TEST(Dealing, PlayedCardLeavesTheHandAndTheRestCloseUp) {
    Hand hand{testing::card("d 2", 210), testing::card("h 5", 211), testing::card("s 9", 212)};
    EXPECT_TRUE(removeFromHand(hand, 211));
    ASSERT_EQ(hand.size(), 2u);
    EXPECT_EQ(hand[0].cardId, 210);
    EXPECT_EQ(hand[1].cardId, 212);
    EXPECT_FALSE(removeFromHand(hand, 211));
    EXPECT_EQ(hand.size(), 2u);
}

struct SizeCase {
    std::string_view mode;
    int players;
    int handSize;
};

// GoogleTest finds this function through the namespace of SizeCase and uses it to show the mode in
// failure messages.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.mode;
}

class HandSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HandSizeTest, HandSizeFollowsThePlayerCount) {
    EXPECT_EQ(playersForMode(GetParam().mode), GetParam().players);
    EXPECT_EQ(handSizeFor(GetParam().players), GetParam().handSize);
}

// The last row is a mode without a player count: it gives 0 players, and 0 players give a hand
// size of 0.
INSTANTIATE_TEST_SUITE_P(Modes, HandSizeTest,
                         ::testing::Values(SizeCase{"twoplayers", 2, 7},
                                           SizeCase{"threeplayers", 3, 7},
                                           SizeCase{"fourplayers", 4, 6},
                                           SizeCase{"sixplayers", 6, 5},
                                           SizeCase{"fiveplayers", 0, 0}));

// Every device repeats the master's deal from the positions alone.
class PositionDealTest : public ::testing::TestWithParam<int> {};

TEST_P(PositionDealTest, EveryDeviceReproducesTheMastersDeal) {
    const int players = GetParam();
    const int handSize = handSizeFor(players);
    Deck masterDeck = classicDeck();
    const PositionDeal master =
        dealAsMaster(masterDeck, handSize, players, testing::seededSource(42));
    // One position for each dealt card plus one for the next card; four players with 6 cards need
    // 4 * 6 + 1 = 25.
    ASSERT_EQ(master.positions.size(), static_cast<std::size_t>(handSize * players + 1));
    ASSERT_EQ(master.hand.size(), static_cast<std::size_t>(handSize));
    ASSERT_TRUE(master.nextCard.has_value());

    std::set<int> dealt;
    for (int turn = 0; turn < players; ++turn) {
        // Each device starts from a full pile in the same order as the master's. The positions are
        // indexes into a shrinking pile, so they mean the same cards only from that start.
        Deck deck = classicDeck();
        const PositionDeal device = dealFromPositions(deck, master.positions, players, turn);
        EXPECT_TRUE(device.complete);
        ASSERT_EQ(device.hand.size(), static_cast<std::size_t>(handSize));
        ASSERT_TRUE(device.nextCard.has_value());
        EXPECT_EQ(*device.nextCard, *master.nextCard);
        // The form with four iterators also compares the lengths. The rest of the pile must match
        // in order, or later positions would pick different cards.
        EXPECT_TRUE(std::equal(deck.cards().begin(), deck.cards().end(), masterDeck.cards().begin(),
                               masterDeck.cards().end()));
        if (turn == 0) {
            EXPECT_EQ(device.hand, master.hand);
        }
        for (int id : idsOf(device.hand))
            EXPECT_TRUE(dealt.insert(id).second) << "card dealt twice: " << id;
    }
    EXPECT_FALSE(dealt.count(master.nextCard->cardId));
    EXPECT_EQ(dealt.size() + 1 + masterDeck.size(), classicDrawPile().size());
}

INSTANTIATE_TEST_SUITE_P(Players, PositionDealTest, ::testing::Values(2, 3, 4, 6));

TEST(Dealing, TurnIndexTwoOfFourTakesTheThirdBlock) {
    // Positions 0 always take the top card, so the block is visible in the card ids.
    const std::vector<int> positions(25, 0);
    Deck deck = classicDeck();
    // Four players hold 6 cards each, so turn index 2 skips 2 * 6 = 12 positions and takes the
    // cards at offsets 12 to 17. The last position, index 24, gives the next card.
    const PositionDeal deal = dealFromPositions(deck, positions, 4, 2);
    ASSERT_EQ(deal.hand.size(), 6u);
    for (std::size_t k = 0; k < deal.hand.size(); ++k) {
        EXPECT_EQ(deal.hand[k].cardId, kFirstPileCardId + 12 + static_cast<int>(k));
    }
    EXPECT_EQ(deal.nextCard->cardId, kFirstPileCardId + 24);
}

TEST(Dealing, PositionsOutsideTheDeckTakeNothing) {
    Deck deck({testing::card("h 5", 201), testing::card("d 2", 202)});
    // 5 and -1 take nothing, yet the deal goes on: the first 0 takes card 201 and the second takes
    // 202, which becomes the next card. The skipped positions show in complete being false.
    const std::vector<int> positions{5, -1, 0, 0};
    const PositionDeal deal = dealFromPositions(deck, positions, 2, 0);
    EXPECT_FALSE(deal.complete);
    ASSERT_TRUE(deal.nextCard.has_value());
    EXPECT_EQ(deal.nextCard->cardId, 202);
    EXPECT_TRUE(deck.empty());
}

}  // namespace
}  // namespace quintara::rules
