// Action ids through the HTTP API on each backend: a request sent again with the same id is
// carried out once and answered its first answer (a refusal too), pushes nothing and changes
// nothing; the id is the player's own, bound to its method and path, well-formed or refused;
// a batch rolled back keeps no answer; an answer is forgotten after actionIdHours.
#include <gtest/gtest.h>

#include "ApiFixture.h"
#include "ServerTestSupport.h"

namespace quintara::server {
namespace {

class ActionIdTest : public ApiTest {
  protected:
    ApiResponse send(const std::string& method, const std::string& target, const std::string& token,
                     const std::string& body, std::optional<std::string> actionId) {
        ApiRequest req;
        req.method = method;
        splitTarget(target, req.path, req.query);
        req.token = token;
        req.body = body;
        req.actionId = std::move(actionId);
        return handleApi(*domain_, req);
    }
    std::size_t roomCount(const Device& d) {
        return call("GET", "/v1/rooms", d.token).json["rooms"].Size();
    }
};

TEST_P(ActionIdTest, TheSameIdAgainIsAnsweredItsFirstAnswerAndChangesNothing) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    const std::string hint = R"({"what":"hint"})";
    auto spent = send("POST", "/v1/coins/spend", ann.token, hint, "launch7.1");
    ASSERT_EQ(spent.status, 200) << spent.body;
    const std::size_t pushed = pushes_.size();
    auto again = send("POST", "/v1/coins/spend", ann.token, hint, "launch7.1");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, spent.body);
    EXPECT_EQ(coins(ann), 850) << "charged once";
    EXPECT_EQ(pushes_.size(), pushed) << "the answer again pushes nothing";

    // A refusal is a first answer like any other: 850 coins do not buy a room.
    const std::string room = R"({"title":"Friday"})";
    auto refused = send("POST", "/v1/rooms", ann.token, room, "launch7.2");
    ASSERT_EQ(refused.status, 402);
    ASSERT_EQ(call("POST", "/v1/referrer", ann.token, R"({"code":")" + bob.playerId + "\"}").status,
              200);
    ASSERT_EQ(coins(ann), 1600);
    auto stillRefused = send("POST", "/v1/rooms", ann.token, room, "launch7.2");
    EXPECT_EQ(stillRefused.status, 402);
    EXPECT_EQ(stillRefused.body, refused.body);
    EXPECT_EQ(roomCount(ann), 0u);
    // A new id is a new action; sent twice, one room, paid once.
    auto made = send("POST", "/v1/rooms", ann.token, room, "launch7.3");
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(send("POST", "/v1/rooms", ann.token, room, "launch7.3").body, made.body);
    EXPECT_EQ(roomCount(ann), 1u);
    EXPECT_EQ(coins(ann), 600);

    // The id belongs to its request and to its player.
    auto other =
        send("POST", "/v1/coins/earn", ann.token, R"({"what":"offline-win"})", "launch7.1");
    EXPECT_EQ(other.status, 409) << other.body;
    EXPECT_EQ(coins(ann), 600);
    EXPECT_EQ(send("POST", "/v1/coins/spend", bob.token, hint, "launch7.1").status, 200);
    EXPECT_EQ(coins(bob), 850);
    // Without an id nothing is remembered: every copy is carried out.
    ASSERT_EQ(send("POST", "/v1/coins/spend", bob.token, hint, std::nullopt).status, 200);
    ASSERT_EQ(send("POST", "/v1/coins/spend", bob.token, hint, std::nullopt).status, 200);
    EXPECT_EQ(coins(bob), 550);
}

TEST_P(ActionIdTest, ARoomRecordSentAgainIsStoredOnce) {
    Device ann = signIn("device-a", "Ann"), bob = signIn("device-b", "Bob");
    ASSERT_EQ(call("POST", "/v1/referrer", ann.token, R"({"code":")" + bob.playerId + "\"}").status,
              200);
    const std::string base =
        "/v1/rooms/" + std::string(call("POST", "/v1/rooms", ann.token, R"({"title":"Friday"})")
                                       .json["room"]["roomId"]
                                       .GetString());
    call("POST", base + "/invitations", ann.token,
         R"({"invitationIds":[")" + bob.invitationId + "\"]}");
    call("POST", "/v1/invitations/" + base.substr(10), bob.token, R"({"status":"accepted"})");
    auto state = MatchState::fromRoomDeal(layout_, 2, std::vector<int>(14, 0), 0);
    std::string hands;
    for (const auto& n : state->handNames()) hands += (hands.empty() ? "\"" : ",\"") + n + "\"";
    ASSERT_EQ(call("POST", base + "/match", ann.token,
                   R"({"records":["0,-9,-9,-9,-9,0,0,-9"],"hands":[)" + hands +
                       R"(],"dealt":[0,0,0,0,0,0,0,0,0,0,0,0,0,0]})")
                  .status,
              200);
    const std::string move =
        R"({"record":")" + *test_support::legalRecord(state.value(), 0) + "\"}";
    pushes_.clear();
    auto stored = send("POST", base + "/match/records", ann.token, move, "r-1");
    ASSERT_EQ(stored.status, 200) << stored.body;
    auto again = send("POST", base + "/match/records", ann.token, move, "r-1");
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body, stored.body);
    EXPECT_EQ(call("GET", base + "/match", bob.token).json["recordCount"].GetInt(), 2);
    EXPECT_EQ(pushes_.size(), 1u) << "Bob is told of the record once";
    // Another id for the same record is another move: out of turn now.
    EXPECT_EQ(send("POST", base + "/match/records", ann.token, move, "r-2").status, 409);
}

