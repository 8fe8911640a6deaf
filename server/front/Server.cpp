#include "front/Server.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "common/Json.h"
#include "front/SocketApi.h"
#include "front/StorageWorkers.h"

namespace quintara::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using Text = std::shared_ptr<const std::string>;

namespace {

// Upper bounds of the request latency histogram, in seconds.
constexpr std::array<double, 8> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.05, 0.25, 1.0};

struct Metrics {
    std::atomic<std::int64_t> connections{0}, sockets{0}, requests{0};
    std::array<std::atomic<std::int64_t>, kBuckets.size() + 1> histogram{};
    std::atomic<double> latencySum{0};

    void observe(double seconds) {
        ++requests;
        latencySum.fetch_add(seconds);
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
    // From any thread.
    virtual void close() = 0;
};

// Spins a little before it sleeps: the domain's work is short, and sleeping and waking cost
// more than the wait.
class SpinningMutex {
  public:
    SpinningMutex() {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_, &a);
        pthread_mutexattr_destroy(&a);
    }
    ~SpinningMutex() { pthread_mutex_destroy(&m_); }
    SpinningMutex(const SpinningMutex&) = delete;
    SpinningMutex& operator=(const SpinningMutex&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    void unlock() { pthread_mutex_unlock(&m_); }

  private:
    pthread_mutex_t m_;
};

Text shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

std::shared_ptr<http::response<http::string_body>> response(int status, std::string body,
                                                            bool keepAlive,
                                                            const std::string& type) {
    auto res =
        std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    res->set(http::field::content_type, type);
    res->set(http::field::server, "quintara-server");
    res->keep_alive(keepAlive);
    res->body() = std::move(body);
    res->prepare_payload();
    return res;
}

}  // namespace

struct Server::Impl {
    Domain& d;
    StorageWorkers* workers = nullptr;
    Metrics metrics;
    std::mutex bucketsLock;
    std::unordered_map<Id, Bucket> buckets;
    std::atomic<bool> stopping{false};

    // Under domainLock only. A player's sockets here, and the sockets it is opening
    // (counted against socketsPerPlayer before their handshake ends).
    struct PlayerSockets {
        std::list<std::weak_ptr<class WsSession>> open;
        int opening = 0;
    };
    std::unordered_map<Id, PlayerSockets> sockets;
    // Every push to a player carries "seq", rising through the process's whole stream (so a
    // player's numbers never start again below what its device has seen); the last ones are
    // kept so that a device that reconnects gets what it missed ("resume"), in order and
    // once. A player without a socket for longer than awaySeconds leaves its match; pushes to
    // a player that has no socket here and is not away are not kept.
    std::int64_t seq = 0, handed = 0;  // handed: pushes the fan-out brought here
    // A player's entry is made when its first socket here is being opened, and the fan-out
    // asked for its pushes; the socket is registered and its handshake answered only once
    // they reach this process (`listening`), so that a push published after the device saw
    // its socket open is never missed (with Redis, the subscription takes a moment).
    struct Pushes {
        std::vector<std::pair<std::int64_t, Text>> kept;  // (a deque costs 600 bytes empty)
        unsigned away = 0;  // counts disconnections: a later one cancels an earlier's time-out
        bool listening = false;
        std::vector<std::function<void()>> waiting;  // sockets to open once listening
    };
    std::unordered_map<Id, Pushes> pushes;
    const std::string stream = randomHex(8);  // names this process's numbering
    std::list<std::weak_ptr<Closable>> open;

    // Declared after the state above: the handlers the loop still holds when it goes away
    // may own sessions, whose destructors count in `metrics`.
    net::io_context ioc;
    net::strand<net::io_context::executor_type> control;  // the listener and the timers
    net::strand<net::io_context::executor_type> posted;   // later(), in the order posted
    tcp::acceptor acceptor;
    net::steady_timer ticker, retry;
    // Held while the domain's state above (and the domain itself) is read or changed, by
    // whichever thread has the work: a relay is carried out on the thread that read it.
    SpinningMutex domainLock;

