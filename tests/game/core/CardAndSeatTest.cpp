// Cards of the pile and the board, and the seats of an offline match.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "engine/widgets/ClippingNode.h"
#include "game/core/KXSharedData.h"

namespace match_testing {
namespace {

using CardTest = MatchTest;

TEST_F(CardTest, PileCardsCarryTheJackFlagsOfTheirNames) {
    startMatch(11);
    struct Case {
        const char* name;
        rules::JackFlags flags;
    };
    // Only number 11 carries flags: "s 11" and "h 11" set the second one, "d 11" and "c 11" the
    // third, and all four set the first.
    const Case cases[] = {
        {"s 11", {true, true, false}},   {"h 11", {true, true, false}},
        {"d 11", {true, false, true}},   {"c 11", {true, false, true}},
        {"s 12", {false, false, false}}, {"d 1", {false, false, false}},
        {"h 10", {false, false, false}},
    };
    for (const Case& c : cases) {
        bool seen = false;
        // Ids are walked upwards until pileCard returns null. The loop does not stop at the first
        // match, because every card of that name must carry the flags.
        for (int id = rules::kFirstPileCardId; Card* card = game()->pileCard(id); ++id) {
            if (card->cardName() != c.name) continue;
            seen = true;
            EXPECT_EQ(card->handCard().flags, c.flags) << c.name << " (card " << id << ")";
        }
        // Without this check a name missing from the pile would pass, as no flags would have been
        // compared.
        EXPECT_TRUE(seen) << c.name;
    }
}

TEST_F(CardTest, ANameGivesSuitNumberAndPictures) {
    startMatch(11);
    Card* card = Card::create("c 11", 250, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->suit, "c");
    EXPECT_EQ(card->number, 11);
    EXPECT_EQ(card->cardId, 250);
    EXPECT_EQ(card->getPictureName(), "cards_new/c 11.png");
    EXPECT_EQ(card->getDisabledImage()->getPictureName(), "cards_new/Back.png");
    EXPECT_FALSE(card->isJack);                              // only the pile's builder gives flags
    EXPECT_EQ(Card::create("x 99", 251, nullptr), nullptr);  // no such picture
}

// Finds the first clipping node of the seat that has a child and returns that child's picture, or
// an empty text if there is none, which then fails the comparison.
std::string circlePicture(Player* seat) {
    for (qe::Node* child : seat->getChildren())
        if (auto* clip = dynamic_cast<qe::ClippingNode*>(child))
            if (!clip->getChildren().empty()) return clip->getChildren().front()->getPictureName();
    return "";
}

TEST_F(CardTest, ASeatWithoutItsPictureShowsTheDefaultFace) {
    startMatch(11);
    Player* seat = Player::create(42);
    ASSERT_NE(seat, nullptr);
    seat->playerImage("/no/such/picture.png");
    EXPECT_EQ(circlePicture(seat), "sir.png");
    // The helper looks only at the first clipped child, so this also shows that the new picture
    // takes the place of the default one.
    seat->playerImage("playEnviornment/computerDummy.png");
    EXPECT_EQ(circlePicture(seat), "playEnviornment/computerDummy.png");
}

TEST_F(CardTest, ActiveShowsAndHidesTheRingOfTheSeatsColour) {
    startMatch(11);
    Player* seat = Player::create(43);
    ASSERT_NE(seat, nullptr);
    // A colour without a ring leaves the indicator null; the ring appears only once a known colour
    // is given.
    seat->playerColor("Purple");
    EXPECT_EQ(seat->seatIndicator, nullptr);
    seat->playerColor("Red");
    ASSERT_NE(seat->seatIndicator, nullptr);
    EXPECT_EQ(seat->seatIndicator->getPictureName(), "playEnviornment/indicator_2.png");
    // Ring and chip pictures are numbered differently: red has indicator 2 but chip 3.
    EXPECT_EQ(seat->chipIcon->getPictureName(), "playEnviornment/chip3.png");
    seat->active(true);
    EXPECT_TRUE(seat->seatIndicator->isVisible());
    EXPECT_TRUE(seat->isActive);
    seat->active(false);
    EXPECT_FALSE(seat->seatIndicator->isVisible());
    EXPECT_FALSE(seat->isActive);
}

TEST_F(CardTest, TheOfflineSetUpSeatsThePlayerAndTheComputer) {
    // The extra text is a piece of JSON with further fields for the start command, hence its
    // leading comma.
    startMatch(11, R"(,"opponentName":"Robo")");
    Player* you = game()->localSeat;
    Player* computer = game()->computerSeat;
    EXPECT_TRUE(you->isVisible());
    EXPECT_TRUE(you->isActive);
    EXPECT_EQ(you->chipNumber, 1);
    EXPECT_EQ(you->name, "You");
    EXPECT_EQ(you->seatIndicator->getPictureName(), "playEnviornment/indicator_1.png");
    EXPECT_TRUE(you->counterLabel->isVisible());
    EXPECT_EQ(circlePicture(you), "sir.png");  // no player.png in a fresh data folder
    EXPECT_TRUE(computer->isVisible());
    EXPECT_FALSE(computer->isActive);
    EXPECT_EQ(computer->chipNumber, 2);
    EXPECT_EQ(computer->name, "Robo");
    EXPECT_FALSE(computer->counterLabel->isVisible());
    EXPECT_EQ(circlePicture(computer), "playEnviornment/computerDummy.png");
    EXPECT_TRUE(game()->computerPile->isVisible());
    ASSERT_EQ(game()->seatPool.size(), 6u);
    // Entry 0 is left out, so the five other pooled seats must be hidden.
    for (size_t k = 1; k < game()->seatPool.size(); ++k)
        EXPECT_FALSE(game()->seatPool[k]->isVisible());
    for (qe::Sprite* pile : game()->seatPiles) EXPECT_FALSE(pile->isVisible());

    auto seats = send(R"({"cmd":"find","class":"Player"})");
    // Two nodes, although the pool alone has six seats: the hidden ones are not among those found.
    EXPECT_EQ(seats["nodes"].Size(), 2u);
}

TEST_F(CardTest, AnAutoPilotOpponentShowsTheDefaultFace) {
    startMatch(11, R"(,"autoPilot":true,"opponentName":"Layla")");
    // The opponent still sits in the computer's seat, but without the computerDummy picture that a
    // plain offline opponent gets.
    EXPECT_EQ(circlePicture(game()->computerSeat), "sir.png");
    EXPECT_TRUE(KXSharedData::getSharedInstance()->isAutoPilot);
}

}  // namespace
}  // namespace match_testing
