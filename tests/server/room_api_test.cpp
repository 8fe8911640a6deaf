// Room matches through the HTTP API on each backend: the mover's hand block checked against
// the server's own copy of the match, rooms that expire and that a member renews for free,
// finished matches kept for the room's members and forgotten after their days, and the open
// invitations with the kind of each room.
#include <gtest/gtest.h>

#include <map>

#include "ApiFixture.h"
#include "ServerTestSupport.h"

namespace quintara::server {
namespace {

namespace rules = quintara::rules;

// Fixture for the room tests, run once per backend. Its helpers drive the server through HTTP,
// while mirror() plays the same deal locally, so a test can work out which hands, records and
// winner the server should report and compare them with its answers.
class RoomApiTest : public ApiTest {
  protected:
    // A room of Ann's that Bob accepted; its path.
    std::string roomOf(const Device& ann, const Device& bob) {
        // The checks in this helper are EXPECTs because an ASSERT returns without a value, which a
        // function returning a string does not allow.
        auto room = call("POST", "/v1/rooms", ann.token, R"({"title":"Friday"})");
        EXPECT_EQ(room.status, 200);
        const std::string base =
            "/v1/rooms/" + std::string(room.json["room"]["roomId"].GetString());
        EXPECT_EQ(call("POST", base + "/invitations", ann.token,
                       R"({"invitationIds":[")" + bob.invitationId + "\"]}")
                      .status,
                  200);
        // substr(10) drops the ten characters of "/v1/rooms/" and leaves the room id, so
        // "/v1/rooms/42" gives "42".
        EXPECT_EQ(call("POST", "/v1/invitations/" + base.substr(10), bob.token,
                       R"({"status":"accepted"})")
                      .status,
                  200);
        return base;
    }
    // The match dealt from the top of the deck (14 times position 0, the opening position 0).
    int createTopMatch(const std::string& base, const Device& creator) {
        // The hands are sent by name, taken from the mirror, so the request describes the deal
        // that its fourteen zeros stand for. The status is returned instead of checked because one
        // caller expects a refusal.
        std::string hands;
        for (const auto& n : mirror().handNames())
            hands += (hands.empty() ? "\"" : ",\"") + n + "\"";
        return call("POST", base + "/match", creator.token,
                    R"({"records":["0,-9,-9,-9,-9,0,0,-9"],"hands":[)" + hands +
                        R"(],"dealt":[0,0,0,0,0,0,0,0,0,0,0,0,0,0]})")
            .status;
    }
    // Must stay in step with the request in createTopMatch: the same fourteen zeros and the same
    // opening position. If one changes alone, the records and hands worked out here no longer
    // match the server's.
    static MatchState mirror() {
        return MatchState::fromRoomDeal(CardLayout::classic(), 2, std::vector<int>(14, 0), 0)
            .value();
    }
    // Writes a hand as a JSON array of card names. A length above 1 means a card already follows
    // the bracket, so a comma goes before the next one; an empty hand gives "[]".
    static std::string handJson(const rules::Hand& hand) {
        std::string out = "[";
        for (const auto& c : hand)
            out += (out.size() > 1 ? ",\"" : "\"") + rules::formatCardName(c.name) + "\"";
        return out + "]";
    }
    // The opening record counts too, so a match that was just dealt answers 1.
    int recordCount(const std::string& base, const Device& d) {
        return call("GET", base + "/match", d.token).json["recordCount"].GetInt();
    }
};

// Sends the same legal move with one faulty hand block after another, then with the right one.
// Bounds that do not fit the seat get 400; a well-formed block that disagrees with the server's
// copy gets 409.
TEST_P(RoomApiTest, TheMoversHandBlockMustBeItsSeatsAndHoldTheServersHand) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    const std::string base = roomOf(ann, bob);
    ASSERT_EQ(createTopMatch(base, ann), 200);
    MatchState state = mirror();
    const std::string move = *test_support::legalRecord(state, 0);
    // The block has to show the hand as it is after the move, so the move is played on a copy and
    // the expected hand is read from there.
    MatchState after = state;
    ASSERT_TRUE(after.applyRecord(0, move));
    const std::string held = handJson(after.hand(0));
    // Keeps the number of cards and puts a copy of the first in the last place, so counting the
    // cards is not enough to notice it.
    rules::Hand wrong = after.hand(0);
    wrong.back() = wrong.front();
    rules::Hand short_ = after.hand(0);
    short_.pop_back();
    // The end is exclusive: seat 0 of two holds [0, 7) and seat 1 holds [7, 14).
    auto body = [&](int first, int end, const std::string& hand) {
        return R"({"record":")" + move + R"(","handFirst":)" + std::to_string(first) +
               R"(,"handEnd":)" + std::to_string(end) + R"(,"hand":)" + hand + "}";
    };
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"another seat's block", body(7, 14, held), 400},
        {"a block too short", body(0, 6, held), 400},
        {"a block beyond the hands", body(28, 35, held), 400},
        {"a hand the server does not hold", body(0, 7, handJson(wrong)), 409},
        {"a card missing", body(0, 7, handJson(short_)), 409},
        {"bounds without the hand", R"({"record":")" + move + R"(","handFirst":0,"handEnd":7})",
         400},
    };
    // The move can be sent again each time because a refused request leaves the match as it was.
    // The count read by Bob stays at 1, the opening record.
    for (const Case& c : cases) {
        auto r = call("POST", base + "/match/records", ann.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(recordCount(base, bob), 1) << c.what << ": nothing stored";
    }
    // The record is the one refused above, so its success shows that the block was the reason for
    // those refusals.
    auto stored = call("POST", base + "/match/records", ann.token, body(0, 7, held));
    ASSERT_EQ(stored.status, 200) << stored.json["error"].GetString();
    // The stored hands are the server's: Ann's block is what her copy says.
    std::vector<std::string> block;
    // Seat 0's cards are the first seven of the answer's flat list of hands.
    for (rapidjson::SizeType i = 0; i < 7; ++i)
        block.push_back(stored.json["hands"][i].GetString());
    std::vector<std::string> expected;
    for (const auto& c : after.hand(0)) expected.push_back(rules::formatCardName(c.name));
    EXPECT_EQ(block, expected);
    // A pass keeps the hand; Bob's block is [7, 14).
    const std::string pass = rules::formatMoveRecord(rules::roomPassRecord(1, 0, 2));
    EXPECT_EQ(call("POST", base + "/match/records", bob.token,
                   R"({"record":")" + pass + R"(","handFirst":7,"handEnd":14,"hand":)" +
                       handJson(after.hand(1)) + "}")
                  .status,
              200);
}

