/*
 * Plays a match as one loop of turns: build the seat's view, ask its chooser, check the answer
 * against the rules, carry it out on board and hand, then draw. The board, deck, counts and
 * history are shared by both seats, and a chooser meets them only through its view. The chooser
 * made by levelChooser keeps random generators apart from the one that deals, so the thinking of a
 * seat does not shift the order of the cards.
 */
#include "core/rules/level_match.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/rules/classic_layout.h"
#include "core/rules/dealing.h"
#include "core/rules/play_rules.h"

namespace quintara::rules {

LevelMatchResult playLevelMatch(std::uint32_t dealSeed, const SeatChooser& choose) {
    std::mt19937 generator(dealSeed);
    const RandomSource draw = [&generator] { return static_cast<std::uint32_t>(generator()); };
    BoardState board = *BoardState::fromNames(classicBoardCards());
    Deck deck = Deck::fromNames(classicDrawPile());
    // Copied before the deal, so that the views list the whole pile and not just what is left of
    // it.
    const std::vector<HandCard> deckCards(deck.cards().begin(), deck.cards().end());
    OfflineDeal deal = dealOffline(deck, draw);
    std::array<Hand, 2> hands{std::move(deal.playerHand), std::move(deal.computerHand)};
    std::optional<HandCard> nextCard = deal.nextCard;
    std::vector<HandCard> played;
    std::vector<HandCard> seenDrawsOfSeat0;  // face up on their way into seat 0's hand
    // The next card lies face up once seat 1 has drawn (and at the deal) and hidden once seat
    // 0 has: after a pass of seat 1, seat 0 draws the hidden card meant for seat 1.
    bool nextFaceUp = true;
    const std::array<int, 2> chips{kLocalChipOffline, kComputerChip};
    SequenceCounts counts;
    LevelMatchResult result;
    int winnerChip = 0;
    int passes = 0;
    std::vector<BoardPlay> history;

    for (int seat = 0; winnerChip == 0 && !deck.empty(); seat = 1 - seat) {
        const int other = 1 - seat;
        const TableView view{
            board,
            hands[static_cast<std::size_t>(seat)],
            chips[static_cast<std::size_t>(seat)],
            chips[static_cast<std::size_t>(other)],
            counts,
            deckCards,
            played,
            seat == 1 ? std::span<const HandCard>(seenDrawsOfSeat0) : std::span<const HandCard>(),
            static_cast<int>(hands[static_cast<std::size_t>(other)].size()),
            static_cast<int>(deck.size()),
            history,
            seat == 1,
            seat == 0 && nextFaceUp ? nextCard : std::nullopt};
        const std::optional<ComputerMove> move = choose(seat, view);
        if (!move) {
            // A pass changes neither hand, deck nor nextFaceUp. After two in a row the next seat
            // would face the same position again, so the loop would not end by itself.
            if (++passes == 2) break;
            continue;
        }
        passes = 0;
        Hand& hand = hands[static_cast<std::size_t>(seat)];
        const int chip = chips[static_cast<std::size_t>(seat)];
        // The index is tested first because the last test reads the hand with it. A refused play
        // returns at once: winnerSeat stays -1, sequences stay zero and plays holds the plays made
        // before.
        if (move->handIndex >= hand.size() || move->action == PlayAction::None ||
            move->action !=
                playActionFor(board, hand[move->handIndex], move->cell.x, move->cell.y, chip)) {
            result.illegalPlay = true;
            return result;
        }
        // A copy, because the card leaves the hand below while its cardId is still needed.
        const HandCard card = hand[move->handIndex];
        history.push_back({card, move->cell, move->action, chip});
        applyPlay(board, move->action, move->cell.x, move->cell.y, chip);
        if (move->action == PlayAction::PlaceChip)
            winnerChip = checkSequencesAt(board, move->cell.x, move->cell.y, chip, counts).winner;
        played.push_back(card);
        removeFromHand(hand, card.cardId);
        if (seat == 0) {
            // The played card is forgotten before the new one is noted, and that is done ahead of
            // refillHand, while nextCard is still the card this seat is about to draw.
            std::erase_if(seenDrawsOfSeat0,
                          [&](const HandCard& seen) { return seen.cardId == card.cardId; });
            if (!deck.empty() && nextCard && nextFaceUp) seenDrawsOfSeat0.push_back(*nextCard);
        }
        if (refillHand(hand, deck, nextCard, draw)) nextFaceUp = seat == 1;
        ++result.plays;
    }
    result.sequences = {counts[chips[0]], counts[chips[1]]};
    // Set before winnerChip is overwritten: a winning play that also empties the pile does not
    // count as an end by the pile, nor do two passes with cards left.
    result.endedByPile = winnerChip == 0 && deck.empty();
    if (winnerChip == 0) winnerChip = endOfDeckWinner(counts);
    result.winnerSeat = winnerChip == chips[0] ? 0 : winnerChip == chips[1] ? 1 : -1;
    return result;
}

SeatChooser levelChooser(std::array<ComputerLevel, 2> levels, std::uint32_t seed,
                         const SearchBudget& budget, const HardJudgement& judgement) {
    // Copies of the chooser share these generators, so a copy goes on with the sequence instead of
    // restarting it. Odd seeds go to seat 0 and even ones to seat 1: seed 3 gives 7 and 8.
    auto generators = std::make_shared<std::array<std::mt19937, 2>>(
        std::array<std::mt19937, 2>{std::mt19937(seed * 2 + 1), std::mt19937(seed * 2 + 2)});
    return [levels, generators, budget, judgement](int seat, const TableView& view) {
        std::mt19937& generator = (*generators)[static_cast<std::size_t>(seat)];
        const RandomSource random = [&generator] {
            return static_cast<std::uint32_t>(generator());
        };
        const ComputerLevel level = levels[static_cast<std::size_t>(seat)];
        if (level == ComputerLevel::Hard) return chooseHardMove(view, random, budget, judgement);
        return chooseLevelMove(level, view, random);
    };
}

}  // namespace quintara::rules
