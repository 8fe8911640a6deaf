#include "front/Server.h"

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <list>
#include <unordered_map>

#include "common/Json.h"
#include "domain/Background.h"
#include "front/SocketApi.h"

namespace quintara::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Upper bounds of the request latency histogram, in seconds.
constexpr std::array<double, 8> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.05, 0.25, 1.0};

struct Metrics {
    std::int64_t connections = 0, sockets = 0, requests = 0;
    std::array<std::int64_t, kBuckets.size() + 1> histogram{};
    double latencySum = 0;

    void observe(double seconds) {
        ++requests;
        latencySum += seconds;
        std::size_t i = 0;
        while (i < kBuckets.size() && seconds > kBuckets[i]) ++i;
        ++histogram[i];
    }
};

// A token bucket per player: `rate` a second, up to `burst`.
struct Bucket {
    double tokens = 0;
    Clock::time_point last{};
};

class Closable {
  public:
    virtual ~Closable() = default;
    virtual void close() = 0;
};

}  // namespace

struct Server::Impl {
    Domain& d;
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    net::steady_timer ticker{ioc};
    Metrics metrics;
    std::unordered_map<Id, Bucket> buckets;
    std::unordered_map<Id, std::list<std::weak_ptr<class WsSession>>> sockets;
    // Every push to a player carries "seq"; the last ones are kept so that a device that
    // reconnects gets what it missed ("resume"), in order and once. A player without a
    // socket for longer than awaySeconds leaves its match.
    struct Pushes {
        std::int64_t seq = 0;
        std::deque<std::pair<std::int64_t, std::string>> kept;
        unsigned away = 0;  // counts disconnections: a later one cancels an earlier's time-out
    };
    std::unordered_map<Id, Pushes> pushes;
    const std::string stream = randomHex(8);  // names this process's numbering
    std::list<std::weak_ptr<Closable>> open;
    bool stopping = false;

    explicit Impl(Domain& domain) : d(domain) {}

    const Settings& settings() const { return d.ctx.settings; }

    bool allow(Id player) {
        Bucket& b = buckets[player];
        const auto now = Clock::now();
        const double rate = static_cast<double>(settings().requestsPerSecond);
        const double burst = static_cast<double>(settings().requestBurst);
        if (b.last == Clock::time_point{}) b.tokens = burst;
        b.tokens =
            std::min(burst, b.tokens + rate * std::chrono::duration<double>(now - b.last).count());
        b.last = now;
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }

    std::string metricsText() const {
        std::string out;
        auto line = [&](const char* name, const char* help, const char* type, double value) {
            out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type +
                   "\n" + name + " " + std::to_string(value) + "\n";
        };
        line("quintara_connections", "Open HTTP and WebSocket connections.", "gauge",
             static_cast<double>(metrics.connections));
        line("quintara_websockets", "Open WebSockets.", "gauge",
             static_cast<double>(metrics.sockets));
        line("quintara_matches_open", "Real-time matches in play.", "gauge",
             static_cast<double>(d.matchmaking.openMatches()));
        line("quintara_matches_started_total", "Real-time matches formed.", "counter",
             static_cast<double>(d.matchmaking.matchesStarted()));
        line("quintara_queued_players", "Players waiting for a match.", "gauge",
             static_cast<double>(d.matchmaking.queued()));
        line("quintara_messages_relayed_total", "Texts relayed between devices.", "counter",
             static_cast<double>(d.matchmaking.relayed()));
        line("quintara_storage_errors_total", "Failed storage operations.", "counter",
             static_cast<double>(d.ctx.storage.errorCount() +
                                 (d.ctx.background ? d.ctx.background->errorCount() : 0)));
        out +=
            "# HELP quintara_request_seconds HTTP request latency.\n"
            "# TYPE quintara_request_seconds histogram\n";
        std::int64_t cumulative = 0;
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            cumulative += metrics.histogram[i];
            out += "quintara_request_seconds_bucket{le=\"" + std::to_string(kBuckets[i]) + "\"} " +
                   std::to_string(cumulative) + "\n";
        }
        cumulative += metrics.histogram.back();
        out += "quintara_request_seconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
        out += "quintara_request_seconds_sum " + std::to_string(metrics.latencySum) + "\n";
        out += "quintara_request_seconds_count " + std::to_string(metrics.requests) + "\n";
        return out;
    }

    void accept();
    void tick();
    void purgeFinished();
    static constexpr std::uint64_t kPurgeTicks = 3600;  // once an hour, and at the start
    std::uint64_t ticks = 0;
    void deliver(Id player, const std::string& message);
    void resume(Id player, std::int64_t after, class WsSession& to);
    void away(Id player);
};

