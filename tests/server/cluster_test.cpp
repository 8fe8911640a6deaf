// Two server processes sharing one PostgreSQL database and one Redis: a device on each is
// paired into one match, the deal and a checked move cross from one process to the other,
// an out-of-turn move is refused by the process that owns the match, a push caused on one
// process reaches only the process that holds the player's socket, and a departure crosses
// too. PostgreSQL and redis-server are started by the test on loopback and stopped at its
// end; without them the test is skipped with the reason.
#include <gtest/gtest.h>

#include "ClusterFixture.h"

using namespace quintara::server;
using namespace quintara::server::test_support;

namespace {
// The pushes the fan-out has handed to the process so far.
double pushesHandedTo(unsigned short port) {
    return metric(port, "quintara_pushes_total");
}
}  // namespace

TEST_F(Cluster, TwoProcessesServeOneMatchThroughRedis) {
    {
        const std::string redisUrl = redis->url();
        ServerProcess one(dir, db, {"--redis", redisUrl}), two(dir, db, {"--redis", redisUrl});
        ASSERT_NE(one.port(), 0);
        ASSERT_NE(two.port(), 0);

        Device master(one.port(), "device-one"), other(two.port(), "device-two");
        const DealtMatch dealt = joinAndDeal(master, other);
        ASSERT_EQ(dealt.failed, "");
        const std::string match = dealt.id;
        Device& first = *dealt.seat[0];
        Device& second = *dealt.seat[1];

        auto state = MatchState::fromDealList(CardLayout::shipped(), 2, std::vector<int>(15, 0));
        // Out of turn: refused by the owner, wherever the sender is connected.
        second.send(R"({"type":"relay","matchId":")" + match +
                    R"(","kind":"PLAYER_MOVE","payload":")" + *legalRecord(state.value(), 1) +
                    "\"}");
        EXPECT_TRUE(second.next("error").IsObject());
        const std::string move = *legalRecord(state.value(), 0);
        first.send(R"({"type":"relay","matchId":")" + match +
                   R"(","kind":"PLAYER_MOVE","payload":")" + move + "\"}");
        auto relayed = second.next("relay");
        ASSERT_TRUE(relayed.IsObject());
        EXPECT_EQ(relayed["payload"].GetString(), move);

        // A spend asked of the second process pushes the new balance to the device on the
        // first, and the second is not even handed that push.
        const double oneBefore = pushesHandedTo(one.port()), twoBefore = pushesHandedTo(two.port());
        EXPECT_EQ(request(two.port(), http::verb::post, "/v1/coins/spend", R"({"what":"hint"})",
                          master.token)
                      .result_int(),
                  200);
        auto profile = master.next("profile");
        ASSERT_TRUE(profile.IsObject());
        EXPECT_EQ(profile["player"]["coins"].GetInt64(), 850);
        EXPECT_EQ(pushesHandedTo(one.port()), oneBefore + 1);
        EXPECT_EQ(pushesHandedTo(two.port()), twoBefore);

        // A departure told on one process reaches the other.
        first.send(R"({"type":"quit"})");
        EXPECT_TRUE(second.next("playerLeft").IsObject());
        EXPECT_EQ(one.terminate(), 0);
        EXPECT_EQ(two.terminate(), 0);
    }
}
