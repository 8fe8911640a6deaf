#include "fanout/redis/RedisFanout.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/Players.h"

namespace quintara::server {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kPlayerChannel = "quintara:player:";
constexpr const char* kAllChannel = "quintara:all";

constexpr milliseconds kFirstRetry{50}, kLastRetry{2000};
constexpr milliseconds kConnectTimeout{1000};
// Longest wait for an answer (a publish's, a queue operation's) before the connection
// counts as lost.
constexpr milliseconds kAnswerTimeout{2000};
// The reader pings Redis after this long without a word, and counts its connection as lost
// when the answer takes longer than kPingAnswer.
constexpr milliseconds kQuiet{1000}, kPingAnswer{3000};
// Publishes waiting for the publisher at most (it waits for Redis at most kAnswerTimeout).
constexpr std::size_t kMaxWaiting = 1 << 16;

// Appends the entry and, once the queue holds ARGV[2] entries, takes them out oldest first.
constexpr const char* kEnqueue = R"lua(
redis.call('RPUSH', KEYS[1], ARGV[1])
local n = tonumber(ARGV[2])
if redis.call('LLEN', KEYS[1]) >= n then
  local out = redis.call('LRANGE', KEYS[1], 0, n - 1)
  redis.call('LTRIM', KEYS[1], n, -1)
  return out
end
return {}
)lua";