TEST_P(ActionIdTest, AMalformedIdIsRefusedOnEveryRequest) {
    Device ann = signIn("device-a", "Ann");
    struct Case {
        const char* what;
        std::string id;
        int status;
    };
    const Case cases[] = {
        {"empty", "", 400},
        {"65 characters", std::string(65, 'a'), 400},
        {"a space", "a b", 400},
        {"a slash", "a/b", 400},
        {"a control character", "a\tb", 400},
        {"not ASCII", "caf\xc3\xa9", 400},
        {"64 characters", std::string(64, 'z'), 200},
        {"every allowed kind", "Az09._-", 200},
    };
    std::int64_t expected = coins(ann);
    for (const Case& c : cases) {
        auto r = send("POST", "/v1/coins/spend", ann.token, R"({"what":"hint"})", c.id);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 400) {
            EXPECT_NE(r.body.find("Action-Id is 1 to 64"), std::string::npos) << c.what;
            EXPECT_EQ(send("GET", "/v1/profile", ann.token, "", c.id).status, 400) << c.what;
        } else {
            expected -= 150;
        }
        EXPECT_EQ(coins(ann), expected) << c.what;
    }
}

TEST_P(ActionIdTest, ABatchRolledBackKeepsNoAnswer) {
    Device ann = signIn("device-a", "Ann");
    const std::string hint = R"({"what":"hint"})";
    ASSERT_TRUE(storage_->beginBatch().ok());
    ASSERT_EQ(send("POST", "/v1/coins/spend", ann.token, hint, "b-1").status, 200);
    // Another player with Ann's invitation id: the failed statement spoils the batch.
    PlayerRow clash;
    clash.serviceId = "g-clash";
    clash.invitationId = ann.invitationId;
    ASSERT_FALSE(storage_->signIn("device-c", "Cy", "hash-c", clash, now_).ok());
    ASSERT_FALSE(storage_->endBatch().ok());
    EXPECT_EQ(coins(ann), 1000);
    // Nothing of it stayed: the same id is carried out now, and only now.
    auto spent = send("POST", "/v1/coins/spend", ann.token, hint, "b-1");
    EXPECT_EQ(spent.status, 200);
    EXPECT_EQ(coins(ann), 850);
    EXPECT_EQ(send("POST", "/v1/coins/spend", ann.token, hint, "b-1").body, spent.body);
    EXPECT_EQ(coins(ann), 850);
}

TEST_P(ActionIdTest, AnAnswerIsForgottenAfterItsHours) {
    Device ann = signIn("device-a", "Ann");
    const std::string hint = R"({"what":"hint"})";
    ASSERT_EQ(send("POST", "/v1/coins/spend", ann.token, hint, "old").status, 200);
    now_ += settings_.actionIdHours * 3600;
    // What the hourly purge forgets: the ids claimed before this.
    const std::int64_t before = now_ - settings_.actionIdHours * 3600;
    EXPECT_EQ(storage_->purgeActions(before).value(), 0) << "kept for the whole of its hours";
    ASSERT_EQ(send("POST", "/v1/coins/spend", ann.token, hint, "old").status, 200);
    EXPECT_EQ(coins(ann), 850);
    EXPECT_EQ(storage_->purgeActions(before + 1).value(), 1);
    ASSERT_EQ(send("POST", "/v1/coins/spend", ann.token, hint, "old").status, 200);
    EXPECT_EQ(coins(ann), 700) << "an id forgotten is a new action";
}

INSTANTIATE_TEST_SUITE_P(Backends, ActionIdTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace quintara::server
