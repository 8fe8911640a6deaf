// What several server processes share besides the database, behind one interface: pushes
// to a player's sockets wherever they are connected, messages to the process that owns a
// real-time match (or to every process), and the matchmaking queues. The domain pushes by
// player id and names processes by id; the front registers the deliveries. LocalFanout
// serves one process; RedisFanout (redis/) spreads the same calls over Redis
// publish/subscribe and lists.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "storage/Storage.h"

namespace quintara::server {

class Fanout {
  public:
    using Delivery = std::function<void(Id player, const std::string& message)>;
    using ProcessHandler = std::function<void(const std::string& message)>;
    virtual ~Fanout() = default;

    virtual void push(Id player, const std::string& message) = 0;
    virtual void setDelivery(Delivery delivery) = 0;
    // This process holds sockets of `player` (or keeps its pushes for a reconnection) from
    // attach until detach: only then do the player's pushes reach it.
    virtual void attach(Id) {}
    virtual void detach(Id) {}

    // This process's id, unique among the processes that share the fan-out.
    virtual const std::string& processId() const = 0;
    // A message for the process `process` (its handler runs there, on its event loop), or for
    // every other process.
    virtual void toProcess(const std::string& process, const std::string& message) = 0;
    virtual void toOthers(const std::string& message) = 0;
    virtual void setProcessHandler(ProcessHandler handler) = 0;

    // The queue of `players`-player matches: appends `entry` and, when the queue then holds
    // `players` entries, takes them out (oldest first) and answers them; else nothing.
    // Atomic across processes.
    virtual std::vector<std::string> enqueue(int players, const std::string& entry) = 0;
    // Takes `entry` out of the queue; false when it was no longer there (already matched).
    virtual bool dequeue(int players, const std::string& entry) = 0;
};

// One process: deliveries at once, in the calling thread; queues in memory.
class LocalFanout final : public Fanout {
  public:
    void push(Id player, const std::string& message) override {
        if (delivery_) delivery_(player, message);
    }
    void setDelivery(Delivery delivery) override { delivery_ = std::move(delivery); }
    const std::string& processId() const override { return id_; }
    void toProcess(const std::string&, const std::string& message) override {
        if (handler_) handler_(message);
    }
    void toOthers(const std::string&) override {}
    void setProcessHandler(ProcessHandler handler) override { handler_ = std::move(handler); }
    std::vector<std::string> enqueue(int players, const std::string& entry) override {
        auto& queue = queues_[players];
        queue.push_back(entry);
        if (queue.size() < static_cast<std::size_t>(players)) return {};
        std::vector<std::string> out(queue.begin(), queue.begin() + players);
        queue.erase(queue.begin(), queue.begin() + players);
        return out;
    }
    bool dequeue(int players, const std::string& entry) override {
        auto& queue = queues_[players];
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (*it == entry) {
                queue.erase(it);
                return true;
            }
        return false;
    }

  private:
    Delivery delivery_;
    ProcessHandler handler_;
    std::string id_ = "p0";
    std::map<int, std::deque<std::string>> queues_;
};

}  // namespace quintara::server