// ---------------------------------------------------------------------------------------
// WebSocket session

class WsSession : public Closable, public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(Server::Impl& s, tcp::socket socket, Id player)
        : s_(s), ws_(std::move(socket)), player_(player) {}
    ~WsSession() override { --s_.metrics.connections; }

    void start(http::request<http::string_body> req) {
        ++s_.metrics.connections;
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = std::chrono::seconds(s_.settings().idleSeconds);
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.read_message_max(static_cast<std::size_t>(s_.settings().maxMessageBytes));
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->registered_ = true;
            ++self->s_.metrics.sockets;
            self->s_.sockets[self->player_].push_back(self);
            self->s_.open.push_back(self);
            self->read();
        });
    }

    void send(const std::string& message) {
        if (closing_) return;
        if (outbox_.size() >= 1024) {  // a device that does not read: drop it, not the server
            close();
            return;
        }
        outbox_.push_back(message);
        if (outbox_.size() == 1) write();
    }

    void close() override {
        if (closing_) return;
        closing_ = true;
        ws_.async_close(websocket::close_code::going_away,
                        [self = shared_from_this()](beast::error_code) { self->gone(); });
    }

  private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->gone();
            const std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            std::string reply;
            if (text.rfind(R"({"type":"resume")", 0) == 0) {
                auto in = JsonIn::parse(text);
                auto after = in ? in->integer("after", 0, INT64_MAX, 0) : Outcome<std::int64_t>(0);
                auto stream = in ? in->text("stream", 32, false) : Outcome<std::string>("");
                // Numbers of another process (or of this one before a restart) mean nothing.
                if (stream && stream.value() == self->s_.stream)
                    self->s_.resume(self->player_, after ? after.value() : 0, *self);
            } else if (!self->s_.allow(self->player_))
                reply = R"({"type":"error","request":"","error":"Too many messages; slow down."})";
            else
                reply = handleSocketMessage(self->s_.d, self->player_, text);
            if (!reply.empty()) self->send(reply);
            self->read();
        });
    }

    void write() {
        ws_.text(true);
        ws_.async_write(net::buffer(outbox_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) return self->gone();
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) self->write();
                        });
    }

    // The socket is finished: once, forget it; the player's last socket leaves its match.
    void gone() {
        if (!registered_) return;
        registered_ = false;
        closing_ = true;
        --s_.metrics.sockets;
        auto& list = s_.sockets[player_];
        list.remove_if([this](const std::weak_ptr<WsSession>& w) {
            auto p = w.lock();
            return !p || p.get() == this;
        });
        if (list.empty()) {
            s_.sockets.erase(player_);
            if (!s_.stopping) s_.away(player_);
        }
    }

    Server::Impl& s_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    Id player_;
    bool registered_ = false, closing_ = false;
};

