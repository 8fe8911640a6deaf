#include "fanout/redis/RedisFanout.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <thread>

#include "domain/Players.h"

namespace quintara::server {

namespace {

constexpr const char* kPushChannel = "quintara:push";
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

struct Reply {
    redisReply* r = nullptr;
    ~Reply() {
        if (r) freeReplyObject(r);
    }
};

}  // namespace

struct RedisFanout::Impl {
    redisContext* pub = nullptr;
    redisContext* sub = nullptr;
    std::thread reader;
    void stopReading() {
        if (sub) ::shutdown(sub->fd, SHUT_RDWR);  // ends the reader's blocking read
        if (reader.joinable()) reader.join();
    }
    ~Impl() {
        stopReading();
        if (sub) redisFree(sub);
        if (pub) redisFree(pub);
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
    for (redisContext** c : {&impl->pub, &impl->sub}) {
        *c = redisConnect(host.c_str(), port);
        if (!*c || (*c)->err)
            return refuse(Refusal::Storage, "Cannot connect to Redis at " + url + ": " +
                                                (*c ? (*c)->errstr : "no memory"));
    }
    return std::unique_ptr<RedisFanout>(new RedisFanout(std::move(impl)));
}

RedisFanout::RedisFanout(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), id_("p" + randomHex(6)) {}

RedisFanout::~RedisFanout() = default;

void RedisFanout::start(Post post) {
    const std::string own = "quintara:proc:" + id_;
    Reply subscribed{static_cast<redisReply*>(
        redisCommand(impl_->sub, "SUBSCRIBE %s %s %s", kPushChannel, kAllChannel, own.c_str()))};
    // The three confirmations arrive first.
    for (int i = 0; i < 2; ++i) {
        void* r = nullptr;
        if (redisGetReply(impl_->sub, &r) == REDIS_OK) freeReplyObject(r);
    }
    impl_->reader = std::thread([this, post] {
        while (true) {
            void* raw = nullptr;
            if (redisGetReply(impl_->sub, &raw) != REDIS_OK) return;
            Reply reply{static_cast<redisReply*>(raw)};
            if (reply.r->type != REDIS_REPLY_ARRAY || reply.r->elements != 3) continue;
            std::string channel(reply.r->element[1]->str, reply.r->element[1]->len);
            std::string payload(reply.r->element[2]->str, reply.r->element[2]->len);
            post([this, channel = std::move(channel), payload = std::move(payload)] {
                onMessage(channel, payload);
            });
        }
    });
}

void RedisFanout::stop() {
    impl_->stopReading();
}

void RedisFanout::onMessage(const std::string& channel, const std::string& payload) {
    if (channel == kPushChannel) {
        // "<player id> <message>"
        const auto space = payload.find(' ');
        if (space == std::string::npos || !delivery_) return;
        delivery_(std::atoll(payload.c_str()), payload.substr(space + 1));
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

void RedisFanout::push(Id player, const std::string& message) {
    const std::string payload = std::to_string(player) + " " + message;
    Reply r{static_cast<redisReply*>(
        redisCommand(impl_->pub, "PUBLISH %s %b", kPushChannel, payload.data(), payload.size()))};
    if (!r.r || r.r->type == REDIS_REPLY_ERROR) ++errors_;
}

void RedisFanout::toProcess(const std::string& process, const std::string& message) {
    const std::string channel = "quintara:proc:" + process;
    Reply r{static_cast<redisReply*>(redisCommand(impl_->pub, "PUBLISH %s %b", channel.c_str(),
                                                  message.data(), message.size()))};
    if (!r.r || r.r->type == REDIS_REPLY_ERROR) ++errors_;
}

void RedisFanout::toOthers(const std::string& message) {
    const std::string payload = id_ + " " + message;
    Reply r{static_cast<redisReply*>(
        redisCommand(impl_->pub, "PUBLISH %s %b", kAllChannel, payload.data(), payload.size()))};
    if (!r.r || r.r->type == REDIS_REPLY_ERROR) ++errors_;
}

std::vector<std::string> RedisFanout::enqueue(int players, const std::string& entry) {
    const std::string key = "quintara:queue:" + std::to_string(players);
    const std::string n = std::to_string(players);
    Reply r{
        static_cast<redisReply*>(redisCommand(impl_->pub, "EVAL %s 1 %s %b %s", kEnqueue,
                                              key.c_str(), entry.data(), entry.size(), n.c_str()))};
    std::vector<std::string> out;
    if (!r.r || r.r->type != REDIS_REPLY_ARRAY) {
        ++errors_;
        return out;
    }
    for (std::size_t i = 0; i < r.r->elements; ++i)
        out.emplace_back(r.r->element[i]->str, r.r->element[i]->len);
    return out;
}

bool RedisFanout::dequeue(int players, const std::string& entry) {
    const std::string key = "quintara:queue:" + std::to_string(players);
    Reply r{static_cast<redisReply*>(
        redisCommand(impl_->pub, "LREM %s 1 %b", key.c_str(), entry.data(), entry.size()))};
    return r.r && r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
}

}  // namespace quintara::server
