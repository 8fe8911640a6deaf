// The server's match checks: deals, legal and refused records, the end and its winner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ServerTestSupport.h"
#include "core/rules/classic_layout.h"
#include "core/rules/move_record.h"

using namespace quintara::server;
using quintara::rules::formatMoveRecord;
using quintara::rules::MoveRecord;

namespace {

// Two players, every card taken from the top of the classic pile: seat 0 holds c 1..c 7,
// seat 1 holds c 8..d 1, the next card is d 2.
MatchState twoPlayerMatch() {
    // A deal list holds one position per card dealt: 2 x 7 for the hands and one for the next
    // card, so 15. Each position counts into the cards still left, so a zero takes the top one
    // every time.
    std::vector<int> positions(15, 0);
    auto m = MatchState::fromDealList(CardLayout::classic(), 2, positions);
    // EXPECT, because the fatal ASSERT macros only compile in functions that return void.
    EXPECT_TRUE(m.ok());
    return m.value();
}

}  // namespace

TEST(MatchCheck, DealGivesEachSeatItsBlockAndTheNextCard) {
    MatchState m = twoPlayerMatch();
    EXPECT_EQ(m.hand(0).size(), 7u);
    EXPECT_EQ(m.hand(1).size(), 7u);
    // 104 cards less the 15 dealt leaves 89; the literal 89 in the refusal test below is this same
    // number.
    EXPECT_EQ(m.deckSize(), 104u - 15u);
    // Hands are dealt as blocks of seven, not card by card in turn: the eighth card of the pile
    // opens seat 1's hand.
    EXPECT_EQ(quintara::rules::formatCardName(m.hand(1).front().name), "c 8");
    ASSERT_TRUE(m.nextCard());
    EXPECT_EQ(quintara::rules::formatCardName(m.nextCard()->name), "d 2");
    // One position short: the hands are covered, but the next card is missing.
    EXPECT_FALSE(MatchState::fromDealList(CardLayout::classic(), 2, std::vector<int>(14, 0)).ok());
    // 36 is 5 x 7 + 1, so the length fits the formula and it is the count of five players that is
    // refused.
    EXPECT_FALSE(MatchState::fromDealList(CardLayout::classic(), 5, std::vector<int>(36, 0)).ok());
    std::vector<int> outside(15, 0);
    // Three cards are gone before index 3, which leaves 104 - 3 = 101 and the valid positions 0 to
    // 100; 101 is the first one outside.
    outside[3] = 101;  // the deck has 101 cards left at that point
    EXPECT_FALSE(MatchState::fromDealList(CardLayout::classic(), 2, outside).ok());
}

TEST(MatchCheck, LegalMoveHandsTheTurnOnAndRefillsTheHand) {
    MatchState m = twoPlayerMatch();
    auto record = test_support::legalRecord(m, 0);
    ASSERT_TRUE(record);
    auto applied = m.applyRecord(0, *record);
    ASSERT_TRUE(applied.ok()) << applied.fault().message;
    EXPECT_EQ(m.toMove(), 1);
    EXPECT_EQ(m.hand(0).size(), 7u);  // the next card came in
    // The old next card went into the hand and a new one was drawn from the deck, so one more card
    // than the 15 of the deal is gone.
    EXPECT_EQ(m.deckSize(), 104u - 16u);
    EXPECT_FALSE(m.over());
}