    explicit Impl(Domain& dom)
        : d(dom),
          ioc(threads(dom.ctx.settings)),
          control(net::make_strand(ioc)),
          posted(net::make_strand(ioc)),
          acceptor(control),
          ticker(control),
          retry(control) {}

    template <class F>
    void inDomain(F&& work) {
        std::lock_guard<SpinningMutex> hold(domainLock);
        work();
    }
    // From anywhere: runs `work` in the domain soon, on one of the loop's threads, after
    // what was passed here before (a fan-out message, a commit's answer).
    void later(std::function<void()> work) {
        net::post(posted, [this, w = std::move(work)] { inDomain(w); });
    }

    static int threads(const Settings& s) {
        return static_cast<int>(std::clamp<std::int64_t>(s.ioThreads, 1, 64));
    }
    const Settings& settings() const { return d.ctx.settings; }

    bool allow(Id player) {
        std::lock_guard<std::mutex> hold(bucketsLock);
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

    // In the domain (it reads the matchmaking counts).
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
        line("quintara_pushes_total", "Pushes the fan-out handed to this process.", "counter",
             static_cast<double>(handed));
        line("quintara_storage_errors_total", "Failed storage operations.", "counter",
             static_cast<double>(d.ctx.storage.errorCount() +
                                 (d.ctx.background ? d.ctx.background->errorCount() : 0)));
        if (const Fanout::Health link = d.ctx.fanout.health(); link.shared) {
            line("quintara_redis_connected", "1 while every Redis connection is up, else 0.",
                 "gauge", link.connected ? 1 : 0);
            line("quintara_redis_reconnects_total", "Redis connections made again after a loss.",
                 "counter", static_cast<double>(link.reconnects));
            line("quintara_fanout_lost_total",
                 "Publishes (pushes, messages between processes) dropped while Redis was away.",
                 "counter", static_cast<double>(link.lost));
            line("quintara_redis_errors_total", "Failed Redis queue operations and publishes.",
                 "counter", static_cast<double>(link.errors));
        }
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

    // All in the domain (domainLock held) but accept and tick.
    void accept();
    void tick();
    void purgeFinished();
    static constexpr std::uint64_t kPurgeTicks = 3600;  // once an hour, and at the start
    static constexpr std::uint64_t kPurgeKey = 0;       // the purges' own order of jobs
    std::uint64_t ticks = 0;
    void deliver(Id player, const std::string& message);
    void resume(Id player, std::int64_t after, class WsSession& to);
    // A socket of `player` is being opened: false when the player holds its share already.
    bool reserve(Id player);
    // Runs `then` (in the domain) once the player's pushes reach this process.
    void listen(Id player, std::function<void()> then);
    void listening(Id player);
    // The socket takes the player's pushes from now on (its handshake is answered next).
    void opened(const std::shared_ptr<class WsSession>& socket, Id player);
    void closed(class WsSession* socket, Id player);
    // A socket being opened was refused before it opened.
    void unreserve(Id player);
    void forgetIfGone(std::unordered_map<Id, PlayerSockets>::iterator it);
    void away(Id player);
};

// ---------------------------------------------------------------------------------------
// WebSocket session: everything on its strand; the domain's part of a message is carried out
// there too, under the domain's lock, in the order the messages arrived.

class WsSession : public Closable, public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(Server::Impl& s, tcp::socket socket, Id player)
        : s_(s), ws_(std::move(socket)), idle_(ws_.get_executor()), player_(player) {
        ++s_.metrics.connections;
    }
    ~WsSession() override { --s_.metrics.connections; }

