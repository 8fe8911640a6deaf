// Matchmaking in process with the local fan-out and a test clock: the order of seats and
// the pushes of a new match, the auto-pilot offer after the time-out, a whole match played to
// its end and credited once, and a departure.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "ServerTestSupport.h"
#include "front/Api.h"
#include "front/SocketApi.h"

using namespace quintara::server;

namespace {

// Runs the real Domain against an in-memory database, with each push captured in pushes_ and the
// time read from now_. A test acts through Matchmaking, moves now_ and calls tick() itself, then
// looks at the pushes and the stored rows; nothing waits for real time.
class MatchmakingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An in-memory database gives each test an empty storage of its own.
        storage_ = std::move(openStorage("sqlite::memory:").value());
        // Stands in for the devices: each push is kept in the order it was delivered, with its
        // type read out so that of() can filter on it.
        fanout_.setDelivery([this](Id p, const std::string& m) {
            rapidjson::Document d;
            d.Parse(m.c_str());
            pushes_.push_back({p, d["type"].GetString(), m});
        });
        // The clock captures this and reads now_ at each call, so a test moves time just by adding
        // to now_.
        ctx_ = std::make_unique<Context>(
            Context{*storage_, fanout_, settings_, layout_, [this] { return now_; }});
        domain_ = std::make_unique<Domain>(*ctx_);
        // Three players, P0 to P2, so that a two-player match leaves one outsider. The rows kept
        // here are those of the sign-in; coins and wins credited later do not show in them.
        for (int i = 0; i < 3; ++i)
            players_.push_back(
                domain_->players.signIn("d" + std::to_string(i), "P" + std::to_string(i))->player);
    }
    struct Push {
        Id player;
        std::string type, text;
    };
    // Keeps the order of delivery, which the tests use: index 0 is the first push of that type,
    // back() the latest.
    std::vector<Push> of(const std::string& type) const {
        std::vector<Push> out;
        for (const Push& p : pushes_)
            if (p.type == type) out.push_back(p);
        return out;
    }
    std::string matchIdOf(const Push& p) const {
        rapidjson::Document d;
        d.Parse(p.text.c_str());
        return d["matchId"].GetString();
    }
    // Reads the row from storage again, because the copy in players_ dates from the sign-in.
    PlayerRow fresh(int i) {
        return *storage_->player(players_[static_cast<std::size_t>(i)].id).value();
    }

    // Members are destroyed in reverse order, so the storage, the fan-out, the settings and the
    // layout outlive the Context and the Domain built on them.
    std::unique_ptr<Storage> storage_;
    LocalFanout fanout_;
    Settings settings_;
    // The classic layout, so that a mirror match dealt from the same layout and positions holds
    // the same cards as the server's.
    CardLayout layout_ = CardLayout::classic();
    std::int64_t now_ = 1000;
    std::unique_ptr<Context> ctx_;
    std::unique_ptr<Domain> domain_;
    std::vector<PlayerRow> players_;
    std::vector<Push> pushes_;
};

}  // namespace