// Time passes here by moving now_, so the order of the steps matters: each expectation holds for
// the clock as last set.
TEST_P(RoomApiTest, AnExpiredRoomTakesNoMatchUntilAMemberRenewsItForFree) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob"),
           eve = signIn("device-e", "Eve");
    const std::string base = roomOf(ann, bob);
    // Eve is invited but does not answer. She stands both for an open invitation and for someone
    // who is not yet a member.
    ASSERT_EQ(call("POST", base + "/invitations", ann.token,
                   R"({"invitationIds":[")" + eve.invitationId + "\"]}")
                  .status,
              200);
    EXPECT_EQ(call("GET", "/v1/invitations", eve.token).json["records"].Size(), 1u);
    // One second past the full period. With an expiry of 3 days this adds 259201 seconds.
    now_ += settings_.roomExpiryDays * 86400 + 1;
    EXPECT_TRUE(call("GET", base + "/expired", bob.token).json["expired"].GetBool());
    EXPECT_EQ(createTopMatch(base, ann), 409);
    EXPECT_EQ(call("GET", "/v1/invitations", eve.token).json["records"].Size(), 0u)
        << "an expired room's invitation is not offered";

    const std::int64_t bobCoins = coins(bob);
    EXPECT_EQ(call("POST", base + "/renew", eve.token).status, 403) << "not a member yet";
    // Cleared so that the check below sees pushes from the renewal and not from the invitations
    // before it.
    pushes_.clear();
    auto renewed = call("POST", base + "/renew", bob.token);
    ASSERT_EQ(renewed.status, 200);
    EXPECT_TRUE(renewed.json["renewed"].GetBool());
    // An expired room's new period counts from now. Counted from the old expiry, it would end one
    // second earlier.
    EXPECT_EQ(renewed.json["expiresAt"].GetInt64(), now_ + settings_.roomExpiryDays * 86400);
    EXPECT_EQ(coins(bob), bobCoins) << "renewing is free";
    EXPECT_FALSE(pushes_.empty()) << "the other members hear of it";
    EXPECT_FALSE(call("GET", base + "/expired", ann.token).json["expired"].GetBool());
    // The invitation was hidden while the room was expired, not deleted, so Eve sees it again
    // without being invited anew.
    EXPECT_EQ(call("GET", "/v1/invitations", eve.token).json["records"].Size(), 1u);
    // Members and the room's state stay; the match can be dealt again.
    EXPECT_EQ(createTopMatch(base, ann), 200);
    // Renewing a room that has not expired adds to its expiry.
    auto again = call("POST", base + "/renew", ann.token);
    // The clock has not moved since Bob's renewal, so a second full period lands on top of the
    // first.
    EXPECT_EQ(again.json["expiresAt"].GetInt64(), now_ + 2 * settings_.roomExpiryDays * 86400);
    // A match in an expired room takes no record.
    now_ += 2 * settings_.roomExpiryDays * 86400 + 1;
    // The record is legal for this deal, so the 409 comes from the expiry and not from the move.
    // Reading the match still works, and the count below shows nothing was added.
    EXPECT_EQ(call("POST", base + "/match/records", ann.token,
                   R"({"record":")" + *test_support::legalRecord(mirror(), 0) + "\"}")
                  .status,
              409);
    EXPECT_EQ(recordCount(base, bob), 1);
}

