// Two server processes on one PostgreSQL and one Redis, while Redis goes away. A match across
// the two goes on once redis-server is back on its port: relayed moves both ways and pushes
// arrive again, once and in order, and what was published meanwhile is dropped and counted,
// never delivered late; a join meanwhile is refused. And a socket whose player's subscription
// cannot be confirmed (the link to Redis stalls) is refused with 503 within its bound instead of
// waiting, without keeping its place among the player's sockets, and opens once the link flows
// again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ClusterFixture.h"
#include "Proxy.h"

using namespace quintara::server;
using namespace quintara::server::test_support;

namespace {

// Polls `done` every 50 ms for up to 15 s.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string settingsFile(const std::filesystem::path& dir, const std::string& json) {
    const std::string path = (dir / "settings.json").string();
    std::ofstream(path) << json;
    return path;
}

int spend(unsigned short port, const std::string& token) {
    return request(port, http::verb::post, "/v1/coins/spend", R"({"what":"hint"})", token)
        .result_int();
}

}  // namespace

TEST_F(Cluster, AMatchAcrossTwoProcessesGoesOnOnceRedisIsBack) {
    const std::string settings = settingsFile(dir, R"({"requestsPerSecond": 1000})");
    {
        ServerProcess one(dir, db, {"--redis", redis->url(), "--settings", settings}),
            two(dir, db, {"--redis", redis->url(), "--settings", settings});
        ASSERT_NE(one.port(), 0);
        ASSERT_NE(two.port(), 0);
        Device onOne(one.port(), "outage-one"), onTwo(two.port(), "outage-two");
        const DealtMatch dealt = joinAndDeal(onOne, onTwo);
        ASSERT_EQ(dealt.failed, "");
        const std::string match = dealt.id;
        Device& first = *dealt.seat[0];
        Device& second = *dealt.seat[1];

        auto mirror = MatchState::fromDealList(CardLayout::shipped(), 2, std::vector<int>(15, 0));
        ASSERT_TRUE(mirror.ok());
        std::int64_t lastSeq[2] = {0, 0};
        // The seat to move plays; its opponent's very next message is that move.
        auto play = [&]() -> std::string {
            const int seat = mirror->toMove();
            Device& from = seat == 0 ? first : second;
            Device& to = seat == 0 ? second : first;
            const std::string move = *legalRecord(mirror.value(), seat);
            from.send(R"({"type":"relay","matchId":")" + match +
                      R"(","kind":"PLAYER_MOVE","payload":")" + move + "\"}");
            auto got = to.receive();
            if (!got.IsObject() || !got.HasMember("payload"))
                return "seat " + std::to_string(seat) + ": nothing";
            if (got["payload"].GetString() != move)
                return "seat " + std::to_string(seat) + ": another message";
            std::int64_t& last = lastSeq[1 - seat];
            if (got["seq"].GetInt64() <= last)
                return "seat " + std::to_string(seat) + ": an older seq";
            last = got["seq"].GetInt64();
            mirror->applyRecord(seat, move);
            return "";
        };
        EXPECT_EQ(play(), "");
        EXPECT_EQ(play(), "");

        Device waiting(two.port(), "outage-three");
        redis->kill();
        ASSERT_TRUE(eventually([&] {
            return metric(one.port(), "quintara_redis_connected") == 0 &&
                   metric(two.port(), "quintara_redis_connected") == 0;
        }));
        // A join cannot reach the queue: it is refused, not left waiting for ever.
        waiting.send(R"({"type":"join","players":2})");
        auto refused = waiting.next("error");
        ASSERT_TRUE(refused.IsObject());
        EXPECT_EQ(std::string(refused["request"].GetString()), "join");
        // Committed, but its push (to the device on the first process) cannot go out.
        EXPECT_EQ(spend(two.port(), onOne.token), 200);
        EXPECT_GE(metric(two.port(), "quintara_fanout_lost_total"), 1);

        ASSERT_TRUE(redis->start());
        ASSERT_TRUE(eventually([&] {
            return metric(one.port(), "quintara_redis_connected") == 1 &&
                   metric(two.port(), "quintara_redis_connected") == 1;
        }));
        EXPECT_GE(metric(one.port(), "quintara_redis_reconnects_total"), 3);
        EXPECT_GE(metric(two.port(), "quintara_redis_reconnects_total"), 3);

        for (int i = 0; i < 4; ++i) EXPECT_EQ(play(), "") << "move " << i << " after the restart";
        // Pushes from the other process: the new balance, never the one dropped meanwhile.
        EXPECT_EQ(spend(two.port(), onOne.token), 200);
        EXPECT_EQ(spend(one.port(), onTwo.token), 200);
        auto toOne = onOne.receive(), toTwo = onTwo.receive();
        ASSERT_TRUE(toOne.IsObject() && toTwo.IsObject());
        EXPECT_EQ(std::string(toOne["type"].GetString()), "profile");
        EXPECT_EQ(toOne["player"]["coins"].GetInt64(), 700);
        EXPECT_EQ(std::string(toTwo["type"].GetString()), "profile");
        EXPECT_EQ(toTwo["player"]["coins"].GetInt64(), 850);
        // The owner still checks the match: a move out of turn is refused.
        const int idle = 1 - mirror->toMove();
        Device& outOfTurn = idle == 0 ? first : second;
        outOfTurn.send(R"({"type":"relay","matchId":")" + match +
                       R"(","kind":"PLAYER_MOVE","payload":")" +
                       *legalRecord(mirror.value(), idle) + "\"}");
        EXPECT_TRUE(outOfTurn.next("error").IsObject());
        EXPECT_EQ(one.terminate(), 0);
        EXPECT_EQ(two.terminate(), 0);
    }
}

TEST_F(Cluster, AnUpgradeWaitsForItsSubscriptionOnlySoLong) {
    const std::string settings =
        settingsFile(dir, R"({"subscriptionWaitMs": 300, "socketsPerPlayer": 1})");
    {
        Proxy link(redis->port());
        ServerProcess one(dir, db, {"--redis", redis->url(), "--settings", settings});
        ServerProcess two(dir, db,
                          {"--redis", "redis://127.0.0.1:" + std::to_string(link.port()),
                           "--settings", settings});
        ASSERT_NE(one.port(), 0);
        ASSERT_NE(two.port(), 0);
        const auto signIn = [&] {
            auto res = request(one.port(), http::verb::post, "/v1/sign-in",
                               R"({"deviceId":"stalled","name":"Stalled"})");
            rapidjson::Document doc;
            doc.Parse(res.body().c_str());
            return std::string(doc["token"].GetString());
        };
        link.pause();
        // Refused at its bound, twice: the first refusal gave its place back (else 429).
        EXPECT_EQ(upgradeStatus(two.port(), signIn()), 503);
        EXPECT_EQ(upgradeStatus(two.port(), signIn()), 503);
        link.resume();

        // The device connects again after a back-off, as devices do.
        std::unique_ptr<Device> device;
        for (int attempt = 0; attempt < 20 && !device; ++attempt) {
            try {
                device = std::make_unique<Device>(one.port(), "stalled", two.port());
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100 << std::min(attempt, 3)));
            }
        }
        ASSERT_TRUE(device) << "the socket never opened once the link flowed again";
        EXPECT_EQ(spend(one.port(), device->token), 200);
        auto profile = device->next("profile");
        ASSERT_TRUE(profile.IsObject());
        EXPECT_EQ(profile["player"]["coins"].GetInt64(), 850);
        EXPECT_EQ(one.terminate(), 0);
        EXPECT_EQ(two.terminate(), 0);
    }
}