    void start(std::shared_ptr<http::request<http::string_body>> req) {
        // The idle time-out is kept here (watch) rather than by the stream, which would set
        // its timer again for every message.
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        ws_.set_option(t);
        ws_.read_message_max(static_cast<std::size_t>(s_.settings().maxMessageBytes));
        ws_.text(true);
        ws_.control_callback([this](websocket::frame_type, beast::string_view) { heard(); });
        // Held by the wait below until the socket is opened or refused.
        bool waiting = false;
        s_.inDomain([&] {
            s_.listen(player_, [weak = weak_from_this(), req] {
                auto self = weak.lock();
                if (!self || self->decided_) return;
                self->decided_ = self->registered_ = true;
                self->s_.opened(self, self->player_);
                net::post(self->ws_.get_executor(), [self, req] { self->accept(*req); });
            });
            waiting = !decided_;
        });
        if (!waiting) return;
        idle_.expires_after(std::chrono::milliseconds(s_.settings().subscriptionWaitMs));
        idle_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->waitedTooLong();
        });
    }

    // From any thread. Deferred, not posted: a push is mostly sent from a handler of this
    // loop, whose thread then writes it next instead of waking another one.
    void send(Text message) {
        net::defer(ws_.get_executor(),
                   [self = shared_from_this(), m = std::move(message)] { self->queue(m); });
    }

    void close() override {
        net::post(ws_.get_executor(), [self = shared_from_this()] { self->closeNow(); });
    }

  private:
    // The player's pushes did not reach this process in time (Redis is away or slow): the
    // upgrade is refused with 503 rather than opening a socket that could miss pushes; the
    // device connects again after its back-off.
    void waitedTooLong() {
        bool refused = false;
        s_.inDomain([&] {
            if (decided_) return;
            decided_ = refused = true;
            s_.unreserve(player_);
        });
        if (!refused) return;
        std::fprintf(stderr,
                     "GET /v1/socket 503 player %lld: its pushes did not reach this process "
                     "within %lld ms\n",
                     static_cast<long long>(player_),
                     static_cast<long long>(s_.settings().subscriptionWaitMs));
        auto res = response(
            503, R"({"error":"The server cannot deliver pushes right now; try again shortly."})",
            false, "application/json");
        auto& stream = ws_.next_layer();
        stream.expires_after(std::chrono::seconds(10));
        http::async_write(
            stream, *res, [self = shared_from_this(), res](beast::error_code, std::size_t) {
                beast::error_code ignored;
                self->ws_.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
                self->ws_.next_layer().close();
            });
    }

    // Pushes that arrive meanwhile wait in the outbox and go out right after the answer.
    void accept(const http::request<http::string_body>& req) {
        if (closing_) return gone();
        std::fprintf(stderr, "GET /v1/socket 101 player %lld\n", static_cast<long long>(player_));
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->gone();
            self->accepted_ = true;
            self->heard();
            self->watch();
            self->read();
            if (!self->outbox_.empty()) self->write();
        });
    }

    void closeNow() {
        if (closing_) return;
        closing_ = true;
        if (!accepted_) {  // the handshake under way (or about to start) fails
            beast::error_code ignored;
            ws_.next_layer().socket().close(ignored);
            return;
        }
        ws_.async_close(websocket::close_code::going_away,
                        [self = shared_from_this()](beast::error_code) { self->gone(); });
    }

    void queue(Text message) {
        if (closing_) return;
        if (outbox_.size() >= 1024) {  // a device that does not read: drop it, not the server
            closeNow();
            return;
        }
        outbox_.push_back(std::move(message));
        if (outbox_.size() == 1 && accepted_) write();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->gone();
            self->heard();
            self->onMessage();
        });
    }

    std::chrono::milliseconds half() const {
        return std::chrono::milliseconds(500 *
                                         std::max<std::int64_t>(1, s_.settings().idleSeconds));
    }

    void heard() {
        heard_ = Clock::now();
        pinged_ = false;
    }

    // Every half of idleSeconds: a socket silent that long is pinged; one still silent half
    // of it later (not even a pong) is closed.
    void watch() {
        idle_.expires_after(half());
        idle_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closing_) return;
            const auto half = self->half();
            if (Clock::now() - self->heard_ < half) return self->watch();
            if (!self->pinged_) {
                self->pinged_ = true;
                self->ws_.async_ping({}, [](beast::error_code) {});
                return self->watch();
            }
            std::fprintf(stderr, "socket of player %lld closed: silent for %llds\n",
                         static_cast<long long>(self->player_),
                         static_cast<long long>(self->s_.settings().idleSeconds));
            self->closing_ = true;
            beast::error_code ignored;
            self->ws_.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
            self->ws_.next_layer().close();
        });
    }

    void onMessage() {
        const auto data = buffer_.cdata();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        if (!s_.allow(player_)) {
            buffer_.consume(buffer_.size());
            static const Text limited =
                shared(R"({"type":"error","request":"","error":"Too many messages; slow down."})");
            queue(limited);
            return read();
        }
        auto m = readSocketMessage(text);
        buffer_.consume(buffer_.size());
        if (!m) {
            queue(shared(socketError("", m.fault())));
            return read();
        }
        // What the socket's device missed, once per socket: a connection's first message
        // after it opens. Numbers of another process (or of this one before a restart) mean
        // nothing.
        if (m->type == "resume") {
            if (resumed_) return read();
            resumed_ = true;
            auto after = m->in.integer("after", 0, INT64_MAX, 0);
            auto stream = m->in.text("stream", 32, false);
            if (after && stream && stream.value() == s_.stream)
                s_.inDomain([&] { s_.resume(player_, after.value(), *this); });
            return read();
        }
        if (m->type == "ping") {
            static const Text pong = shared(R"({"type":"pong"})");
            queue(pong);
            return read();
        }
        if (!m->needsRow) {
            std::string reply;
            s_.inDomain([&] { reply = carryOutSocketMessage(s_.d, player_, m.value(), nullptr); });
            if (!reply.empty()) queue(shared(std::move(reply)));
            return read();
        }
        auto message = std::make_shared<SocketMessage>(std::move(m.value()));
        // The stored row comes from a storage worker; reading waits meanwhile, so that the
        // next message cannot overtake this one.
        s_.workers->read(static_cast<std::uint64_t>(player_), [self = shared_from_this(),
                                                               message](Storage& storage) {
            auto row = storage.player(self->player_);
            return Background::Then([self, message, row = std::move(row)](const Fault* failed) {
                std::string reply =
                    failed ? socketError(message->type, *failed)
                    : !row ? socketError(message->type, row.fault())
                           : carryOutSocketMessage(self->s_.d, self->player_, *message,
                                                   row.value() ? &*row.value() : nullptr);
                net::post(self->ws_.get_executor(), [self, reply = std::move(reply)] {
                    if (!reply.empty()) self->queue(shared(reply));
                    self->read();
                });
            });
        });
    }

    void write() {
        ws_.async_write(net::buffer(*outbox_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) return self->gone();
                            self->outbox_.erase(self->outbox_.begin());
                            if (!self->outbox_.empty()) self->write();
                        });
    }

    // The socket is finished: once, forget it.
    void gone() {
        closing_ = true;
        idle_.cancel();
        if (!registered_) return;
        registered_ = false;
        s_.inDomain([&] { s_.closed(this, player_); });
    }

    Server::Impl& s_;
    websocket::stream<beast::tcp_stream> ws_;
    net::steady_timer idle_;
    Clock::time_point heard_{};
    bool pinged_ = false;
    beast::flat_buffer buffer_;
    std::vector<Text> outbox_;  // mostly one at a time; a deque costs 600 bytes empty
    Id player_;
    bool registered_ = false, accepted_ = false, closing_ = false, resumed_ = false;
    bool decided_ = false;  // opened or refused; in the domain
};