TEST(MatchCheck, RefusedRecordsChangeNothing) {
    // "c 1" sits at x 3, y 8 and x 6, y 1 of the classic board; seat 0 holds c 1..c 7.
    const auto cellOf = [](const char* name) {
        auto board = CardLayout::classic().board;
        for (int i = 0; i < 100; ++i)
            if (quintara::rules::formatCardName(board.atIndex(i).card) == name)
                return quintara::rules::coordOfIndex(i);
        return quintara::rules::Coord{};
    };
    // "c 9" is in seat 1's hand and not in seat 0's, so it serves both for a move out of turn and
    // for a card not held.
    const auto c1 = cellOf("c 1"), c9 = cellOf("c 9");
    // The fields in order: sender, cell x and y, suit, rank, deck position of the new next card,
    // turn handed on, chip. For seat 0 the last two are 1 and 1. For seat 1 they are 2 and 2,
    // since the turn is the sender plus one and does not wrap to 0.
    auto rec = [](int sender, int x, int y, const char* suit, int rank, int next, int turn,
                  int chip) {
        return formatMoveRecord(MoveRecord{sender, x, y, suit, rank, next, turn, chip});
    };
    struct Case {
        const char* what;
        int seat;
        std::string record;
        Refusal kind;
    };
    // The kinds differ by cause: Conflict for a seat that is not on the move, Forbidden for a
    // well-formed record whose card or cell is not allowed, BadRequest for fields that are
    // malformed or out of range. With 89 cards in the deck the positions run from 0 to 88, so 89
    // is the first one refused.
    const std::vector<Case> cases = {
        {"not your turn", 1, rec(1, c9.x, c9.y, "c", 9, 0, 2, 2), Refusal::Conflict},
        {"card not held", 0, rec(0, c9.x, c9.y, "c", 9, 0, 1, 1), Refusal::Forbidden},
        {"cell that card cannot take", 0, rec(0, c9.x, c9.y, "c", 1, 0, 1, 1), Refusal::Forbidden},
        {"deck position out of range", 0, rec(0, c1.x, c1.y, "c", 1, 89, 1, 1),
         Refusal::BadRequest},
        {"negative deck position", 0, rec(0, c1.x, c1.y, "c", 1, -1, 1, 1), Refusal::BadRequest},
        {"wrong chip", 0, rec(0, c1.x, c1.y, "c", 1, 0, 1, 2), Refusal::BadRequest},
        {"turn not handed on", 0, rec(0, c1.x, c1.y, "c", 1, 0, 0, 1), Refusal::BadRequest},
        {"off the board", 0, rec(0, 10, 0, "c", 1, 0, 1, 1), Refusal::BadRequest},
        {"seven fields", 0, "0,3,8,c,1,0,1", Refusal::BadRequest},
        {"letters in a number", 0, "0,3x,8,c,1,0,1,1", Refusal::BadRequest},
        {"bad suit", 0, "0,3,8,x,1,0,1,1", Refusal::BadRequest},
        {"one-eyed jack not held", 0, rec(0, c1.x, c1.y, "h", 11, 0, 1, 1), Refusal::Forbidden},
    };
    for (const Case& c : cases) {
        // A new match for each case, so that no case can lean on the state another one left.
        MatchState m = twoPlayerMatch();
        auto applied = m.applyRecord(c.seat, c.record);
        ASSERT_FALSE(applied.ok()) << c.what;
        EXPECT_EQ(applied.fault().kind, c.kind) << c.what << ": " << applied.fault().message;
        EXPECT_FALSE(applied.fault().message.empty());
        // The values right after the deal: a refusal must come before the turn, the deck or the
        // hand is touched.
        EXPECT_EQ(m.toMove(), 0) << c.what;
        EXPECT_EQ(m.deckSize(), 89u) << c.what;
        EXPECT_EQ(m.hand(0).size(), 7u) << c.what;
    }
    // The good record of the same shape passes, so the table's refusals are the fields'.
    MatchState m = twoPlayerMatch();
    EXPECT_TRUE(m.applyRecord(0, rec(0, c1.x, c1.y, "c", 1, 0, 1, 1)).ok());
}

TEST(MatchCheck, PowerUpMoveNeedsPaymentAndRemovesAnotherColour) {
    MatchState m = twoPlayerMatch();
    auto first = test_support::legalRecord(m, 0);
    ASSERT_TRUE(m.applyRecord(0, *first).ok());
    // The helper picks the move, so its record is read back to learn which cell now holds seat 0's
    // chip.
    auto placed = quintara::rules::parseMoveRecord(*first);
    // Seat 1 converts its "c 8" into a one-eyed jack to take seat 0's chip away.
    const std::string removal =
        formatMoveRecord(MoveRecord{1, placed->row, placed->column, "h", 11, 0, 2, 2});
    // The third argument names the held card to convert and the last says whether the conversion
    // was paid. The record itself is the same in both calls, so payment alone decides.
    auto unpaid = m.applyRecord(1, removal, std::string_view("c 8"), false);
    ASSERT_FALSE(unpaid.ok());
    EXPECT_EQ(unpaid.fault().kind, Refusal::Forbidden);
    auto paid = m.applyRecord(1, removal, std::string_view("c 8"), true);
    ASSERT_TRUE(paid.ok()) << paid.fault().message;
    EXPECT_TRUE(paid->converted);
    // The jack only clears the cell; seat 1's chip does not take the place of the one removed.
    EXPECT_FALSE(m.board().at(placed->row, placed->column).hasChip());
}

TEST(MatchCheck, PassNoticeAndDeparture) {
    MatchState m = twoPlayerMatch();
    // A pass carries the turn it hands on, the seat plus one. From seat 0 that must be "1"; "2" is
    // refused.
    EXPECT_FALSE(m.applyPass(0, "2").ok());
    // "2" is the right text for seat 1, but seat 0 is still on the move.
    EXPECT_FALSE(m.applyPass(1, "2").ok());
    EXPECT_TRUE(m.applyPass(0, "1").ok());
    EXPECT_EQ(m.toMove(), 1);
    m.endByDeparture(1);
    EXPECT_TRUE(m.over());
    // Chips count from 1, so seat 0, who stays, wins with chip 1.
    EXPECT_EQ(m.winnerChip(), 1);
    // Seat 1 is on the move and the text is right, so the Conflict comes from the match being
    // over.
    EXPECT_EQ(m.applyPass(1, "2").fault().kind, Refusal::Conflict);
}