TEST_F(MatchmakingTest, ThreePlayersSeatedInQueueOrderTheFirstDeals) {
    Matchmaking& mm = domain_->matchmaking;
    // Joined in the order 2, 0, 1, so that seats given by player id or by sign-in would not match
    // the order expected below.
    ASSERT_TRUE(mm.join(players_[2], 3).ok());
    ASSERT_TRUE(mm.join(players_[0], 3).ok());
    // Joining twice is refused and does not count as a third player, so no match is found yet.
    EXPECT_EQ(mm.join(players_[0], 3).fault().kind, Refusal::Conflict);
    EXPECT_TRUE(of("matchFound").empty());
    ASSERT_TRUE(mm.join(players_[1], 3).ok());
    auto found = of("matchFound");
    ASSERT_EQ(found.size(), 3u);
    const Id order[3] = {players_[2].id, players_[0].id, players_[1].id};
    for (int turn = 0; turn < 3; ++turn) {
        rapidjson::Document d;
        d.Parse(found[static_cast<std::size_t>(turn)].text.c_str());
        // The pushes come in seat order, so the index of a push is also the seat it tells its
        // player; seat 0 is the master.
        EXPECT_EQ(found[static_cast<std::size_t>(turn)].player, order[turn]);
        EXPECT_EQ(d["myTurn"].GetInt(), turn);
        EXPECT_EQ(d["master"].GetBool(), turn == 0);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(d["players"][s]["playerId"].GetString(), std::to_string(order[s]));
    }
    ASSERT_EQ(of("distributeCards").size(), 1u);
    // Only the master is asked for a deal: the player who queued first.
    EXPECT_EQ(of("distributeCards")[0].player, players_[2].id);
    const std::string match = matchIdOf(found[0]);
    // Only the master deals, once, and everyone else gets the list.
    EXPECT_EQ(mm.deal(players_[0], match, test_support::firstCardsDeal(22)).fault().kind,
              Refusal::Forbidden);
    // Three players need 3 x 7 + 1 = 22 positions, so 21 is one short. Neither refusal uses up the
    // deal, since the good list is still accepted after both.
    EXPECT_EQ(mm.deal(players_[2], match, test_support::firstCardsDeal(21)).fault().kind,
              Refusal::BadRequest);
    ASSERT_TRUE(mm.deal(players_[2], match, test_support::firstCardsDeal(22)).ok());
    // Two pushes for three seats: the master, who sent the list, does not get it back.
    EXPECT_EQ(of("deal").size(), 2u);
    EXPECT_EQ(mm.deal(players_[2], match, test_support::firstCardsDeal(22)).fault().kind,
              Refusal::Conflict);
}

TEST_F(MatchmakingTest, AloneInTheQueuePastTheTimeOutTheAutoPilotIsOffered) {
    Matchmaking& mm = domain_->matchmaking;
    ASSERT_TRUE(mm.join(players_[0], 2).ok());
    // One second short of the limit. The offer is made by tick(), so moving the clock alone does
    // nothing.
    now_ += settings_.matchmakingTimeoutSeconds - 1;
    mm.tick();
    EXPECT_TRUE(of("autoPilot").empty());
    // Exactly at the limit the wait counts as over.
    now_ += 1;
    mm.tick();
    ASSERT_EQ(of("autoPilot").size(), 1u);
    EXPECT_EQ(of("autoPilot")[0].player, players_[0].id);
    EXPECT_EQ(mm.queued(), 0u);
    // Out of the queue: the next device waits instead of meeting the first.
    ASSERT_TRUE(mm.join(players_[1], 2).ok());
    EXPECT_TRUE(of("matchFound").empty());
}

