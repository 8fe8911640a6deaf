// The fan-out over Redis (hiredis), so that several server processes sharing one database
// serve the same players and matches. Pushes are published on one channel that every
// process reads and delivers to the sockets it holds; messages for a process go to its
// own channel; the matchmaking queues are Redis lists changed by one atomic script. One
// connection publishes from the event loop; a second one, read on its own thread, hands
// every message to the event loop through `post`.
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
    const std::string& processId() const override { return id_; }
    void toProcess(const std::string& process, const std::string& message) override;
    void toOthers(const std::string& message) override;
    void setProcessHandler(ProcessHandler handler) override { handler_ = std::move(handler); }
    std::vector<std::string> enqueue(int players, const std::string& entry) override;
    bool dequeue(int players, const std::string& entry) override;

    std::int64_t errors() const { return errors_; }

    struct Impl;

  private:
    explicit RedisFanout(std::unique_ptr<Impl> impl);
    void onMessage(const std::string& channel, const std::string& payload);

    std::unique_ptr<Impl> impl_;
    std::string id_;
    Delivery delivery_;
    ProcessHandler handler_;
    std::int64_t errors_ = 0;
};

}  // namespace quintara::server
