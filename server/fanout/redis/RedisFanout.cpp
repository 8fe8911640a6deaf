/*
 * Carries pushes, process messages and matchmaking entries between server processes through Redis.
 * Outgoing messages wait in one locked list that the publisher thread drains, while subscription
 * changes wait in another that the reader thread is woken to send. Incoming messages travel from
 * the reader through `post` to onMessage, which picks the player delivery or the process handler
 * by channel name. Queue calls block on their own connection instead. connect() must succeed
 * before start() launches the two threads, and stopping joins both before any connection is freed.
 */
#include "fanout/redis/RedisFanout.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "domain/Players.h"

namespace quintara::server {

namespace {

constexpr std::string_view kPlayerChannel = "quintara:player:";
constexpr const char* kAllChannel = "quintara:all";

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

// Owns one hiredis reply and frees it at scope end, so early exits and `continue` don't leak it; a
// null reply is allowed.
struct Reply {
    redisReply* r = nullptr;
    ~Reply() {
        if (r) freeReplyObject(r);
    }
};

}  // namespace

// Each connection is used by one thread at a time, because a hiredis context has no locking of its
// own. The threads meet only in `out`, `changes`, the `wake` descriptor and the atomic error
// count.
struct RedisFanout::Impl {
    redisContext* pub = nullptr;  // the publisher's: publishes, pipelined
    redisContext* sub = nullptr;  // the reader's: subscriptions
    redisContext* cmd = nullptr;  // the event loop's: the queues, answered at once
    std::thread reader, publisher;
    // What the event loop publishes, sent in order by the publisher, so that the loop never
    // waits for Redis to answer a publish.
    std::mutex outLock;
    std::condition_variable outWake;
    std::vector<std::pair<std::string, std::string>> out;
    bool closing = false;
    // Atomic because the publisher thread and enqueue() on the event loop both raise it.
    std::atomic<std::int64_t> errors{0};

    void publish(std::string channel, std::string payload) {
        {
            std::lock_guard<std::mutex> hold(outLock);
            out.emplace_back(std::move(channel), std::move(payload));
        }
        outWake.notify_one();
    }
    // Body of the publisher thread. It swaps the whole list out under the lock and talks to Redis
    // after releasing it, so publish() is never held up by the network.
    void publishing() {
        while (true) {
            std::vector<std::pair<std::string, std::string>> now;
            {
                std::unique_lock<std::mutex> hold(outLock);
                outWake.wait(hold, [this] { return closing || !out.empty(); });
                // Waking with an empty list means `closing` is set. Messages still queued at
                // closing are taken first, and the next pass ends the thread.
                if (out.empty()) return;
                now.swap(out);
            }
            for (const auto& [channel, payload] : now)
                redisAppendCommand(pub, "PUBLISH %b %b", channel.data(), channel.size(),
                                   payload.data(), payload.size());
            // Redis answers pipelined commands one for one and in order, so each PUBLISH needs its
            // reply read. If the connection fails at i = 2 of 5 messages, the 3 unanswered ones
            // are counted as errors.
            for (std::size_t i = 0; i < now.size(); ++i) {
                void* raw = nullptr;
                if (redisGetReply(pub, &raw) != REDIS_OK) {
                    errors += static_cast<std::int64_t>(now.size() - i);
                    break;
                }
                Reply r{static_cast<redisReply*>(raw)};
                if (r.r->type == REDIS_REPLY_ERROR) ++errors;
            }
        }
    }
    void stopPublishing() {
        {
            std::lock_guard<std::mutex> hold(outLock);
            closing = true;
        }
        outWake.notify_one();
        if (publisher.joinable()) publisher.join();  // after what was queued is sent
    }
    // (Un)subscriptions the reader sends on its connection, woken through `wake`.
    std::mutex lock;
    std::vector<std::pair<bool, std::string>> changes;
    // An eventfd is a counter that poll() can watch next to the socket, which lets another thread
    // interrupt the reader's wait.
    int wake = ::eventfd(0, EFD_CLOEXEC);