TEST_F(MatchmakingTest, AWholeMatchIsCheckedRelayedAndCreditedOnce) {
    Matchmaking& mm = domain_->matchmaking;
    mm.join(players_[0], 2);
    mm.join(players_[1], 2);
    const std::string match = matchIdOf(of("matchFound")[0]);
    ASSERT_TRUE(mm.deal(players_[0], match, test_support::firstCardsDeal(15)).ok());
    // The test's own copy of the match, with the same layout and deal. Legal records are worked
    // out on it and then sent to the server, so the two must be stepped together.
    auto mirror = MatchState::fromDealList(layout_, 2, std::vector<int>(15, 0));
    int relayed = 0;
    while (!mirror->over()) {
        const int seat = mirror->toMove();
        const PlayerRow& mover = players_[static_cast<std::size_t>(seat)];
        const PlayerRow& other = players_[static_cast<std::size_t>(1 - seat)];
        // The seat not to move is refused every time.
        if (auto r = test_support::legalRecord(mirror.value(), 1 - seat)) {
            // The record is legal for that seat's hand and the board, so only the turn can be what
            // refuses it.
            ASSERT_EQ(mm.relay(other, match, "PLAYER_MOVE", *r, std::nullopt).fault().kind,
                      Refusal::Conflict);
        }
        auto record = test_support::legalRecord(mirror.value(), seat);
        const std::string kind = record ? "PLAYER_MOVE" : "PASS_TURN";
        // A pass hands on the seat plus one, so the last seat sends "2" and not "0".
        const std::string payload = record ? *record : std::to_string(seat + 1);
        ASSERT_TRUE(mm.relay(mover, match, kind, payload, std::nullopt).ok());
        // The mirror steps only after the server has accepted the same text; otherwise the next
        // record would be worked out for another position.
        record ? mirror->applyRecord(seat, payload) : mirror->applyPass(seat, payload);
        ++relayed;
        // Each text reaches the other participant once, in order.
        auto relays = of("relay");
        // Counts accepted texts only, so this also shows that the refused ones above reached
        // nobody.
        ASSERT_EQ(relays.size(), static_cast<std::size_t>(relayed));
        EXPECT_EQ(relays.back().player, other.id);
        EXPECT_NE(relays.back().text.find(payload), std::string::npos);
    }
    ASSERT_EQ(of("matchOver").size(), 2u);
    // 0 means that nobody won, 1 is seat 0 and 2 is seat 1. Without a winner neither player is
    // credited with a win or a loss.
    const int winner = mirror->winnerChip();
    const auto a = fresh(0), b = fresh(1);
    if (winner == 0) {
        EXPECT_EQ(a.wins + b.wins + a.losses + b.losses, 0);
    } else {
        const PlayerRow& w = winner == 1 ? a : b;
        const PlayerRow& l = winner == 1 ? b : a;
        EXPECT_EQ(w.wins, 1);
        EXPECT_EQ(w.coins, settings_.startingCoins + settings_.onlineWinCoins);
        EXPECT_EQ(w.xp, settings_.onlineWinXp);
        EXPECT_EQ(l.losses, 1);
        // Losing costs no coins.
        EXPECT_EQ(l.coins, settings_.startingCoins);
    }
    // Over: late texts are refused as such, and leaving credits nothing more.
    EXPECT_EQ(mm.relay(players_[0], match, "PASS_TURN", "1", std::nullopt).fault().kind,
              Refusal::Conflict);
    // Leaving a running match counts as a loss; after the end it must change nothing.
    mm.leave(players_[0].id);
    EXPECT_EQ(fresh(0).wins + fresh(0).losses, a.wins + a.losses);
    EXPECT_EQ(mm.openMatches(), 0u);
}

TEST_F(MatchmakingTest, ADepartureIsToldAndTheOneWhoStaysWinsOnce) {
    Matchmaking& mm = domain_->matchmaking;
    mm.join(players_[0], 2);
    mm.join(players_[1], 2);
    const std::string match = matchIdOf(of("matchFound")[0]);
    ASSERT_TRUE(mm.deal(players_[0], match, test_support::firstCardsDeal(15)).ok());
    // The text would be a right pass for seat 0, but player 2 has no seat in this match.
    EXPECT_EQ(mm.relay(players_[2], match, "PASS_TURN", "1", std::nullopt).fault().kind,
              Refusal::Forbidden);
    mm.leave(players_[0].id);
    ASSERT_EQ(of("playerLeft").size(), 1u);
    EXPECT_EQ(of("playerLeft")[0].player, players_[1].id);
    // The push carries the name of the one who left, not only the seat.
    EXPECT_NE(of("playerLeft")[0].text.find("\"P0\""), std::string::npos);
    // The match was already decided by the first departure, so the winner's own leaving must
    // neither add a win nor turn it into a loss.
    mm.leave(players_[1].id);
    EXPECT_EQ(fresh(1).wins, 1);
    EXPECT_EQ(fresh(1).coins, settings_.startingCoins + settings_.onlineWinCoins);
    EXPECT_EQ(fresh(0).losses, 1);
    EXPECT_EQ(mm.openMatches(), 0u);
}

