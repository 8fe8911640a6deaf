// Two server processes sharing one PostgreSQL database and one Redis: a device on each is
// paired into one match, the deal and a checked move cross from one process to the other,
// an out-of-turn move is refused by the process that owns the match, a push caused on one
// process reaches only the process that holds the player's socket, and a departure crosses
// too. PostgreSQL and redis-server are started by the test on loopback and stopped at its
// end; without them the test is skipped with the reason.
#include <gtest/gtest.h>

#include "PostgresCluster.h"
#include "ProcessSupport.h"
#include "ServerTestSupport.h"

using namespace quintara::server;
using namespace quintara::server::test_support;

namespace {
// The pushes the fan-out has handed to the process so far (its /metrics).
double pushesHandedTo(unsigned short port) {
    const std::string text = request(port, http::verb::get, "/metrics", "").body();
    const std::string name = "\nquintara_pushes_total ";
    const auto at = text.find(name);
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + name.size());
}
}  // namespace

TEST(Cluster, TwoProcessesServeOneMatchThroughRedis) {
    auto& pg = PostgresCluster::shared();
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.whyNot();
    if (std::system("command -v redis-server >/dev/null") != 0)
        GTEST_SKIP() << "redis-server is not installed (apt-get install redis-server)";
    const std::string db = pg.freshDatabase();
    ASSERT_FALSE(db.empty());
    const auto dir =
        std::filesystem::temp_directory_path() / ("quintara-cluster-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        const unsigned short redisPort = freePort();
        Child redis({"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                     "--save", "", "--appendonly", "no", "--dir", dir.string()});
        const std::string redisUrl = "redis://127.0.0.1:" + std::to_string(redisPort);
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            net::io_context ioc;
            tcp::socket s(ioc);
            beast::error_code ec;
            s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), redisPort), ec);
            up = !ec;
        }
        ASSERT_TRUE(up) << "redis-server did not start";

        ServerProcess one(dir, db, {"--redis", redisUrl}), two(dir, db, {"--redis", redisUrl});
        ASSERT_NE(one.port(), 0);
        ASSERT_NE(two.port(), 0);

        Device master(one.port(), "device-one"), other(two.port(), "device-two");
        master.send(R"({"type":"join","players":2})");
        other.send(R"({"type":"join","players":2})");
        auto found = master.next("matchFound");
        auto foundOther = other.next("matchFound");
        ASSERT_TRUE(found.IsObject() && foundOther.IsObject());
        EXPECT_EQ(found["myTurn"].GetInt() + foundOther["myTurn"].GetInt(), 1);
        const std::string match = found["matchId"].GetString();
        EXPECT_EQ(foundOther["matchId"].GetString(), match);
        Device& first = found["myTurn"].GetInt() == 0 ? master : other;
        Device& second = found["myTurn"].GetInt() == 0 ? other : master;
        ASSERT_TRUE(first.next("distributeCards").IsObject());

        first.send(R"({"type":"deal","matchId":")" + match + R"(","list":")" + firstCardsDeal(15) +
                   "\"}");
        auto deal = second.next("deal");
        ASSERT_TRUE(deal.IsObject());
        EXPECT_EQ(deal["positions"].Size(), 15u);

        auto state = MatchState::fromDealList(CardLayout::classic(), 2, std::vector<int>(15, 0));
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
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}