TEST(MatchCheck, PlayedToTheEndOfTheDeckTheMatchEndsOnce) {
    MatchState m = twoPlayerMatch();
    int moves = 0;
    // The cap keeps a match that fails to end from looping on; 200 is well above the 89 cards in
    // the deck.
    while (!m.over() && moves < 200) {
        auto record = test_support::legalRecord(m, m.toMove());
        // No record means that the seat has no legal move, and it passes.
        if (!record) {
            ASSERT_TRUE(m.applyPass(m.toMove(), std::to_string(m.toMove() + 1)).ok());
            continue;
        }
        auto applied = m.applyRecord(m.toMove(), *record);
        ASSERT_TRUE(applied.ok()) << applied.fault().message;
        ++moves;
    }
    EXPECT_TRUE(m.over());
    EXPECT_TRUE(m.deckSize() == 0 || m.winnerChip() != 0);
    EXPECT_FALSE(m.applyRecord(m.toMove(), "0,-9,-9,-9,-9,0,1,-9").ok());
}

TEST(MatchCheck, PositionLists) {
    // The separator ends each number, the last one included, which is why "17|3" is refused below.
    auto deal = parsePositionList("17|3|44|", '|');
    ASSERT_TRUE(deal.ok());
    EXPECT_EQ(deal.value(), (std::vector<int>{17, 3, 44}));
    EXPECT_TRUE(parsePositionList("", '|').ok());
    // In order: no closing separator, an empty item, a negative number, a letter, the wrong
    // separator, and a number that fits an int but is still too large.
    for (const char* bad : {"17|3", "17||", "-1|", "a|", "1,2,", "99999999|"})
        EXPECT_FALSE(parsePositionList(bad, '|').ok()) << bad;
}

TEST(MatchCheck, TheGamesCardListDecidesWhichCellTakesACard) {
    // A board that is the classic one moved by one cell, as a generated "card.plist" differs.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quintara-cards-" + std::to_string(::getpid()) + ".plist");
    {
        // The inner block closes the stream, so the file is fully written before it is read.
        std::ofstream out(path);
        out << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>BoardCards</key><array>";
        const auto board = quintara::rules::classicBoardCards();
        // Cell k shows the card of cell k + 1, and the last cell shows that of cell 0.
        for (std::size_t k = 0; k < board.size(); ++k)
            out << "<string>" << board[(k + 1) % board.size()] << "</string>";
        out << "</array><key>CardsInHand</key><array>";
        // The pile stays the classic one, so both matches deal the same hands and only the board
        // can make the record fail.
        for (std::string_view n : quintara::rules::classicDrawPile())
            out << "<string>" << n << "</string>";
        out << "</array></dict></plist>\n";
    }
    auto layout = CardLayout::fromPlistFile(path.string());
    // Removed before the first ASSERT, so a failed read leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(layout.ok()) << layout.fault().message;
    EXPECT_FALSE(CardLayout::fromPlistFile("/nonexistent/card.plist").ok());
    auto custom = MatchState::fromDealList(layout.value(), 2, std::vector<int>(15, 0));
    auto record = test_support::legalRecord(custom.value(), 0);
    ASSERT_TRUE(record);
    EXPECT_TRUE(custom->applyRecord(0, *record).ok());
    // The same record on the classic board names a cell that shows another card.
    MatchState classic = twoPlayerMatch();
    EXPECT_FALSE(classic.applyRecord(0, *record).ok());
}

// The server's default board is the one the game ships: the generated "card.plist" reads as
// the same layout, with the same digest the devices send.
TEST(MatchCheck, TheShippedBoardIsTheGamesCardList) {
    auto read = CardLayout::fromPlistFile(std::string(QUINTARA_ASSETS) + "/card.plist");
    ASSERT_TRUE(read.ok()) << read.fault().message;
    const CardLayout shipped = CardLayout::shipped();
    EXPECT_EQ(read->digest, shipped.digest);
    EXPECT_EQ(read->pile, shipped.pile);
    // Compared cell by cell, so that a failure names the cell and not just a different digest.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(read->board.atIndex(i).card, shipped.board.atIndex(i).card) << "cell " << i;
    // The shipped board is not the classic one, so tests that rely on classic cells have to ask
    // for classic().
    EXPECT_NE(CardLayout::classic().digest, shipped.digest);
}