namespace {

// A rapidjson Document can be moved but not copied. It keeps its own copy of the strings, so it
// does not depend on the text once parsed. Strings read from an unnamed result are valid only
// within that one expression.
rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    return d;
}

// A dealt two-player match between players 0 (the master) and 1.
class DealtMatchTest : public MatchmakingTest {
  protected:
    // The base SetUp has to run first, as it creates the domain and the players. The ids "j0",
    // "j1" and "d0" bring ack pushes of their own, so tests pick acks by id or count them after a
    // clear.
    void SetUp() override {
        MatchmakingTest::SetUp();
        Matchmaking& mm = domain_->matchmaking;
        mm.join(players_[0], 2, "j0");
        mm.join(players_[1], 2, "j1");
        match_ = matchIdOf(of("matchFound")[0]);
        ASSERT_TRUE(mm.deal(players_[0], match_, test_support::firstCardsDeal(15), "d0").ok());
        mirror_ = MatchState::fromDealList(layout_, 2, std::vector<int>(15, 0)).value();
    }
    // Filters by player as well as by id, so that an answer sent to the wrong seat is not counted.
    std::vector<Push> acksTo(int player, const std::string& id) const {
        std::vector<Push> out;
        for (const Push& p : of("ack"))
            if (p.player == players_[static_cast<std::size_t>(player)].id &&
                parsed(p.text)["id"].GetString() == id)
                out.push_back(p);
        return out;
    }
    // With no state pushed yet this is a null document, on which IsObject() is false.
    rapidjson::Document lastState() const {
        auto states = of("matchState");
        return states.empty() ? rapidjson::Document() : parsed(states.back().text);
    }
    std::string match_;
    // layout_ belongs to the base class, so it is already built when this initialiser runs.
    MatchState mirror_ = MatchState::fromDealList(layout_, 2, std::vector<int>(15, 0)).value();
};

}  // namespace

TEST_F(DealtMatchTest, AnActionSentTwiceIsAppliedOnceAndAnsweredTheSameAgain) {
    Matchmaking& mm = domain_->matchmaking;
    const std::string move = *test_support::legalRecord(mirror_, 0);
    ASSERT_TRUE(mm.relay(players_[0], match_, "PLAYER_MOVE", move, std::nullopt, "m1").ok());
    // Same id and same text, as from a device that never saw the first answer. The second call
    // must not be judged as a new move, which would fail because the turn has passed on.
    ASSERT_TRUE(mm.relay(players_[0], match_, "PLAYER_MOVE", move, std::nullopt, "m1").ok());
    EXPECT_EQ(of("relay").size(), 1u) << "the other seat hears the move once";
    auto acks = acksTo(0, "m1");
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].text, acks[1].text);
    auto ack = parsed(acks[0].text);
    EXPECT_TRUE(ack["ok"].GetBool());
    // The place of the record in the match's list, counted from 0.
    EXPECT_EQ(ack["index"].GetInt(), 0);
    // A refusal is the first answer too: the same id stays refused, a new one is judged anew.
    ASSERT_TRUE(mm.relay(players_[0], match_, "PASS_TURN", "1", std::nullopt, "m2").ok());
    // With an id, relay() itself returns ok and the verdict travels in the ack; without one the
    // refusal is the return value, as in the tests above.
    ASSERT_TRUE(mm.relay(players_[0], match_, "PASS_TURN", "1", std::nullopt, "m2").ok());
    acks = acksTo(0, "m2");
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_FALSE(parsed(acks[1].text)["ok"].GetBool());
    EXPECT_STREQ(parsed(acks[1].text)["error"].GetString(), "It is not your turn.");
    ASSERT_TRUE(mm.relay(players_[1], match_, "PASS_TURN", "2", std::nullopt, "m3").ok());
    EXPECT_TRUE(parsed(acksTo(1, "m3")[0].text)["ok"].GetBool());
    // The refused "m2" took no place in the list, so seat 1's pass comes right after the move at
    // 0.
    EXPECT_EQ(parsed(of("relay").back().text)["index"].GetInt(), 1);
}

