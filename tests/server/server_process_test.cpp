// The real quintara-server over loopback: started on port 0 with a throw-away database,
// two devices sign in, open their WebSockets, are paired, deal and relay a checked move;
// an oversized body gets 413; SIGTERM stops the process cleanly. Every process and port
// the test opens is closed at its end.
#include <gtest/gtest.h>

#include "ProcessSupport.h"
#include "ServerTestSupport.h"

using namespace quintara::server;
using namespace quintara::server::test_support;

TEST(ServerProcess, PairsTwoDevicesRelaysACheckedMoveAndStopsOnSigterm) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quintara-server-process-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        ServerProcess server(dir);
        ASSERT_NE(server.port(), 0) << "the server did not start";
        EXPECT_EQ(request(server.port(), http::verb::get, "/healthz", "").result_int(), 200);

        Device master(server.port(), "device-m"), other(server.port(), "device-o");
        // The pong comes after the join was queued: the master is first in the queue.
        master.send(R"({"type":"join","players":2})");
        master.send(R"({"type":"ping"})");
        ASSERT_TRUE(master.next("pong").IsObject());
        other.send(R"({"type":"join","players":2})");
        auto found = master.next("matchFound");
        ASSERT_TRUE(found.IsObject());
        EXPECT_EQ(found["myTurn"].GetInt(), 0);
        EXPECT_TRUE(found["master"].GetBool());
        EXPECT_EQ(found["players"].Size(), 2u);
        auto foundOther = other.next("matchFound");
        EXPECT_EQ(foundOther["myTurn"].GetInt(), 1);
        const std::string match = found["matchId"].GetString();
        ASSERT_TRUE(master.next("distributeCards").IsObject());

        // Only the master deals; the other device gets the list.
        other.send(R"({"type":"deal","matchId":")" + match + R"(","list":")" +
                   test_support::firstCardsDeal(15) + "\"}");
        EXPECT_TRUE(other.next("error").IsObject());
        master.send(R"({"type":"deal","matchId":")" + match + R"(","list":")" +
                    test_support::firstCardsDeal(15) + "\"}");
        auto deal = other.next("deal");
        ASSERT_TRUE(deal.IsObject());
        EXPECT_EQ(deal["positions"].Size(), 15u);

        // An illegal move is refused to its sender and not relayed; the legal one is.
        auto state = MatchState::fromDealList(CardLayout::classic(), 2, std::vector<int>(15, 0));
        const std::string move = *test_support::legalRecord(state.value(), 0);
        master.send(R"({"type":"relay","matchId":")" + match +
                    R"(","kind":"PLAYER_MOVE","payload":"0,0,0,c,1,0,1,1"})");
        EXPECT_TRUE(master.next("error").IsObject());
        master.send(R"({"type":"relay","matchId":")" + match +
                    R"(","kind":"PLAYER_MOVE","payload":")" + move + "\"}");
        auto relayed = other.next("relay");
        ASSERT_TRUE(relayed.IsObject());
        EXPECT_EQ(relayed["payload"].GetString(), move);
        EXPECT_EQ(relayed["currentPlayerTurn"].GetInt(), 1);

        // The master leaves: the other device is told.
        master.send(R"({"type":"quit"})");
        auto left = other.next("playerLeft");
        ASSERT_TRUE(left.IsObject());
        EXPECT_EQ(left["name"].GetString(), std::string("device-m"));

        auto big =
            request(server.port(), http::verb::post, "/v1/sign-in", std::string(100000, ' '));
        EXPECT_EQ(big.result_int(), 413);
        EXPECT_EQ(request(server.port(), http::verb::get, "/healthz", "").result_int(), 200);
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(ServerProcess, LimitsOnSocketsRequestsAndMessageSize) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quintara-server-limits-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json")
        << R"({"socketsPerPlayer": 1, "requestsPerSecond": 1, "requestBurst": 4, "maxMessageBytes": 256})";
    {
        ServerProcess server(dir, "", {"--settings", (dir / "settings.json").string()});
        ASSERT_NE(server.port(), 0);
        Device device(server.port(), "device-l");
        // A second socket for the same player is refused at the upgrade.
        EXPECT_THROW(Device(server.port(), "device-l"), std::exception);
        // A burst of requests meets the rate limit.
        int limited = 0;
        for (int i = 0; i < 8; ++i)
            limited += request(server.port(), http::verb::get, "/v1/profile", "", device.token)
                           .result_int() == 429;
        EXPECT_GT(limited, 0);
        // A message above the cap closes the socket; the server stays up.
        device.send(R"({"type":"ping","pad":")" + std::string(1000, 'x') + "\"}");
        EXPECT_FALSE(device.next("pong").IsObject());
        EXPECT_EQ(request(server.port(), http::verb::get, "/healthz", "").result_int(), 200);
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(dir);
}