struct FreeReply {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, FreeReply>;

timeval timevalOf(milliseconds ms) {
    return {static_cast<time_t>(ms.count() / 1000),
            static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
}

int millisUntil(Clock::time_point at) {
    const auto left = std::chrono::duration_cast<milliseconds>(at - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

void notify(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(fd, &one, sizeof one);
}

void drain(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
}

// One connection to Redis: lost, then made again after a back-off of 50 ms doubling up to
// 2 s. Changed by the thread that owns it (the queue connection: under its lock).
struct Link {
    const char* name;
    redisContext* c = nullptr;
    std::atomic<bool> up{false};
    milliseconds delay{0};
    Clock::time_point retryAt{}, lostAt{};

    explicit Link(const char* n) : name(n) {}
    bool due() const { return !c && Clock::now() >= retryAt; }
    void lose(const char* why) {
        std::fprintf(stderr, "Redis %s connection lost (%s); connecting again\n", name, why);
        if (c) redisFree(c);
        c = nullptr;
        up = false;
        lostAt = Clock::now();
        delay = kFirstRetry;
        retryAt = lostAt + delay;
    }
    void failed() {
        delay = std::min(delay * 2, kLastRetry);
        retryAt = Clock::now() + delay;
    }
    // After the connection is back; `more` ends the log line.
    void recovered(const std::string& more = "") {
        const double seconds = std::chrono::duration<double>(Clock::now() - lostAt).count();
        std::fprintf(stderr, "Redis %s connection back after %.1f s%s\n", name, seconds,
                     more.c_str());
        up = true;
    }
};

// True when a connection that owes nothing has something to read: its end (or bytes Redis
// never sends unasked), so it is lost.
bool endedWhileIdle(const redisContext* c) {
    char byte = 0;
    const auto n = ::recv(c->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// hiredis writes with write(): on a connection Redis reset, that raises SIGPIPE, which would
// end the process. While one of these lives, SIGPIPE is blocked on this thread (the write
// fails with EPIPE instead), and one raised meanwhile is taken before it is unblocked.
class NoSigpipe {
  public:
    NoSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    ~NoSigpipe() {
        sigset_t pending;
        sigpending(&pending);
        const timespec now{0, 0};
        if (sigismember(&pending, SIGPIPE) == 1) sigtimedwait(&pipe_, nullptr, &now);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

  private:
    sigset_t pipe_, before_;
};

}  // namespace

struct RedisFanout::Impl {
    std::string host;
    int port = 0;
    Link pub{"publisher"};   // the publisher thread's: publishes, pipelined
    Link sub{"subscriber"};  // the reader's: subscriptions
    Link cmd{"queue"};       // the event loop's: the queues; reconnected by the publisher
    std::mutex cmdLock;      // cmd
    std::thread reader, publisher;
    const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // readable once stopping
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> errors{0}, lost{0}, reconnects{0};

    ~Impl() {
        stopReading();
        stopPublishing();
        for (redisContext* c : {sub.c, pub.c, cmd.c})
            if (c) redisFree(c);
        for (int fd : {stopFd, outFd, wake})
            if (fd >= 0) ::close(fd);
    }

    // A new connection, or null with the reason in `why`.
    redisContext* open(std::string& why) const {
        redisContext* c = redisConnectWithTimeout(host.c_str(), port, timevalOf(kConnectTimeout));
        if (!c || c->err) {
            why = c ? c->errstr : "no memory";
            if (c) redisFree(c);
            return nullptr;
        }
        redisEnableKeepAlive(c);
        redisSetTimeout(c, timevalOf(kAnswerTimeout));
        return c;
    }
    bool reopen(Link& link) {
        std::string why;
        link.c = open(why);
        if (!link.c) link.failed();
        if (link.c) ++reconnects;
        return link.c != nullptr;
    }

    // --- Publishing. What the event loop publishes waits in `out`, sent in order by the
    // publisher, so that the loop never waits for Redis to answer a publish.
    std::mutex outLock;
    std::vector<std::pair<std::string, std::string>> out;
    const int outFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::int64_t lostAtLoss = 0;  // the publisher's: `lost` when its connection went

    void publish(std::string channel, std::string payload) {
        if (!pub.up) {
            ++lost;
            return;
        }
        bool first = false;  // the publisher takes all at once: the first one wakes it
        {
            std::lock_guard<std::mutex> hold(outLock);
            if (out.size() >= kMaxWaiting) {
                ++lost;
                return;
            }
            first = out.empty();
            out.emplace_back(std::move(channel), std::move(payload));
        }
        if (first) notify(outFd);
    }
    void send(const std::vector<std::pair<std::string, std::string>>& now) {
        if (!pub.c) {
            lost += static_cast<std::int64_t>(now.size());
            return;
        }
        for (const auto& [channel, payload] : now)
            redisAppendCommand(pub.c, "PUBLISH %b %b", channel.data(), channel.size(),
                               payload.data(), payload.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(pub.c, &raw) != REDIS_OK) {
                // Sent or not, none is sent again: a message must never arrive twice.
                lost += static_cast<std::int64_t>(now.size() - i);
                losePublisher(pub.c->errstr);
                return;
            }
            Reply r{static_cast<redisReply*>(raw)};
            if (r->type == REDIS_REPLY_ERROR) ++errors;
        }
    }
    void losePublisher(const char* why) {
        pub.lose(why);
        lostAtLoss = lost;
    }
    // On the publisher: the queue connection, when it is down and due, is made again here,
    // off the event loop; when it owes nothing, it is checked for its end. Answers when to
    // try again (max: not waiting for that).
    Clock::time_point keepQueueConnection() {
        {
            std::unique_lock<std::mutex> hold(cmdLock, std::try_to_lock);
            if (!hold.owns_lock()) return Clock::time_point::max();  // in use: alive
            if (cmd.c && endedWhileIdle(cmd.c)) cmd.lose("closed by Redis");
            if (cmd.c) return Clock::time_point::max();
            if (!cmd.due()) return cmd.retryAt;
        }
        std::string why;
        redisContext* c = open(why);
        std::lock_guard<std::mutex> hold(cmdLock);
        if (!c) {
            cmd.failed();
            return cmd.retryAt;
        }
        cmd.c = c;
        ++reconnects;
        cmd.recovered();
        return Clock::time_point::max();
    }
    void publishing() {
        const NoSigpipe guard;
        std::vector<std::pair<std::string, std::string>> now;
        while (true) {
            if (pub.due() && reopen(pub))
                pub.recovered("; " + std::to_string(lost - lostAtLoss) +
                              " publishes dropped meanwhile");
            const auto queueRetryAt = keepQueueConnection();
            const bool closing = stopping;
            {
                std::lock_guard<std::mutex> hold(outLock);
                now.swap(out);
            }
            if (!now.empty()) send(now);
            now.clear();
            if (closing) return;  // after what was queued is sent
            // Wakes for a publish, the end of the connection, a retry, or once a second to
            // look at the queue connection.
            auto wakeAt = std::min(Clock::now() + milliseconds(1000), queueRetryAt);
            if (!pub.c) wakeAt = std::min(wakeAt, pub.retryAt);
            pollfd fds[3] = {
                {outFd, POLLIN, 0}, {stopFd, POLLIN, 0}, {pub.c ? pub.c->fd : -1, POLLIN, 0}};
            if (::poll(fds, 3, millisUntil(wakeAt)) <= 0) continue;
            if (fds[0].revents & POLLIN) drain(outFd);
            if (pub.c && fds[2].revents && endedWhileIdle(pub.c)) {
                // What was published meanwhile fails with it.
                losePublisher("closed by Redis");
            }
        }
    }
    void stopPublishing() {
        stopping = true;
        notify(stopFd);
        if (publisher.joinable()) publisher.join();
    }

    // Runs a queue operation on the loop's connection; null when it failed or the connection
    // is away (it is made again by the publisher).
    template <class F>
    Reply command(F&& f) {
        const NoSigpipe guard;
        std::lock_guard<std::mutex> hold(cmdLock);
        if (!cmd.c) {
            ++errors;
            return nullptr;
        }
        Reply r{static_cast<redisReply*>(f(cmd.c))};
        if (!r) {
            ++errors;
            cmd.lose(cmd.c->errstr);
            notify(outFd);  // the publisher connects it again
        }
        return r;
    }

    // --- Subscriptions. The channels held, and the changes the reader sends on its
    // connection, woken through `wake`; for each SUBSCRIBE sent, what runs once Redis
    // confirms it (Redis answers a connection's commands in order, so the confirmations of
    // one channel come in the order sent).
    std::mutex lock;
    std::unordered_set<std::string> held;
    std::vector<std::pair<bool, std::string>> changes;
    std::unordered_map<std::string, std::deque<std::function<void()>>> confirming;
    bool readerGone = false;  // nothing will be confirmed any more
    Post post;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Clock::time_point heard{}, pinged{};  // the reader's: pinged is unset when no ping is due

    void change(bool subscribe, std::string channel, std::function<void()> ready = {}) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (subscribe) {
                held.insert(channel);
                if (readerGone) {
                    if (ready) post(std::move(ready));
                } else {
                    confirming[channel].push_back(std::move(ready));
                }
            } else {
                held.erase(channel);
            }
            changes.emplace_back(subscribe, std::move(channel));
        }
        notify(wake);
    }
    // On the reader: Redis confirmed a SUBSCRIBE of `channel`.
    void confirmed(const std::string& channel) {
        std::function<void()> ready;
        {
            std::lock_guard<std::mutex> hold(lock);
            auto it = confirming.find(channel);
            if (it == confirming.end()) return;
            ready = std::move(it->second.front());
            it->second.pop_front();
            if (it->second.empty()) confirming.erase(it);
        }
        if (ready) post(std::move(ready));
    }
    // On the reader, as it ends: what waits for a confirmation goes on without it.
    void readerEnded() {
        std::unordered_map<std::string, std::deque<std::function<void()>>> left;
        {
            std::lock_guard<std::mutex> hold(lock);
            readerGone = true;
            left.swap(confirming);
        }
        for (auto& [channel, readies] : left)
            for (auto& ready : readies)
                if (ready) post(std::move(ready));
    }
    bool flush() {
        int done = 0;
        while (!done)
            if (redisBufferWrite(sub.c, &done) != REDIS_OK) return false;
        return true;
    }
    // On the reader: sends what was asked; false when the connection failed.
    bool sendChanges() {
        drain(wake);
        std::vector<std::pair<bool, std::string>> now;
        {
            std::lock_guard<std::mutex> hold(lock);
            now.swap(changes);
        }
        for (const auto& [subscribe, channel] : now)
            redisAppendCommand(sub.c, subscribe ? "SUBSCRIBE %b" : "UNSUBSCRIBE %b", channel.data(),
                               channel.size());
        return flush();
    }
    // On the reader, on a new connection: subscribes again to every channel held, then
    // pings; the answer tells that all of them hold again. What waited for a confirmation on
    // the lost connection waits for that channel's first one on this.
    bool resubscribe() {
        drain(wake);
        std::vector<std::string> channels;
        std::vector<std::function<void()>> free;
        {
            std::lock_guard<std::mutex> hold(lock);
            changes.clear();  // `held` has them
            channels.assign(held.begin(), held.end());
            for (auto it = confirming.begin(); it != confirming.end();) {
                auto readies = std::move(it->second);
                if (!held.count(it->first)) {  // dropped meanwhile: nothing to wait for
                    for (auto& ready : readies) free.push_back(std::move(ready));
                    it = confirming.erase(it);
                    continue;
                }
                it->second.assign(1, [readies = std::move(readies)] {
                    for (const auto& ready : readies)
                        if (ready) ready();
                });
                ++it;
            }
        }
        for (auto& ready : free)
            if (ready) post(std::move(ready));
        for (const std::string& channel : channels)
            redisAppendCommand(sub.c, "SUBSCRIBE %b", channel.data(), channel.size());
        redisAppendCommand(sub.c, "PING");
        heard = pinged = Clock::now();
        return flush();
    }
    void loseSubscriber(const char* why) {
        sub.lose(why);
        pinged = {};
    }
    // On the reader: false when stopping.
    bool reconnectSubscriber() {
        pollfd stop{stopFd, POLLIN, 0};
        const int n = ::poll(&stop, 1, millisUntil(sub.retryAt));
        if (n > 0) return false;
        if (n < 0 || !reopen(sub)) return true;
        if (!resubscribe()) loseSubscriber(sub.c->errstr);
        return true;
    }
    // On the reader, once nothing was heard for a while: pings; a ping that stays unanswered
    // loses the connection (a cut without an end, a stalled Redis).
    bool checkQuiet() {
        const auto now = Clock::now();
        if (pinged != Clock::time_point{}) {
            if (now - pinged < kPingAnswer) return true;
            loseSubscriber("no answer to a ping");
            return false;
        }
        if (now - heard < kQuiet) return true;
        pinged = now;
        redisAppendCommand(sub.c, "PING");
        if (flush()) return true;
        loseSubscriber(sub.c->errstr);
        return false;
    }
    void stopReading() {
        stopping = true;
        notify(stopFd);
        if (reader.joinable()) reader.join();
    }
};

Outcome<std::unique_ptr<RedisFanout>> RedisFanout::connect(const std::string& url) {
    std::string rest = url.rfind("redis://", 0) == 0 ? url.substr(8) : "";
    const auto colon = rest.rfind(':');
    if (rest.empty() || colon == std::string::npos)
        return refuse(Refusal::BadRequest, "--redis takes redis://HOST:PORT");
    auto impl = std::make_unique<Impl>();
    impl->host = rest.substr(0, colon);
    impl->port = std::atoi(rest.c_str() + colon + 1);
    for (Link* link : {&impl->pub, &impl->sub, &impl->cmd}) {
        std::string why;
        link->c = impl->open(why);
        if (!link->c)
            return refuse(Refusal::Storage, "Cannot connect to Redis at " + url + ": " + why);
        link->up = true;
    }
    return std::unique_ptr<RedisFanout>(new RedisFanout(std::move(impl)));
}

RedisFanout::RedisFanout(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), id_("p" + randomHex(6)) {}

RedisFanout::~RedisFanout() = default;

void RedisFanout::start(Post post) {
    impl_->post = std::move(post);
    impl_->publisher = std::thread([impl = impl_.get()] { impl->publishing(); });
    impl_->change(true, kAllChannel);
    impl_->change(true, "quintara:proc:" + id_);
    impl_->heard = Clock::now();
    impl_->reader = std::thread([this] {
        read();
        impl_->readerEnded();
    });
}

void RedisFanout::read() {
    const NoSigpipe guard;
    Impl& m = *impl_;
    while (!m.stopping) {
        if (!m.sub.c) {
            if (!m.reconnectSubscriber()) return;
            continue;
        }
        pollfd fds[3] = {{m.sub.c->fd, POLLIN, 0}, {m.wake, POLLIN, 0}, {m.stopFd, POLLIN, 0}};
        if (::poll(fds, 3, static_cast<int>(kQuiet.count())) < 0) continue;
        if (fds[2].revents & POLLIN) return;
        if ((fds[1].revents & POLLIN) && !m.sendChanges()) {
            m.loseSubscriber(m.sub.c->errstr);
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            m.checkQuiet();
            continue;
        }
        if (redisBufferRead(m.sub.c) != REDIS_OK) {
            m.loseSubscriber(m.sub.c->errstr);
            continue;
        }
        m.heard = Clock::now();
        void* raw = nullptr;
        while (m.sub.c && redisGetReplyFromReader(m.sub.c, &raw) == REDIS_OK && raw) {
            Reply reply{static_cast<redisReply*>(raw)};
            raw = nullptr;
            // "message" carries a publication, "subscribe" confirms a subscription (and
            // "unsubscribe" its end): arrays of three, the kind first, the channel second;
            // "pong" (an array of two) answers a ping.
            const redisReply* r = reply.get();
            const bool pong = r->type == REDIS_REPLY_ARRAY && r->elements == 2 &&
                              r->element[0]->type == REDIS_REPLY_STRING &&
                              std::string_view(r->element[0]->str, r->element[0]->len) == "pong";
            if (pong ||
                (r->type == REDIS_REPLY_STATUS && std::string_view(r->str, r->len) == "PONG")) {
                m.pinged = {};
                if (!m.sub.up) m.sub.recovered(", its channels subscribed again");
                continue;
            }
            if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 ||
                r->element[0]->type != REDIS_REPLY_STRING)
                continue;
            const std::string_view kind(r->element[0]->str, r->element[0]->len);
            if (r->element[1]->type != REDIS_REPLY_STRING) continue;
            std::string channel(r->element[1]->str, r->element[1]->len);
            if (kind == "subscribe") {
                m.confirmed(channel);
                continue;
            }
            if (kind != "message" || r->element[2]->type != REDIS_REPLY_STRING) continue;
            std::string payload(r->element[2]->str, r->element[2]->len);
            m.post([this, channel = std::move(channel), payload = std::move(payload)] {
                onMessage(channel, payload);
            });
        }
    }
}

void RedisFanout::stop() {
    impl_->stopReading();
    impl_->stopPublishing();
}

Fanout::Health RedisFanout::health() const {
    Health h;
    h.shared = true;
    h.connected = impl_->pub.up && impl_->sub.up && impl_->cmd.up;
    h.reconnects = impl_->reconnects;
    h.lost = impl_->lost;
    h.errors = impl_->errors;
    return h;
}

void RedisFanout::onMessage(const std::string& channel, const std::string& payload) {
    if (channel.starts_with(kPlayerChannel)) {
        if (delivery_) delivery_(std::atoll(channel.c_str() + kPlayerChannel.size()), payload);
        return;
    }
    if (!handler_) return;
    if (channel == kAllChannel) {
        // "<sender process> <message>": not for the sender itself
        const auto space = payload.find(' ');
        if (space == std::string::npos || payload.compare(0, space, id_) == 0) return;
        handler_(payload.substr(space + 1));
        return;
    }
    handler_(payload);
}

std::string RedisFanout::channelOf(Id player) {
    return std::string(kPlayerChannel) + std::to_string(player);
}

void RedisFanout::push(Id player, const std::string& message) {
    impl_->publish(channelOf(player), message);
}

void RedisFanout::attach(Id player, std::function<void()> ready) {
    impl_->change(true, channelOf(player), std::move(ready));
}

void RedisFanout::detach(Id player) {
    impl_->change(false, channelOf(player));
}

void RedisFanout::toProcess(const std::string& process, const std::string& message) {
    impl_->publish("quintara:proc:" + process, message);
}

void RedisFanout::toOthers(const std::string& message) {
    impl_->publish(kAllChannel, id_ + " " + message);
}

std::optional<std::vector<std::string>> RedisFanout::enqueue(int players,
                                                             const std::string& entry) {
    const std::string key = "quintara:queue:" + std::to_string(players);
    const std::string n = std::to_string(players);
    Reply r = impl_->command([&](redisContext* c) {
        return redisCommand(c, "EVAL %s 1 %s %b %s", kEnqueue, key.c_str(), entry.data(),
                            entry.size(), n.c_str());
    });
    if (!r || r->type != REDIS_REPLY_ARRAY) {
        if (r) ++impl_->errors;
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r->elements; ++i)
        out.emplace_back(r->element[i]->str, r->element[i]->len);
    return out;
}

bool RedisFanout::dequeue(int players, const std::string& entry) {
    const std::string key = "quintara:queue:" + std::to_string(players);
    Reply r = impl_->command([&](redisContext* c) {
        return redisCommand(c, "LREM %s 1 %b", key.c_str(), entry.data(), entry.size());
    });
    return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
}

}  // namespace quintara::server