TEST_F(DealtMatchTest, TheStateTellsASeatItsHandThePileAndWhoseTurnButNoOtherHand) {
    Matchmaking& mm = domain_->matchmaking;
    const std::string move = *test_support::legalRecord(mirror_, 0);
    mm.relay(players_[0], match_, "PLAYER_MOVE", move, std::nullopt, "m1");
    // Kept in step with the server, because the state is compared with the mirror below.
    mirror_.applyRecord(0, move);
    ASSERT_TRUE(mm.state(players_[1], match_).ok());
    auto s = lastState();
    ASSERT_TRUE(s.IsObject());
    EXPECT_EQ(of("matchState").back().player, players_[1].id);
    EXPECT_EQ(s["myTurn"].GetInt(), 1);
    EXPECT_EQ(s["records"].GetInt(), 1);
    EXPECT_EQ(s["toMove"].GetInt(), 1);
    // The clock has not moved since the move was accepted, so the whole turn is left.
    EXPECT_EQ(s["secondsLeft"].GetInt(), 30);
    ASSERT_EQ(s["hand"].Size(), mirror_.hand(1).size());
    // Cards are told by id and in the order of the hand, not just as a set.
    for (rapidjson::SizeType i = 0; i < s["hand"].Size(); ++i)
        EXPECT_EQ(s["hand"][i].GetInt(), mirror_.hand(1)[i].cardId);
    EXPECT_EQ(s["deck"].Size(), mirror_.deckSize());
    EXPECT_EQ(s["nextCard"].GetInt(), mirror_.nextCard()->cardId);
    int chips = 0;
    // A cell without a chip is 0, so this counts the occupied cells; seat 0's move accounts for at
    // least one.
    for (const auto& c : s["chips"].GetArray()) chips += c.GetInt() != 0;
    EXPECT_GE(chips, 1);
    // Of the other hand only the size is told.
    EXPECT_EQ(s["handSizes"][0].GetInt(), static_cast<int>(mirror_.hand(0).size()));
    // Nobody else's match, nor a match unknown here, is told.
    ASSERT_TRUE(mm.state(players_[2], match_).ok());
    // An outsider gets an answer and not an error, but it says only that the match is gone.
    EXPECT_TRUE(lastState()["gone"].GetBool());
    EXPECT_FALSE(lastState().HasMember("hand"));
}

TEST_F(DealtMatchTest, ASilentTurnIsPassedByTheServerAndToldToEverySeat) {
    Matchmaking& mm = domain_->matchmaking;
    // One second before the turn runs out a tick must not pass it.
    now_ += settings_.turnSeconds - 1;
    mm.tick();
    EXPECT_TRUE(of("relay").empty());
    now_ += 1;
    mm.tick();
    auto relays = of("relay");
    // A player's own action goes only to the other seat; a pass made by the server goes to both,
    // since neither of them sent it.
    ASSERT_EQ(relays.size(), 2u) << "the silent seat hears it too";
    auto r = parsed(relays[0].text);
    EXPECT_TRUE(r["byServer"].GetBool());
    EXPECT_STREQ(r["kind"].GetString(), "PASS_TURN");
    EXPECT_EQ(r["currentPlayerTurn"].GetInt(), 1);
    // The silent seat's late move is refused; the next seat may move.
    const std::string late = *test_support::legalRecord(mirror_, 0);
    mm.relay(players_[0], match_, "PLAYER_MOVE", late, std::nullopt, "late");
    EXPECT_FALSE(parsed(acksTo(0, "late")[0].text)["ok"].GetBool());
    // Now the mirror takes the same pass, so that seat 1's move is worked out for the right turn.
    mirror_.applyPass(0, "1");
    const std::string move = *test_support::legalRecord(mirror_, 1);
    mm.relay(players_[1], match_, "PLAYER_MOVE", move, std::nullopt, "m");
    EXPECT_TRUE(parsed(acksTo(1, "m")[0].text)["ok"].GetBool());
}

