// Two server processes on one PostgreSQL and one Redis; what the second sends to Redis goes
// through a proxy that holds it back a while (a slow link), so its subscription to a player's
// channel takes effect late. A device signs in on the first and opens its socket on the
// second; as soon as its socket is open, the first pushes to it (an invitation, then three
// spends of its own). Every one of those pushes arrives on the socket, once, in order, for
// each of several fresh devices.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>

#include "ClusterFixture.h"

using namespace quintara::server::test_support;

namespace {

// A TCP proxy on loopback to `target`: what the clients send is forwarded `delay` later (in
// order), what the target answers at once. Runs on a thread of its own until destroyed.
class SlowProxy {
  public:
    SlowProxy(unsigned short target, std::chrono::milliseconds delay)
        : target_(target),
          delay_(delay),
          acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
        accept();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~SlowProxy() {
        ioc_.stop();
        thread_.join();
    }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

  private:
    struct Pipe : std::enable_shared_from_this<Pipe> {
        tcp::socket client, server;
        net::steady_timer timer;
        std::chrono::milliseconds delay;
        std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> held;
        std::array<char, 4096> up{}, down{};

        Pipe(tcp::socket c, std::chrono::milliseconds d)
            : client(std::move(c)),
              server(client.get_executor()),
              timer(client.get_executor()),
              delay(d) {}
        void stop() {
            beast::error_code ignored;
            client.close(ignored);
            server.close(ignored);
            timer.cancel();
        }
        void fromClient() {
            client.async_read_some(
                net::buffer(up), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                    if (ec) return self->stop();
                    self->held.emplace_back(std::chrono::steady_clock::now() + self->delay,
                                            std::string(self->up.data(), n));
                    if (self->held.size() == 1) self->forward();
                    self->fromClient();
                });
        }
        void forward() {
            timer.expires_at(held.front().first);
            timer.async_wait([self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->stop();
                net::async_write(self->server, net::buffer(self->held.front().second),
                                 [self](beast::error_code e, std::size_t) {
                                     if (e) return self->stop();
                                     self->held.pop_front();
                                     if (!self->held.empty()) self->forward();
                                 });
            });
        }
        void fromServer() {
            server.async_read_some(net::buffer(down), [self = shared_from_this()](
                                                          beast::error_code ec, std::size_t n) {
                if (ec) return self->stop();
                net::async_write(self->client, net::buffer(self->down.data(), n),
                                 [self](beast::error_code e, std::size_t) {
                                     if (e) return self->stop();
                                     self->fromServer();
                                 });
            });
        }
    };

    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            auto pipe = std::make_shared<Pipe>(std::move(socket), delay_);
            pipe->server.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), target_), ec);
            if (ec) {
                pipe->stop();
            } else {
                pipe->fromClient();
                pipe->fromServer();
            }
            accept();
        });
    }

    unsigned short target_;
    std::chrono::milliseconds delay_;
    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc;
}

}  // namespace

TEST_F(Cluster, ASocketOnAnotherProcessGetsEveryPushSentOnceItIsOpen) {
    const std::string settings = (dir / "settings.json").string();
    std::ofstream(settings) << R"({"requestsPerSecond": 100000, "requestBurst": 100000})";
    {
        SlowProxy slow(redis->port(), std::chrono::milliseconds(300));
        ServerProcess first(dir, db, {"--redis", redis->url(), "--settings", settings});
        ServerProcess second(dir, db,
                             {"--redis", "redis://127.0.0.1:" + std::to_string(slow.port()),
                              "--settings", settings});
        ASSERT_NE(first.port(), 0);
        ASSERT_NE(second.port(), 0);
        const auto ask = [&](http::verb verb, const std::string& target, const std::string& body,
                             const std::string& token) {
            return parsed(request(first.port(), verb, target, body, token).body());
        };

        auto creator =
            ask(http::verb::post, "/v1/sign-in", R"({"deviceId":"host","name":"Host"})", "");
        const std::string host = creator["token"].GetString();
        auto room = ask(http::verb::post, "/v1/rooms", R"({"title":"Late"})", host);
        ASSERT_TRUE(room.HasMember("room")) << "no room";
        const std::string roomId = room["room"]["roomId"].GetString();

        // A room holds six members: the host and five invited devices.
        for (int round = 0; round < 5; ++round) {
            Device late(first.port(), "late-" + std::to_string(round), second.port());
            const std::string invitationId =
                ask(http::verb::get, "/v1/profile", "", late.token)["player"]["invitationId"]
                    .GetString();
            ask(http::verb::post, "/v1/rooms/" + roomId + "/invitations",
                R"({"invitationIds":[")" + invitationId + "\"]}", host);
            for (int i = 0; i < 3; ++i)
                ask(http::verb::post, "/v1/coins/spend", R"({"what":"hint"})", late.token);

            std::vector<std::string> got;
            std::int64_t lastSeq = 0;
            for (int i = 0; i < 4; ++i) {
                auto push = late.receive();
                if (!push.IsObject()) break;
                const std::string type = push["type"].GetString();
                got.push_back(type == "invitation" ? type + " " + push["roomId"].GetString()
                              : type == "profile"
                                  ? type + " " + std::to_string(push["player"]["coins"].GetInt64())
                                  : type);
                EXPECT_GT(push["seq"].GetInt64(), lastSeq) << "round " << round;
                lastSeq = push["seq"].GetInt64();
            }
            EXPECT_EQ(got, (std::vector<std::string>{"invitation " + roomId, "profile 850",
                                                     "profile 700", "profile 550"}))
                << "round " << round;
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(first.terminate(), 0);
        EXPECT_EQ(second.terminate(), 0);
    }
}