void Server::Impl::deliver(Id player, const std::string& message) {
    Pushes& p = pushes[player];
    std::string numbered = message;
    if (numbered.size() > 1 && numbered.front() == '{')
        numbered.insert(1,
                        "\"stream\":\"" + stream + "\",\"seq\":" + std::to_string(++p.seq) + ",");
    p.kept.emplace_back(p.seq, numbered);
    while (p.kept.size() > 256) p.kept.pop_front();
    auto it = sockets.find(player);
    if (it == sockets.end()) return;
    auto copy = it->second;  // send may close a socket and change the list
    for (auto& w : copy)
        if (auto s = w.lock()) s->send(numbered);
}

void Server::Impl::resume(Id player, std::int64_t after, WsSession& to) {
    auto it = pushes.find(player);
    if (it == pushes.end()) return;
    for (const auto& [seq, text] : it->second.kept)
        if (seq > after) to.send(text);
}

void Server::Impl::away(Id player) {
    // Out of the queue at once: nobody should be matched with a device that is not there.
    PlayerRow row;
    row.id = player;
    d.matchmaking.cancel(row);
    const unsigned gone = ++pushes[player].away;
    auto timer =
        std::make_shared<net::steady_timer>(ioc, std::chrono::seconds(settings().awaySeconds));
    timer->async_wait([this, player, gone, timer](beast::error_code ec) {
        if (ec || stopping || sockets.count(player)) return;
        auto it = pushes.find(player);
        if (it == pushes.end() || it->second.away != gone) return;
        pushes.erase(it);
        d.matchmaking.leave(player);
    });
}

// ---------------------------------------------------------------------------------------
// HTTP session

class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(Server::Impl& s, tcp::socket socket) : s_(s), stream_(std::move(socket)) {
        ++s_.metrics.connections;
    }
    ~HttpSession() override { --s_.metrics.connections; }

    void start() {
        s_.open.push_back(shared_from_this());
        read();
    }
    void close() override {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

  private:
    void read() {
        parser_.emplace();
        parser_->body_limit(static_cast<std::uint64_t>(s_.settings().maxBodyBytes));
        parser_->header_limit(8192);
        stream_.expires_after(std::chrono::seconds(s_.settings().idleSeconds));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            reply(413, R"({"error":"The request is too large."})", false, "TOO-LARGE", "-",
                  Clock::now());
            return;
        }
        if (ec) return close();
        const auto started = Clock::now();
        http::request<http::string_body> req = parser_->release();
        const std::string target(req.target());
        ApiRequest api;
        api.method = std::string(req.method_string());
        splitTarget(target, api.path, api.query);
        const auto auth = req[http::field::authorization];
        if (auth.starts_with("Bearer ")) api.token = std::string(auth.substr(7));

        if (api.path == "/v1/socket" && websocket::is_upgrade(req))
            return upgrade(std::move(req), api);
        if (api.method == "GET" && api.path == "/healthz")
            return reply(200, R"({"status":"ok"})", req.keep_alive(), api.method, api.path,
                         started);
        if (api.method == "GET" && api.path == "/metrics")
            return reply(200, s_.metricsText(), req.keep_alive(), api.method, api.path, started,
                         "text/plain; version=0.0.4");
        api.body = std::move(req.body());
        // Rate limit by session, before any work; sign-in by its device id inside the body.
        if (!api.token.empty() &&
            !s_.allow(static_cast<Id>(std::hash<std::string>{}(api.token) | 1ULL << 62)))
            return reply(429, R"({"error":"Too many requests; slow down."})", req.keep_alive(),
                         api.method, api.path, started);
        ApiResponse res = handleApi(s_.d, api);
        reply(res.status, res.body, req.keep_alive(), api.method, api.path, started,
              res.contentType);
    }

    void upgrade(http::request<http::string_body> req, const ApiRequest& api) {
        auto me = s_.d.players.authenticate(api.token);
        if (!me) {
            return reply(401, errorJson(me.fault()), false, "GET", api.path, Clock::now());
        }
        auto it = s_.sockets.find(me->id);
        if (it != s_.sockets.end() &&
            static_cast<std::int64_t>(it->second.size()) >= s_.settings().socketsPerPlayer)
            return reply(429, R"({"error":"Too many open sockets for this player."})", false, "GET",
                         api.path, Clock::now());
        std::fprintf(stderr, "GET %s 101 player %lld\n", api.path.c_str(),
                     static_cast<long long>(me->id));
        stream_.expires_never();
        std::make_shared<WsSession>(s_, stream_.release_socket(), me->id)->start(std::move(req));
    }

    void reply(int status, std::string body, bool keepAlive, const std::string& method,
               const std::string& path, Clock::time_point started,
               const char* type = "application/json") {
        reply(status, std::move(body), keepAlive, method, path, started, std::string(type));
    }
    void reply(int status, std::string body, bool keepAlive, const std::string& method,
               const std::string& path, Clock::time_point started, const std::string& type) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(status), 11);
        res->set(http::field::content_type, type);
        res->set(http::field::server, "quintara-server");
        res->keep_alive(keepAlive && !s_.stopping);
        res->body() = std::move(body);
        res->prepare_payload();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        s_.metrics.observe(seconds);
        std::fprintf(stderr, "%s %s %d %.2fms\n", method.c_str(), path.c_str(), status,
                     seconds * 1000.0);
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                              if (ec || !res->keep_alive()) return self->close();
                              self->read();
                          });
    }

    Server::Impl& s_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