bool Server::Impl::reserve(Id player) {
    PlayerSockets& mine = sockets[player];
    if (static_cast<std::int64_t>(mine.open.size()) + mine.opening >= settings().socketsPerPlayer) {
        if (mine.open.empty() && mine.opening == 0) sockets.erase(player);
        return false;
    }
    ++mine.opening;
    return true;
}

void Server::Impl::listen(Id player, std::function<void()> then) {
    if (stopping) return;  // the socket is dropped unopened
    auto [at, fresh] = pushes.try_emplace(player);
    if (at->second.listening) return then();
    at->second.waiting.push_back(std::move(then));
    if (fresh) d.ctx.fanout.attach(player, [this, player] { listening(player); });
}

void Server::Impl::listening(Id player) {
    auto at = pushes.find(player);
    if (at == pushes.end() || at->second.listening) return;
    at->second.listening = true;
    for (auto& then : std::exchange(at->second.waiting, {})) then();
}

void Server::Impl::opened(const std::shared_ptr<WsSession>& socket, Id player) {
    PlayerSockets& mine = sockets[player];
    --mine.opening;
    ++metrics.sockets;
    mine.open.push_back(socket);
    open.push_back(socket);
    if (stopping) socket->close();
}

void Server::Impl::closed(WsSession* socket, Id player) {
    --metrics.sockets;
    auto it = sockets.find(player);
    if (it == sockets.end()) return;
    it->second.open.remove_if([socket](const std::weak_ptr<WsSession>& w) {
        auto p = w.lock();
        return !p || p.get() == socket;
    });
    forgetIfGone(it);
}

