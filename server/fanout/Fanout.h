// The fan-out: how a push for a player reaches that player's sockets, wherever they are
// connected. The domain pushes by player id; the front registers the delivery that writes
// to its own sockets. The local implementation delivers in this process; a Redis one would
// publish on the player's channel so that every server process sharing the database
// delivers to the sockets it holds.
#pragma once

#include <functional>
#include <string>

#include "storage/Storage.h"

namespace quintara::server {

class Fanout {
  public:
    using Delivery = std::function<void(Id player, const std::string& message)>;
    virtual ~Fanout() = default;
    virtual void push(Id player, const std::string& message) = 0;
    virtual void setDelivery(Delivery delivery) = 0;
};

// Delivers at once, in the calling thread, to this process's sockets.
class LocalFanout final : public Fanout {
  public:
    void push(Id player, const std::string& message) override {
        if (delivery_) delivery_(player, message);
    }
    void setDelivery(Delivery delivery) override { delivery_ = std::move(delivery); }

  private:
    Delivery delivery_;
};

}  // namespace quintara::server