TEST_F(DealtMatchTest, ARestartedProcessTakesTheMatchUpWhereItWasAndKnowsItsAnswers) {
    Matchmaking& mm = domain_->matchmaking;
    const std::string move = *test_support::legalRecord(mirror_, 0);
    mm.relay(players_[0], match_, "PLAYER_MOVE", move, std::nullopt, "m1");
    mirror_.applyRecord(0, move);
    // The same storage, a new process: the match is there at the same record.
    Domain again(*ctx_);
    // Loads the open matches from the storage; the new Domain shares only the Context with the old
    // one.
    again.matchmaking.restore();
    EXPECT_EQ(again.matchmaking.openMatches(), 1u);
    // Cleared so that the counts below cover only what the new process sends.
    pushes_.clear();
    again.matchmaking.relay(players_[0], match_, "PLAYER_MOVE", move, std::nullopt, "m1");
    EXPECT_TRUE(of("relay").empty()) << "the move sent again is not applied twice";
    ASSERT_EQ(of("ack").size(), 1u);
    // The same index as the first answer, so the ids already answered survive the restart along
    // with the records.
    EXPECT_EQ(parsed(of("ack")[0].text)["index"].GetInt(), 0);
    ASSERT_TRUE(again.matchmaking.state(players_[1], match_).ok());
    EXPECT_EQ(lastState()["records"].GetInt(), 1);
    EXPECT_EQ(lastState()["toMove"].GetInt(), 1);
    const std::string next = *test_support::legalRecord(mirror_, 1);
    again.matchmaking.relay(players_[1], match_, "PLAYER_MOVE", next, std::nullopt, "n1");
    EXPECT_EQ(of("relay").size(), 1u);
    // Once more; this time only the second seat's device comes back: after awaySeconds the
    // silent master has left and the other wins.
    Domain third(*ctx_);
    third.matchmaking.restore();
    // Asking for the state is the sign that seat 1's device is back; seat 0 sends nothing to this
    // process.
    ASSERT_TRUE(third.matchmaking.state(players_[1], match_).ok());
    now_ += settings_.awaySeconds;
    // Only this Domain is ticked, so the two older ones cannot also end the match and credit it
    // again.
    third.matchmaking.tick();
    ASSERT_EQ(of("playerLeft").size(), 1u);
    EXPECT_EQ(of("playerLeft")[0].player, players_[1].id);
    EXPECT_EQ(fresh(1).wins, 1);
    EXPECT_EQ(fresh(0).losses, 1);
}

TEST_F(DealtMatchTest, ADepartureEndsTheMatchAndTheStateSaysWhoLeft) {
    Matchmaking& mm = domain_->matchmaking;
    mm.leave(players_[0].id);
    // The one who left may still ask and is told how the match ended.
    ASSERT_TRUE(mm.state(players_[0], match_).ok());
    auto s = lastState();
    EXPECT_TRUE(s["over"].GetBool());
    EXPECT_STREQ(s["reason"].GetString(), "left");
    EXPECT_EQ(s["leaver"].GetInt(), 0);
    // leaver is a seat counted from 0, while winnerChip counts from 1: seat 0 left, so chip 2,
    // seat 1, wins.
    EXPECT_EQ(s["winnerChip"].GetInt(), 2);
    // Both are free to play again.
    EXPECT_TRUE(mm.join(players_[1], 2).ok());
}