// Plays a whole match on the server and on the local state side by side, then compares what the
// server kept with what was played.
TEST_P(RoomApiTest, AFinishedMatchIsKeptForTheRoomsMembersForItsDays) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob"),
           eve = signIn("device-e", "Eve");
    const std::string base = roomOf(ann, bob);
    ASSERT_EQ(createTopMatch(base, ann), 200);
    MatchState state = mirror();
    // Indexed by seat, so each record is sent with the token of the player whose turn it is.
    const Device* seats[2] = {&ann, &bob};
    // Starts with the opening record that createTopMatch sends. The kept records include it, but
    // the summary's count of moves does not, hence the minus 1 below.
    std::vector<std::string> played{"0,-9,-9,-9,-9,0,0,-9"};
    EXPECT_EQ(call("GET", base + "/finished", bob.token).json["matches"].Size(), 0u);
    while (!state.over()) {
        const int seat = state.toMove();
        // With no legal move the seat passes. The local state must then take the same text, or the
        // next turn would be worked out from a different position.
        auto record = test_support::legalRecord(state, seat);
        const std::string text =
            record ? *record : rules::formatMoveRecord(rules::roomPassRecord(seat, 0, seat + 1));
        ASSERT_EQ(call("POST", base + "/match/records", seats[seat]->token,
                       R"({"record":")" + text + "\"}")
                      .status,
                  200);
        state.applyRecord(seat, text);
        played.push_back(text);
    }
    // The clock stood still during play, so the end of the match has exactly this time.
    const std::int64_t endedAt = now_;
    auto list = call("GET", base + "/finished", bob.token);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.json["matches"].Size(), 1u);
    const auto& summary = list.json["matches"][0];
    EXPECT_EQ(summary["endedAt"].GetInt64(), endedAt);
    EXPECT_EQ(summary["moves"].GetInt(), static_cast<int>(played.size()) - 1);
    EXPECT_EQ(summary["winnerChip"].GetInt(), state.winnerChip());
    ASSERT_EQ(summary["names"].Size(), 2u);
    EXPECT_STREQ(summary["names"][0].GetString(), "Ann");
    EXPECT_STREQ(summary["names"][1].GetString(), "Bob");
    const std::string one = base + "/finished/" + summary["matchId"].GetString();

    auto kept = call("GET", one, ann.token);
    ASSERT_EQ(kept.status, 200);
    ASSERT_EQ(kept.json["records"].Size(), played.size());
    for (rapidjson::SizeType i = 0; i < played.size(); ++i)
        EXPECT_EQ(kept.json["records"][i].GetString(), played[i]) << i;
    EXPECT_EQ(kept.json["dealt"].Size(), 14u);
    EXPECT_EQ(kept.json["hands"].Size(), state.handNames().size());
    EXPECT_EQ(kept.json["players"].GetInt(), 2);
    // Eve was not invited to this room. Being signed in is not enough for either the list or a
    // single match, while a member asking for an unknown id gets 404.
    EXPECT_EQ(call("GET", one, eve.token).status, 403) << "only the room's members";
    EXPECT_EQ(call("GET", base + "/finished", eve.token).status, 403);
    EXPECT_EQ(call("GET", base + "/finished/999999", ann.token).status, 404);

    // The live match goes; the kept one stays until its days are over.
    ASSERT_EQ(call("DELETE", base + "/match", ann.token).status, 200);
    EXPECT_EQ(call("GET", one, bob.token).status, 200);
    // One second before the days are over nothing is purged; two seconds later, one second past
    // them, the match goes. The exact boundary is not tested.
    now_ = endedAt + settings_.finishedMatchDays * 86400 - 1;
    EXPECT_EQ(domain_->rooms.purgeFinished().value(), 0);
    now_ += 2;
    EXPECT_EQ(domain_->rooms.purgeFinished().value(), 1);
    EXPECT_EQ(call("GET", one, bob.token).status, 404);
    EXPECT_EQ(call("GET", base + "/finished", bob.token).json["matches"].Size(), 0u);
}

