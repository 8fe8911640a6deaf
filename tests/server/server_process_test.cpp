// The real quintara-server over loopback: started on port 0 with a throw-away database,
// two devices sign in, open their WebSockets, are paired, deal and relay a checked move;
// an oversized body gets 413; SIGTERM stops the process cleanly. The limits: sockets per
// player (the refusal says why), the rate limit, the message size cap, and the idle
// time-out of a silent connection, plain or WebSocket. Every process and port the test
// opens is closed at its end.
#include <gtest/gtest.h>

#include "PngBytes.h"
#include "ProcessSupport.h"
#include "ServerTestSupport.h"

using namespace quintara::server;
using namespace quintara::server::test_support;

namespace {

// A new, empty folder for one test's server, named for the test and this process.
std::filesystem::path freshDir(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(ServerProcess, PairsTwoDevicesRelaysACheckedMoveAndStopsOnSigterm) {
    const auto dir = freshDir("quintara-server-process");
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
        auto state = MatchState::fromDealList(CardLayout::shipped(), 2, std::vector<int>(15, 0));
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
    const auto dir = freshDir("quintara-server-limits");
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

// A socket's device gets what it missed once: the first resume on a socket sends the kept
// pushes again (a JSON object of any key order), a second one on it sends nothing.
TEST(ServerProcess, AResumeIsServedOncePerSocket) {
    const auto dir = freshDir("quintara-server-resume");
    {
        ServerProcess server(dir);
        ASSERT_NE(server.port(), 0);
        Device device(server.port(), "device-r");
        for (int i = 0; i < 3; ++i)
            request(server.port(), http::verb::post, "/v1/coins/spend", R"({"what":"hint"})",
                    device.token);
        std::string stream;
        for (int i = 0; i < 3; ++i) {
            auto push = device.next("profile");
            ASSERT_TRUE(push.IsObject());
            stream = push["stream"].GetString();
        }
        const std::string resume =
            R"({ "after": 0, "stream": ")" + stream + R"(", "type": "resume" })";
        for (int i = 0; i < 3; ++i) device.send(resume);
        device.send(R"({"type":"ping"})");
        int again = 0;
        for (;;) {
            auto m = device.receive();
            ASSERT_TRUE(m.IsObject());
            if (std::string(m["type"].GetString()) == "pong") break;
            again += std::string(m["type"].GetString()) == "profile";
        }
        EXPECT_EQ(again, 3) << "the three pushes once, for the first resume only";
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(ServerProcess, APictureHasABodyLimitOfItsOwnAndIsServedAsPng) {
    const auto dir = freshDir("quintara-server-picture");
    std::ofstream(dir / "settings.json") << R"({"maxBodyBytes": 4096, "maxPictureBytes": 65536})";
    {
        ServerProcess server(dir, "", {"--settings", (dir / "settings.json").string()});
        ASSERT_NE(server.port(), 0);
        Device device(server.port(), "device-p");
        // Larger than any other body may be, within the picture's own limit.
        const std::string png = greyPng(150, 150, 0x33);
        ASSERT_GT(png.size(), 4096u);
        auto up = request(server.port(), http::verb::put, "/v1/me/picture", png, device.token);
        ASSERT_EQ(up.result_int(), 200) << up.body();
        rapidjson::Document doc;
        doc.Parse(up.body().c_str());
        const std::string address = doc["player"]["picture"].GetString();
        auto got = request(server.port(), http::verb::get, address, "");
        EXPECT_EQ(got.result_int(), 200);
        EXPECT_EQ(got[http::field::content_type], "image/png");
        EXPECT_EQ(got.body(), png);
        auto big = request(server.port(), http::verb::put, "/v1/me/picture",
                           png + std::string(70000 - png.size(), '\0'), device.token);
        EXPECT_EQ(big.result_int(), 413);
        EXPECT_NE(big.body().find("larger than 65536 bytes"), std::string::npos) << big.body();
        EXPECT_EQ(request(server.port(), http::verb::post, "/v1/analytics", std::string(5000, ' '),
                          device.token)
                      .result_int(),
                  413)
            << "other bodies keep their limit";
        EXPECT_EQ(request(server.port(), http::verb::get, address, "").body(), png);
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// A WebSocket upgrade with `token`, asked by hand so that a refusal is read whole: the
// answer, and the connection (a socket after a 101).
struct Upgrade {
    net::io_context ioc;
    tcp::socket socket{ioc};
    http::response<http::string_body> answer;
    Upgrade(unsigned short port, const std::string& token) {
        socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        http::request<http::empty_body> req(http::verb::get, "/v1/socket", 11);
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::authorization, "Bearer " + token);
        req.set(http::field::connection, "Upgrade");
        req.set(http::field::upgrade, "websocket");
        req.set(http::field::sec_websocket_version, "13");
        req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        http::write(socket, req);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.skip(false);
        beast::error_code ec;
        http::read_header(socket, buffer, parser, ec);
        if (ec) return;
        // A 101 has no body; a refusal has one.
        if (parser.get().result_int() != 101) http::read(socket, buffer, parser, ec);
        answer = parser.release();
    }
};

// Whether the server ends the connection within `seconds`: a read ends in an error (not
// just in the time running out), whatever comes first.
template <class Stream>
bool endedWithin(net::io_context& ioc, Stream& stream, int seconds) {
    beast::flat_buffer buffer;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ended && std::chrono::steady_clock::now() < until) {
        bool done = false;
        auto onRead = [&](beast::error_code ec, std::size_t) {
            done = true;
            ended = static_cast<bool>(ec);
        };
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            static char byte;
            stream.async_read_some(net::buffer(&byte, 1), onRead);
        } else {
            stream.async_read(buffer, onRead);
        }
        ioc.restart();
        ioc.run_until(until);
        if (!done) {
            beast::get_lowest_layer(stream).cancel();
            ioc.restart();
            ioc.run();
            return false;
        }
        buffer.clear();
    }
    return ended;
}

}  // namespace

TEST(ServerProcess, SilentConnectionsCloseAfterIdleSecondsAndTheSocketLimitIsSaid) {
    const auto dir = freshDir("quintara-server-idle");
    std::ofstream(dir / "settings.json") << R"({"socketsPerPlayer": 2, "idleSeconds": 1})";
    {
        ServerProcess server(dir, "", {"--settings", (dir / "settings.json").string()});
        ASSERT_NE(server.port(), 0);
        Device silent(server.port(), "device-s");

        // The player's second socket opens; the third is refused, saying why; once one
        // closes there is room again.
        auto second = std::make_unique<Upgrade>(server.port(), silent.token);
        EXPECT_EQ(second->answer.result_int(), 101);
        Upgrade third(server.port(), silent.token);
        EXPECT_EQ(third.answer.result_int(), 429);
        EXPECT_NE(third.answer.body().find("Too many open sockets for this player."),
                  std::string::npos)
            << third.answer.body();
        second.reset();
        bool reopened = false;
        for (int i = 0; i < 50 && !reopened; ++i) {  // the close reaches the server first
            reopened = Upgrade(server.port(), silent.token).answer.result_int() == 101;
            if (!reopened) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(reopened);

        // A plain connection that sends nothing is closed after idleSeconds.
        Device talking(server.port(), "device-t");
        net::io_context ioc;
        tcp::socket quiet(ioc);
        quiet.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port()));
        // A device that talks stays, one that neither talks nor answers pings goes.
        for (int i = 0; i < 8; ++i) {
            talking.send(R"({"type":"ping"})");
            ASSERT_TRUE(talking.next("pong").IsObject()) << "after " << i * 300 << " ms";
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_TRUE(endedWithin(silent.ioc, silent.ws, 3));
        EXPECT_TRUE(endedWithin(ioc, quiet, 3));
        talking.send(R"({"type":"ping"})");
        EXPECT_TRUE(talking.next("pong").IsObject());
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(dir);
}