void Server::Impl::unreserve(Id player) {
    auto it = sockets.find(player);
    if (it == sockets.end()) return;
    --it->second.opening;
    forgetIfGone(it);
}

void Server::Impl::forgetIfGone(std::unordered_map<Id, PlayerSockets>::iterator it) {
    // Gone when the last one closes, unless another is being opened.
    if (!it->second.open.empty() || it->second.opening > 0) return;
    const Id player = it->first;
    sockets.erase(it);
    if (!stopping) away(player);
}

void Server::Impl::deliver(Id player, const std::string& message) {
    ++handed;
    auto at = pushes.find(player);
    if (at == pushes.end()) return;  // no socket here, none expected back
    Pushes& p = at->second;
    std::string numbered;
    ++seq;
    if (message.size() > 1 && message.front() == '{') {
        const std::string number = std::to_string(seq);
        numbered.reserve(message.size() + stream.size() + number.size() + 20);
        numbered.append("{\"stream\":\"").append(stream).append("\",\"seq\":").append(number);
        numbered.append(",").append(message, 1);
    } else {
        numbered = message;
    }
    Text text = shared(std::move(numbered));
    if (p.kept.size() >= 256) p.kept.erase(p.kept.begin());
    p.kept.emplace_back(seq, text);
    auto it = sockets.find(player);
    if (it == sockets.end()) return;
    for (auto& w : it->second.open)
        if (auto s = w.lock()) s->send(text);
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
    auto kept = pushes.find(player);
    if (kept == pushes.end()) return;
    const unsigned gone = ++kept->second.away;
    auto timer =
        std::make_shared<net::steady_timer>(ioc, std::chrono::seconds(settings().awaySeconds));
    timer->async_wait([this, player, gone, timer](beast::error_code ec) {
        if (ec) return;
        inDomain([&] {
            if (stopping || sockets.count(player)) return;
            auto it = pushes.find(player);
            if (it == pushes.end() || it->second.away != gone) return;
            pushes.erase(it);
            d.ctx.fanout.detach(player);
            d.matchmaking.leave(player);
        });
    });
}

// ---------------------------------------------------------------------------------------
// HTTP session: on its strand; the API runs on a storage worker and answers back here.