// A voice message in a room match: members only, one of the game's clips, the sending price
// charged, heard by the other members.
TEST_P(RoomApiTest, AVoiceMessageInARoomMatchReachesTheOthersForItsPrice) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob"),
           eve = signIn("device-e", "Eve");
    const std::string base = roomOf(ann, bob);
    const std::string clip = R"({"clip":"sounds/english/hello1.mp3"})";
    EXPECT_EQ(call("POST", base + "/voice", bob.token, clip).status, 409) << "no match yet";
    ASSERT_EQ(createTopMatch(base, ann), 200);
    const std::int64_t annCoins = coins(ann), bobCoins = coins(bob);
    // Each row has one reason to be refused. Bob's balance is compared after all of them, since a
    // refused message must cost nothing.
    const struct {
        const char* what;
        const Device* from;
        std::string body;
        int status;
    } refused[] = {
        {"not a member", &eve, clip, 403},
        {"not a clip", &bob, R"({"clip":"/etc/passwd"})", 400},
        {"out of the folder", &bob, R"({"clip":"sounds/../../x.mp3"})", 400},
        {"no clip", &bob, "{}", 400},
    };
    for (const auto& r : refused)
        EXPECT_EQ(call("POST", base + "/voice", r.from->token, r.body).status, r.status) << r.what;
    EXPECT_EQ(coins(bob), bobCoins);

    pushes_.clear();
    ASSERT_EQ(call("POST", base + "/voice", bob.token, clip).status, 200);
    EXPECT_EQ(coins(bob), bobCoins - settings_.voiceSendPrice);
    EXPECT_EQ(coins(ann), annCoins);
    // Ann spent her coins on the room: the price is refused, nothing is sent.
    ASSERT_LT(annCoins, settings_.voiceSendPrice);
    EXPECT_EQ(call("POST", base + "/voice", ann.token, clip).status, 402);
    int heard = 0;
    // The scan runs after both sends. One push, addressed to Ann, shows that Bob does not hear his
    // own message and that Ann's refused one went nowhere.
    for (const auto& [player, text] : pushes_)
        if (text.find("\"roomVoice\"") != std::string::npos) {
            EXPECT_EQ(std::to_string(player), ann.playerId);
            EXPECT_NE(text.find("sounds/english/hello1.mp3"), std::string::npos);
            ++heard;
        }
    EXPECT_EQ(heard, 1);
}

// The open invitations name each room's kind beside the records, so that a device knows which
// rooms screen an acceptance leads to before the server has answered it; the answer agrees.
TEST_P(RoomApiTest, TheOpenInvitationsNameTheKindOfEachRoom) {
    // Set before the sign-ins, so that Ann can open a professional room without experience and has
    // coins for both rooms.
    settings_.professionalRoomMinXp = 0;
    settings_.startingCoins = 3 * settings_.roomPrice;
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    std::map<std::string, bool> professional;
    for (bool pro : {false, true}) {
        auto room =
            call("POST", "/v1/rooms", ann.token,
                 std::string(R"({"title":"T","professional":)") + (pro ? "true}" : "false}"));
        ASSERT_EQ(room.status, 200);
        const std::string id = room.json["room"]["roomId"].GetString();
        professional[id] = pro;
        ASSERT_EQ(call("POST", "/v1/rooms/" + id + "/invitations", ann.token,
                       R"({"invitationIds":[")" + bob.invitationId + "\"]}")
                      .status,
                  200);
    }
    auto open = call("GET", "/v1/invitations", bob.token);
    ASSERT_EQ(open.json["records"].Size(), 2u);
    ASSERT_EQ(open.json["invitations"].Size(), 2u);
    // The kind is looked up by room id, so the test does not depend on the order of the list.
    // Accepting inside the loop is fine because the list was fetched before it.
    for (rapidjson::SizeType i = 0; i < 2; ++i) {
        const std::string id = open.json["invitations"][i]["roomId"].GetString();
        ASSERT_EQ(professional.count(id), 1u) << id;
        EXPECT_EQ(open.json["invitations"][i]["professional"].GetBool(), professional[id]);
        // The record in the same place is the same room's (its field [1]).
        EXPECT_NE(std::string(open.json["records"][i].GetString()).find("|" + id + "|"),
                  std::string::npos);
        auto answered =
            call("POST", "/v1/invitations/" + id, bob.token, R"({"status":"accepted"})");
        ASSERT_EQ(answered.status, 200);
        // The answer states the kind the other way round: private is true for a room that is not
        // professional.
        EXPECT_EQ(answered.json["private"].GetBool(), !professional[id]);
    }
    EXPECT_EQ(call("GET", "/v1/invitations", bob.token).json["invitations"].Size(), 0u);
}

// The backend's name becomes the end of each test's name, so a failure shows which database it
// came from.
INSTANTIATE_TEST_SUITE_P(Backends, RoomApiTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace quintara::server
