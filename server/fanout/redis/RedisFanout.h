// The fan-out over Redis (hiredis), so that several server processes sharing one database
// serve the same players and matches. Pushes to a player are published on the player's own
// channel, which only the processes holding its sockets (or keeping its pushes for a
// reconnection) subscribe to, from attach to detach; messages for a process go to its own
// channel; the matchmaking queues are Redis lists changed by one atomic script. Three
// connections: a publisher thread sends what the event loop publishes, in order and
// pipelined, so the loop never waits for a publish; a reader thread (which also sends the
// subscriptions the loop asks for) hands every message to the loop through `post`; the
// loop itself uses the third for the queues, whose answers it needs at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/Outcome.h"
#include "fanout/Fanout.h"

namespace quintara::server {

class RedisFanout final : public Fanout {
  public:
    using Post = std::function<void(std::function<void()>)>;
    // "redis://HOST:PORT"; a sentence when Redis cannot be reached.
    static Outcome<std::unique_ptr<RedisFanout>> connect(const std::string& url);
    ~RedisFanout() override;

    // Starts reading the subscriptions; messages run through `post` on the event loop.
    void start(Post post);
    // Stops reading (before the event loop that `post` feeds goes away).
    void stop();

    void push(Id player, const std::string& message) override;
    void setDelivery(Delivery delivery) override { delivery_ = std::move(delivery); }
    void attach(Id player) override;
    void detach(Id player) override;
    const std::string& processId() const override { return id_; }
    void toProcess(const std::string& process, const std::string& message) override;
    void toOthers(const std::string& message) override;
    void setProcessHandler(ProcessHandler handler) override { handler_ = std::move(handler); }
    std::vector<std::string> enqueue(int players, const std::string& entry) override;
    bool dequeue(int players, const std::string& entry) override;

    std::int64_t errors() const;

    struct Impl;

  private:
    explicit RedisFanout(std::unique_ptr<Impl> impl);
    void onMessage(const std::string& channel, const std::string& payload);
    static std::string channelOf(Id player);

    std::unique_ptr<Impl> impl_;
    std::string id_;
    Delivery delivery_;
    ProcessHandler handler_;
};

}  // namespace quintara::server
