// The fan-out over Redis (hiredis), so that several server processes sharing one database
// serve the same players and matches. Pushes to a player are published on the player's own
// channel, which only the processes holding its sockets (or keeping its pushes for a
// reconnection) subscribe to, from attach to detach; messages for a process go to its own
// channel; the matchmaking queues are Redis lists changed by one atomic script. Three
// connections: a publisher thread sends what the event loop publishes, in order and
// pipelined, so the loop never waits for a publish; a reader thread (which also sends the
// subscriptions the loop asks for) hands every message to the loop through `post`, and
// tells the loop, in order with the messages, when Redis confirms a player's subscription
// (attach's `ready`: from then on every push to the player reaches this process, so the
// front opens the player's socket only then); the loop itself uses the third for the
// queues, whose answers it needs at once (bounded by a time-out).
// Every connection that is lost (Redis restarted, the connection killed or silent) is made
// again on its own thread with a back-off of 50 ms doubling up to 2 s; the reader then
// subscribes again to every channel this process holds. What is published while the
// publisher's connection is away is dropped and counted (never sent twice, never queued to
// arrive late): the subscriptions of the other processes are gone meanwhile too.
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
    void attach(Id player, std::function<void()> ready) override;
    void detach(Id player) override;
    const std::string& processId() const override { return id_; }
    void toProcess(const std::string& process, const std::string& message) override;
    void toOthers(const std::string& message) override;
    void setProcessHandler(ProcessHandler handler) override { handler_ = std::move(handler); }
    std::optional<std::vector<std::string>> enqueue(int players, const std::string& entry) override;
    bool dequeue(int players, const std::string& entry) override;

    Health health() const override;

    struct Impl;

  private:
    explicit RedisFanout(std::unique_ptr<Impl> impl);
    void read();  // the reader's loop, until stop()
    void onMessage(const std::string& channel, const std::string& payload);
    static std::string channelOf(Id player);

    std::unique_ptr<Impl> impl_;
    std::string id_;
    Delivery delivery_;
    ProcessHandler handler_;
};

}  // namespace quintara::server