    void change(bool subscribe, std::string channel) {
        {
            std::lock_guard<std::mutex> hold(lock);
            changes.emplace_back(subscribe, std::move(channel));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
    }
    // On the reader: sends what was asked; false when the connection failed.
    bool sendChanges() {
        std::uint64_t count = 0;
        // One read resets the counter however many changes were signalled. It comes before the
        // swap: a change added in between is taken now and only causes a spare wake-up, whereas
        // the opposite order could swallow its signal and leave it waiting.
        [[maybe_unused]] const auto n = ::read(wake, &count, sizeof count);
        std::vector<std::pair<bool, std::string>> now;
        {
            std::lock_guard<std::mutex> hold(lock);
            now.swap(changes);
        }
        for (const auto& [subscribe, channel] : now)
            redisAppendCommand(sub, subscribe ? "SUBSCRIBE %s" : "UNSUBSCRIBE %s", channel.c_str());
        // Writes until the output buffer is empty. The confirmations are not awaited here; they
        // arrive through the reader's normal input and are skipped there.
        int done = 0;
        while (!done)
            if (redisBufferWrite(sub, &done) != REDIS_OK) return false;
        return true;
    }
    void stopReading() {
        if (sub) ::shutdown(sub->fd, SHUT_RDWR);  // ends the reader's wait
        if (reader.joinable()) reader.join();
    }
    // Both threads must be joined before the contexts they use are freed and `wake` is closed.
    // After an earlier stop(), or when start() was never called, the joinable checks make these
    // joins no-ops.
    ~Impl() {
        stopReading();
        stopPublishing();
        for (redisContext* c : {sub, pub, cmd})
            if (c) redisFree(c);
        if (wake >= 0) ::close(wake);
    }
};

Outcome<std::unique_ptr<RedisFanout>> RedisFanout::connect(const std::string& url) {
    std::string rest = url.rfind("redis://", 0) == 0 ? url.substr(8) : "";
    const auto colon = rest.rfind(':');
    if (rest.empty() || colon == std::string::npos)
        return refuse(Refusal::BadRequest, "--redis takes redis://HOST:PORT");
    const std::string host = rest.substr(0, colon);
    const int port = std::atoi(rest.c_str() + colon + 1);
    auto impl = std::make_unique<Impl>();
    // Each context is stored before it is checked, so on a failure ~Impl frees it together with
    // those already opened.
    for (redisContext** c : {&impl->pub, &impl->sub, &impl->cmd}) {
        *c = redisConnect(host.c_str(), port);
        if (!*c || (*c)->err)
            return refuse(Refusal::Storage, "Cannot connect to Redis at " + url + ": " +
                                                (*c ? (*c)->errstr : "no memory"));
    }
    return std::unique_ptr<RedisFanout>(new RedisFanout(std::move(impl)));
}

RedisFanout::RedisFanout(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), id_("p" + randomHex(6)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
RedisFanout::~RedisFanout() = default;

// Messages published before this call stay in `out` until the publisher starts. The two channel
// subscriptions are likewise queued first, and their signal makes the reader's first poll return
// at once.
void RedisFanout::start(Post post) {
    impl_->publisher = std::thread([impl = impl_.get()] { impl->publishing(); });
    impl_->change(true, kAllChannel);
    impl_->change(true, "quintara:proc:" + id_);
    impl_->reader = std::thread([this, post] {
        while (true) {
            pollfd fds[2] = {{impl_->sub->fd, POLLIN, 0}, {impl_->wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if ((fds[1].revents & POLLIN) && !impl_->sendChanges()) return;
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // A shutdown from stopReading() shows up here as end of stream, which ends the thread.
            if (redisBufferRead(impl_->sub) != REDIS_OK) return;
            void* raw = nullptr;
            // One read may bring several messages or only part of one. The parser gives a null
            // reply when no complete one is left and keeps the partial bytes for the next read.
            while (redisGetReplyFromReader(impl_->sub, &raw) == REDIS_OK && raw) {
                Reply reply{static_cast<redisReply*>(raw)};
                raw = nullptr;
                // Subscription confirmations are arrays too: only "message" carries one.
                if (reply.r->type != REDIS_REPLY_ARRAY || reply.r->elements != 3 ||
                    reply.r->element[0]->type != REDIS_REPLY_STRING ||
                    std::string_view(reply.r->element[0]->str, reply.r->element[0]->len) !=
                        "message")
                    continue;
                std::string channel(reply.r->element[1]->str, reply.r->element[1]->len);
                std::string payload(reply.r->element[2]->str, reply.r->element[2]->len);
                // The strings are moved into the task because the reply is freed at the end of
                // this pass. The task also holds `this`, so the object must still exist when the
                // loop runs it.
                post([this, channel = std::move(channel), payload = std::move(payload)] {
                    onMessage(channel, payload);
                });
            }
        }
    });
}

void RedisFanout::stop() {
    impl_->stopReading();
    impl_->stopPublishing();
}

std::int64_t RedisFanout::errors() const {
    return impl_->errors;
}

void RedisFanout::onMessage(const std::string& channel, const std::string& payload) {
    if (channel.starts_with(kPlayerChannel)) {
        // The player id is the text after the prefix: "quintara:player:42" delivers to player 42.
        if (delivery_) delivery_(std::atoll(channel.c_str() + kPlayerChannel.size()), payload);
        return;
    }
    if (!handler_) return;
    if (channel == kAllChannel) {
        // "<sender process> <message>": not for the sender itself
        const auto space = payload.find(' ');
        // Redis also sends a publication on the common channel back to its publisher, so the
        // sender's id is compared and its own message dropped. Only the first space separates, so
        // the message itself may contain spaces.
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

// Redis does not count repeated subscriptions: one detach ends the player's channel for this
// process, however many attaches came before.
void RedisFanout::attach(Id player) {
    impl_->change(true, channelOf(player));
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

// With players = 2, the first entry leaves a queue of 1 and answers nothing; the second makes it
// 2, and both come back, oldest first. A failed command also answers an empty list but raises the
// error count. `%b` passes the entry with its length, so its bytes are kept whole.
std::vector<std::string> RedisFanout::enqueue(int players, const std::string& entry) {
    const std::string key = "quintara:queue:" + std::to_string(players);
    const std::string n = std::to_string(players);
    Reply r{
        static_cast<redisReply*>(redisCommand(impl_->cmd, "EVAL %s 1 %s %b %s", kEnqueue,
                                              key.c_str(), entry.data(), entry.size(), n.c_str()))};
    std::vector<std::string> out;
    if (!r.r || r.r->type != REDIS_REPLY_ARRAY) {
        ++impl_->errors;
        return out;
    }
    for (std::size_t i = 0; i < r.r->elements; ++i)
        out.emplace_back(r.r->element[i]->str, r.r->element[i]->len);
    return out;
}

bool RedisFanout::dequeue(int players, const std::string& entry) {
    const std::string key = "quintara:queue:" + std::to_string(players);
    Reply r{static_cast<redisReply*>(
        redisCommand(impl_->cmd, "LREM %s 1 %b", key.c_str(), entry.data(), entry.size()))};
    // LREM with count 1 removes at most one equal entry and answers how many it removed. Zero
    // means enqueue's script, or another dequeue, took it first; a failed command answers false as
    // well.
    return r.r && r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
}

}  // namespace quintara::server
