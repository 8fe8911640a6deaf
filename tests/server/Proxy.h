// A TCP proxy on loopback for the tests, put between a server process and redis-server: what
// the clients send is forwarded `delay` later (a slow link), what the target answers at once;
// pause() stops forwarding either way while keeping every connection open (a stalled link),
// holdAnswers() only what the target answers (the requests arrive, their answers are lost when
// the client gives up), resume() sends what was held, in order. Runs on a thread of its own
// until destroyed.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"

namespace quintara::server::test_support {

class Proxy {
  public:
    explicit Proxy(unsigned short target,
                   std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : target_(target),
          delay_(delay),
          acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
        accept();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~Proxy() {
        ioc_.stop();
        thread_.join();
    }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }
    void pause() { setPaused(true, true); }
    void holdAnswers() { setPaused(false, true); }
    void resume() { setPaused(false, false); }

  private:
    using Clock = std::chrono::steady_clock;

    struct Pipe {
        tcp::socket client, server;
        explicit Pipe(tcp::socket c) : client(std::move(c)), server(client.get_executor()) {}
    };
    // One direction of a connection: read from `from`, held, written to `to` once due.
    struct Way : std::enable_shared_from_this<Way> {
        std::shared_ptr<Pipe> pipe;
        tcp::socket& from;
        tcp::socket& to;
        net::steady_timer timer;
        std::chrono::milliseconds delay;
        const bool& paused;
        std::deque<std::pair<Clock::time_point, std::string>> held;
        std::array<char, 4096> buffer{};
        bool writing = false, over = false;

        Way(std::shared_ptr<Pipe> owner, bool upwards, std::chrono::milliseconds d, const bool& p)
            : pipe(std::move(owner)),
              from(upwards ? pipe->client : pipe->server),
              to(upwards ? pipe->server : pipe->client),
              timer(from.get_executor()),
              delay(d),
              paused(p) {}
        void stop() {
            over = true;
            beast::error_code ignored;
            from.close(ignored);
            to.close(ignored);
            timer.cancel();
        }
        void read() {
            from.async_read_some(net::buffer(buffer),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     if (ec) return self->stop();
                                     self->held.emplace_back(Clock::now() + self->delay,
                                                             std::string(self->buffer.data(), n));
                                     self->forward();
                                     self->read();
                                 });
        }
        void forward() {
            if (writing || over || paused || held.empty()) return;
            writing = true;
            timer.expires_at(held.front().first);
            timer.async_wait([self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->stop();
                if (self->paused) {  // paused meanwhile
                    self->writing = false;
                    return;
                }
                net::async_write(self->to, net::buffer(self->held.front().second),
                                 [self](beast::error_code e, std::size_t) {
                                     self->writing = false;
                                     if (e) return self->stop();
                                     self->held.pop_front();
                                     self->forward();
                                 });
            });
        }
    };
    void setPaused(bool up, bool down) {
        net::post(ioc_, [this, up, down] {
            pausedUp_ = up;
            pausedDown_ = down;
            for (auto& weak : ways_)
                if (auto way = weak.lock()) way->forward();
        });
        // Wait until the proxy's thread took it.
        std::promise<void> done;
        net::post(ioc_, [&done] { done.set_value(); });
        done.get_future().wait();
    }

    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            auto pipe = std::make_shared<Pipe>(std::move(socket));
            pipe->server.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), target_), ec);
            if (!ec) {
                for (bool upwards : {true, false}) {
                    auto way = std::make_shared<Way>(
                        pipe, upwards, upwards ? delay_ : std::chrono::milliseconds(0),
                        upwards ? pausedUp_ : pausedDown_);
                    way->read();
                    ways_.push_back(way);
                }
            }
            accept();
        });
    }

    unsigned short target_;
    std::chrono::milliseconds delay_;
    bool pausedUp_ = false, pausedDown_ = false;  // on the proxy's thread
    std::vector<std::weak_ptr<Way>> ways_;        // on the proxy's thread
    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

}  // namespace quintara::server::test_support
