#pragma once
// The device's WebSocket to the Quintara server, on a thread of its own (one Asio loop).
// It connects with the bearer token, reads every text message and hands it to the message
// handler on that thread, and writes queued texts in order. A dropped connection reconnects
// with back-off (0.25 s doubling to 5 s); texts sent while it is down wait in the queue and
// go out, in order, once it is back. After each (re)connection the connected handler may
// name texts that go out, in order, before any of them. A text in the kernel's buffer is not
// yet a text the server has: what must arrive is kept above this class until it is answered.
// The tick handler runs on the socket's thread once a second.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>  // Asio's awaitable.hpp needs std::exchange declared first
#include <vector>

#include "services/net/Http.h"

namespace services::net {

class Socket {
  public:
    using MessageHandler = std::function<void(const std::string& text)>;
    using ConnectedHandler = std::function<std::vector<std::string>(bool reconnected)>;
    using TickHandler = std::function<void()>;

    Socket(Endpoint to, std::string token, MessageHandler onMessage, ConnectedHandler onConnected,
           TickHandler onTick = nullptr);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Callable from any thread.
    void send(std::string text);
    bool connected() const { return connected_; }
    // Closes the connection as a network fault would (it reconnects).
    void drop();

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

}  // namespace services::net
