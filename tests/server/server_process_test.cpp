// The real quintara-server over loopback: started on port 0 with a throw-away database,
// two devices sign in, open their WebSockets, are paired, deal and relay a checked move;
// an oversized body gets 413; SIGTERM stops the process cleanly. Every process and port
// the test opens is closed at its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ServerTestSupport.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace quintara::server;

namespace {

class ServerProcess {
  public:
    explicit ServerProcess(const std::filesystem::path& dir) {
        const std::string db = "sqlite:" + (dir / "q.db").string();
        const std::string portFile = (dir / "port").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(QUINTARA_SERVER_BINARY, "quintara-server", "--listen", "127.0.0.1:0", "--db",
                    db.c_str(), "--port-file", portFile.c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(portFile);
            in >> port_;
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    unsigned short port() const { return port_; }
    // SIGTERM, then the exit status (-1 when it did not stop within 10 s).
    int terminate() {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

http::response<http::string_body> request(unsigned short port, http::verb verb,
                                          const std::string& target, const std::string& body,
                                          const std::string& token = "") {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req(verb, target, 11);
    req.set(http::field::host, "127.0.0.1");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(stream, buffer, res, ec);
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return res;
}

struct Device {
    std::string token;
    net::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};

    Device(unsigned short port, const std::string& id) {
        auto res = request(port, http::verb::post, "/v1/sign-in",
                           R"({"deviceId":")" + id + R"(","name":")" + id + R"("})");
        rapidjson::Document doc;
        doc.Parse(res.body().c_str());
        token = doc["token"].GetString();
        ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws.set_option(websocket::stream_base::decorator([this](websocket::request_type& req) {
            req.set(http::field::authorization, "Bearer " + token);
        }));
        ws.handshake("127.0.0.1", "/v1/socket");
    }
    void send(const std::string& text) { ws.write(net::buffer(text)); }
    // The next message of `type`, skipping others (profile pushes).
    rapidjson::Document next(const std::string& type) {
        for (int i = 0; i < 20; ++i) {
            beast::flat_buffer buffer;
            ws.read(buffer);
            rapidjson::Document doc;
            doc.Parse(beast::buffers_to_string(buffer.data()).c_str());
            if (doc.IsObject() && doc.HasMember("type") && doc["type"].GetString() == type)
                return doc;
        }
        return {};
    }
};

}  // namespace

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
        master.send(R"({"type":"join","players":2})");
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