class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(Server::Impl& s, tcp::socket socket) : s_(s), stream_(std::move(socket)) {
        ++s_.metrics.connections;
    }
    ~HttpSession() override { --s_.metrics.connections; }

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }
    void close() override {
        net::post(stream_.get_executor(), [self = shared_from_this()] { self->closeNow(); });
    }

  private:
    void closeNow() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

    // The header first: a picture's upload has a body limit of its own. A declared length
    // above the path's limit is refused before the body is read; a chunked body meets the
    // limit as it comes.
    void read() {
        parser_.emplace();
        parser_->header_limit(8192);
        const auto& limits = s_.settings();
        parser_->body_limit(
            static_cast<std::uint64_t>(std::max(limits.maxBodyBytes, limits.maxPictureBytes)));
        stream_.expires_after(std::chrono::seconds(limits.idleSeconds));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->onRead(ec);
                                    self->readBody();
                                });
    }
    void readBody() {
        const auto limit = static_cast<std::uint64_t>(
            isPictureUpload() ? s_.settings().maxPictureBytes : s_.settings().maxBodyBytes);
        const auto declared = parser_->content_length();
        if (declared && *declared > limit) return onRead(http::error::body_limit);
        parser_->body_limit(limit);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }
    bool isPictureUpload() const { return parser_->get().target().starts_with("/v1/me/picture"); }

    // Answers on this strand.
    StorageWorkers::Post here() {
        return [self = shared_from_this()](std::function<void()> work) {
            net::post(self->stream_.get_executor(), std::move(work));
        };
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            const bool picture = ec == http::error::body_limit && isPictureUpload();
            reply(413,
                  picture ? R"({"error":"The picture is larger than )" +
                                std::to_string(s_.settings().maxPictureBytes) + R"( bytes."})"
                          : std::string(R"({"error":"The request is too large."})"),
                  false, "TOO-LARGE", "-", Clock::now());
            return;
        }
        if (ec) return closeNow();
        stream_.expires_never();  // the answer may wait for a commit
        const auto started = Clock::now();
        http::request<http::string_body> req = parser_->release();
        const std::string target(req.target());
        ApiRequest api;
        api.method = std::string(req.method_string());
        splitTarget(target, api.path, api.query);
        const auto auth = req[http::field::authorization];
        if (auth.starts_with("Bearer ")) api.token = std::string(auth.substr(7));
        if (auto id = req.find("Action-Id"); id != req.end())
            api.actionId = std::string(id->value());
        const bool keepAlive = req.keep_alive();

        if (api.path == "/v1/socket" && websocket::is_upgrade(req))
            return upgrade(std::move(req), api);
        if (api.method == "GET" && api.path == "/healthz")
            return reply(200, R"({"status":"ok"})", keepAlive, api.method, api.path, started);
        if (api.method == "GET" && api.path == "/metrics") {
            std::string text;
            s_.inDomain([&] { text = s_.metricsText(); });
            return reply(200, std::move(text), keepAlive, api.method, api.path, started,
                         "text/plain; version=0.0.4");
        }
        api.body = std::move(req.body());
        // Rate limit by session, before any work; sign-in by its device id inside the body.
        const auto session = std::hash<std::string>{}(api.token);
        if (!api.token.empty() && !s_.allow(static_cast<Id>(session | 1ULL << 62)))
            return reply(429, R"({"error":"Too many requests; slow down."})", keepAlive, api.method,
                         api.path, started);
        // Sign-ins all go to one worker: two of the same new device never race. A GET only
        // reads, from what is committed.
        const std::uint64_t key = api.token.empty() ? 0 : session;
        auto self = shared_from_this();
        const bool reads = api.method == "GET";
        StorageWorkers::Request work = [self, api = std::move(api), keepAlive, started](Domain& d) {
            ApiResponse res = handleApi(d, api);
            return Background::Then([self, res = std::move(res), keepAlive, started,
                                     method = api.method, path = api.path](const Fault* failed) {
                const ApiResponse& out = failed ? faultResponse(*failed) : res;
                self->reply(out.status, out.body, keepAlive, method, path, started,
                            out.contentType);
            });
        };
        if (reads)
            s_.workers->lookup(key, std::move(work), here());
        else
            s_.workers->request(key, std::move(work), here());
    }

    void upgrade(http::request<http::string_body> plain, const ApiRequest& api) {
        auto req = std::make_shared<http::request<http::string_body>>(std::move(plain));
        auto self = shared_from_this();
        auto refuse = [self, path = api.path](int status, std::string body) {
            net::post(self->stream_.get_executor(), [self, status, path, body = std::move(body)] {
                self->reply(status, body, false, "GET", path, Clock::now());
            });
        };
        // The session is found on a storage worker; the socket count in the domain.
        s_.workers->lookup(
            std::hash<std::string>{}(api.token),
            [self, req, refuse, token = api.token](Domain& d) {
                auto me = d.players.authenticate(token);
                return Background::Then([self, req, refuse,
                                         me = std::move(me)](const Fault* failed) {
                    if (failed) return refuse(503, errorJson(*failed));
                    if (!me) return refuse(statusOf(me.fault().kind), errorJson(me.fault()));
                    const Id player = me->id;
                    bool reserved = false;
                    self->s_.inDomain([&] { reserved = self->s_.reserve(player); });
                    if (!reserved)
                        return refuse(429, R"({"error":"Too many open sockets for this player."})");
                    self->becomeSocket(req, player);
                });
            },
            here());
    }

    void becomeSocket(std::shared_ptr<http::request<http::string_body>> req, Id player) {
        stream_.expires_never();
        std::make_shared<WsSession>(s_, stream_.release_socket(), player)->start(std::move(req));
    }

    void reply(int status, std::string body, bool keepAlive, const std::string& method,
               const std::string& path, Clock::time_point started,
               const std::string& type = "application/json") {
        auto res = response(status, std::move(body), keepAlive && !s_.stopping, type);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        s_.metrics.observe(seconds);
        std::fprintf(stderr, "%s %s %d %.2fms\n", method.c_str(), path.c_str(), status,
                     seconds * 1000.0);
        stream_.expires_after(std::chrono::seconds(s_.settings().idleSeconds));
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                              if (ec || !res->keep_alive()) return self->closeNow();
                              self->read();
                          });
    }

    Server::Impl& s_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