TEST_F(MatchmakingTest, AMessageForAMatchNoProcessOwnsIsRefusedNotForwardedForEver) {
    Matchmaking& mm = domain_->matchmaking;
    // As the server wires it: a message for another process comes back here with one process.
    fanout_.setProcessHandler([&mm](const std::string& m) { mm.onForwarded(m); });
    // relay() and deal() return ok because the message was handed on, not because it was accepted;
    // the refusal comes as an ack.
    EXPECT_TRUE(mm.relay(players_[0], "zz.1", "PASS_TURN", "1", std::nullopt, "x").ok());
    EXPECT_TRUE(mm.deal(players_[0], "zz.1", "0|", "y").ok());
    // One ack for each message: when it comes back through the handler it is answered there and
    // not handed on again.
    ASSERT_EQ(of("ack").size(), 2u);
    for (const Push& p : of("ack")) EXPECT_FALSE(parsed(p.text)["ok"].GetBool());
}

TEST_F(MatchmakingTest, AJoinFromADeviceOfAnotherBoardIsRefusedWithAClearSentence) {
    const Id p = players_[0].id;
    // The digest in the message is not the layout's, so the refusal comes back as the direct reply
    // and the player never enters the queue.
    const std::string other = handleSocketMessage(
        *domain_, p, R"({"type":"join","id":"j1","players":2,"board":"0123456789abcdef"})");
    auto refused = parsed(other);
    ASSERT_TRUE(refused.IsObject()) << other;
    EXPECT_FALSE(refused["ok"].GetBool());
    EXPECT_NE(std::string(refused["error"].GetString()).find("board is not the server's"),
              std::string::npos);
    EXPECT_EQ(domain_->matchmaking.queued(), 0u);
    const std::string same = handleSocketMessage(
        *domain_, p,
        R"({"type":"join","id":"j2","players":2,"board":")" + layout_.digest + R"("})");
    EXPECT_EQ(same, "") << "answered by an ack push";
    EXPECT_EQ(domain_->matchmaking.queued(), 1u);
    ASSERT_EQ(of("ack").size(), 1u);
    EXPECT_TRUE(parsed(of("ack")[0].text)["ok"].GetBool());
    // The id is checked before anything is done.
    auto bad = parsed(handleSocketMessage(*domain_, p, R"({"type":"cancel","id":"no spaces"})"));
    // The id contains a space, so the reply is a plain error. The queue still holds one player
    // afterwards, so the cancel was not carried out.
    EXPECT_STREQ(bad["type"].GetString(), "error");
    EXPECT_EQ(domain_->matchmaking.queued(), 1u);
}

TEST_F(DealtMatchTest, AVoiceMessageIsPaidBeforeTheOthersHearItAndRefusedWhenItCannotBe) {
    Matchmaking& mm = domain_->matchmaking;
    const std::string clip = "sounds/american/hello2.mp3";
    ASSERT_TRUE(mm.relay(players_[0], match_, "VOICE_MSG", clip, std::nullopt, "v1").ok());
    ASSERT_EQ(of("relay").size(), 1u);
    EXPECT_EQ(of("relay")[0].player, players_[1].id);
    EXPECT_TRUE(parsed(acksTo(0, "v1")[0].text)["ok"].GetBool());
    // The sender alone pays, once, at the price in the settings.
    EXPECT_EQ(fresh(0).coins, settings_.startingCoins - settings_.voiceSendPrice);
    // Raises the price far above the player's coins. The server reads this same settings object,
    // so the change holds for the next message.
    settings_.voiceSendPrice = 100000;
    ASSERT_TRUE(mm.relay(players_[0], match_, "VOICE_MSG", clip, std::nullopt, "v2").ok());
    EXPECT_EQ(of("relay").size(), 1u) << "nobody hears what was not paid";
    auto refused = parsed(acksTo(0, "v2")[0].text);
    EXPECT_FALSE(refused["ok"].GetBool());
    // A fixed code beside the sentence lets a device tell this refusal from others without reading
    // the text.
    EXPECT_STREQ(refused["code"].GetString(), "not-enough-coins");
    // Written as numbers because voiceSendPrice has just been changed: 1000 to start with, less 50
    // for "v1"; the refused "v2" took nothing.
    EXPECT_EQ(fresh(0).coins, 1000 - 50);
}