void Server::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (!ec) {
            if (metrics.connections >= settings().maxConnections) {
                socket.close();
            } else {
                // Small pushes go out at once, not held back waiting for an acknowledgement.
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<HttpSession>(*this, std::move(socket))->start();
            }
        }
        open.remove_if([](const std::weak_ptr<Closable>& w) { return w.expired(); });
        accept();
    });
}

void Server::Impl::tick() {
    ticker.expires_after(std::chrono::seconds(1));
    ticker.async_wait([this](beast::error_code ec) {
        if (ec || stopping) return;
        d.matchmaking.tick();
        if (ticks++ % kPurgeTicks == 0) purgeFinished();
        tick();
    });
}

// Finished room matches past their days go, off the event loop when a worker is there.
void Server::Impl::purgeFinished() {
    if (!d.ctx.background) {
        d.rooms.purgeFinished();
        return;
    }
    d.ctx.background->add([before = d.rooms.finishedBefore()](Storage& storage) {
        storage.purgeFinishedMatches(before);
        return std::function<void()>();
    });
}

// ---------------------------------------------------------------------------------------
// Server

Server::Server(Domain& domain, const std::string& host, unsigned short port)
    : impl_(std::make_unique<Impl>(domain)) {
    tcp::endpoint endpoint(net::ip::make_address(host), port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(net::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    domain.ctx.fanout.setDelivery([impl = impl_.get()](Id player, const std::string& message) {
        impl->deliver(player, message);
    });
    domain.ctx.fanout.setProcessHandler(
        [&domain](const std::string& message) { domain.matchmaking.onForwarded(message); });
    impl_->accept();
    impl_->tick();
}

Server::~Server() {
    impl_->d.ctx.fanout.setDelivery({});
    impl_->d.ctx.fanout.setProcessHandler({});
}

unsigned short Server::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void Server::post(std::function<void()> work) {
    net::post(impl_->ioc, std::move(work));
}

void Server::run() {
    impl_->ioc.run();
}

void Server::stop() {
    net::post(impl_->ioc, [impl = impl_.get()] {
        if (impl->stopping) return;
        impl->stopping = true;
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->ticker.cancel();
        for (auto& w : impl->open)
            if (auto p = w.lock()) p->close();
        // Replies already being written get a moment; then the loop ends.
        auto grace = std::make_shared<net::steady_timer>(impl->ioc, std::chrono::seconds(2));
        grace->async_wait([impl, grace](beast::error_code) { impl->ioc.stop(); });
    });
}

}  // namespace quintara::server