void Server::Impl::accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (ec) {
            // Out of descriptors, say: try again shortly instead of spinning.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([this](beast::error_code e) {
                if (!e && !stopping) accept();
            });
            return;
        }
        if (metrics.connections >= settings().maxConnections) {
            socket.close();
        } else {
            // Small pushes go out at once, not held back waiting for an acknowledgement.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            auto session = std::make_shared<HttpSession>(*this, std::move(socket));
            inDomain([&] {
                open.remove_if([](const std::weak_ptr<Closable>& w) { return w.expired(); });
                open.push_back(session);
            });
            session->start();
        }
        accept();
    });
}

void Server::Impl::tick() {
    ticker.expires_after(std::chrono::seconds(1));
    ticker.async_wait([this](beast::error_code ec) {
        if (ec || stopping) return;
        inDomain([this] { d.matchmaking.tick(); });
        if (ticks++ % kPurgeTicks == 0) purgeFinished();
        tick();
    });
}

// Finished room matches past their days and action ids past their hours go, off the event
// loop when a worker is there.
void Server::Impl::purgeFinished() {
    const std::int64_t actionsBefore = d.ctx.now() - d.ctx.settings.actionIdHours * 3600;
    if (!d.ctx.background) {
        inDomain([this, actionsBefore] {
            d.rooms.purgeFinished();
            d.ctx.storage.purgeActions(actionsBefore);
        });
        return;
    }
    d.ctx.background->add(kPurgeKey,
                          [before = d.rooms.finishedBefore(), actionsBefore](Storage& storage) {
                              storage.purgeFinishedMatches(before);
                              storage.purgeActions(actionsBefore);
                              return Background::Then();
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
    // The matches this process was playing when it stopped.
    domain.matchmaking.restore();
    net::post(impl_->control, [impl = impl_.get()] {
        impl->accept();
        impl->tick();
    });
}

Server::~Server() {
    impl_->d.ctx.fanout.setDelivery({});
    impl_->d.ctx.fanout.setProcessHandler({});
}

unsigned short Server::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void Server::useWorkers(StorageWorkers& workers) {
    impl_->workers = &workers;
}

void Server::post(std::function<void()> work) {
    impl_->later(std::move(work));
}

void Server::run() {
    std::vector<std::thread> more;
    for (int i = 1; i < Impl::threads(impl_->settings()); ++i)
        more.emplace_back([impl = impl_.get()] { impl->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : more) t.join();
}

void Server::stop() {
    impl_->later([impl = impl_.get()] {
        if (impl->stopping) return;
        impl->stopping = true;
        for (auto& [player, kept] : impl->pushes) kept.waiting.clear();  // never to be opened
        net::post(impl->control, [impl] {
            beast::error_code ec;
            impl->acceptor.close(ec);
            impl->ticker.cancel();
            impl->retry.cancel();
        });
        for (auto& w : impl->open)
            if (auto p = w.lock()) p->close();
        // Replies already being written get a moment; then the loop ends.
        auto grace = std::make_shared<net::steady_timer>(impl->ioc, std::chrono::seconds(2));
        grace->async_wait([impl, grace](beast::error_code) { impl->ioc.stop(); });
    });
}

}  // namespace quintara::server
