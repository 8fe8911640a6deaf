// The network front: Boost.Asio on `ioThreads` threads, every connection on its own strand;
// what the domain keeps in memory (matchmaking, each player's sockets, the pushes kept for a
// reconnection) is changed under one lock by the thread that has the work, so a relay goes
// from the sender's socket to the receivers' without another hand-over. HTTP/1.1 requests go to the
// API on the storage workers, and their answers come back to the connection's strand once durable
// (body capped, one log line each with method, path, status and time, never a token);
// GET /v1/socket with a bearer token upgrades to the device's WebSocket, which carries the
// pushes for its player and the messages of SocketApi, in order. Limits: a per-player
// token bucket for requests and messages, a cap of sockets per player and of connections,
// message size caps, and an idle time-out. stop() closes the listener and every
// connection; what was answered was already committed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "front/Api.h"

namespace quintara::server {

class StorageWorkers;

class Server {
  public:
    Server(Domain& domain, const std::string& host, unsigned short port);
    ~Server();
    unsigned short port() const;
    // Where requests that touch storage go; set before run().
    void useWorkers(StorageWorkers& workers);
    // Runs the loop on `ioThreads` threads (this one among them) until stop() (from a signal
    // handler through the loop, or another thread).
    void run();
    void stop();
    // Runs `work` in the domain soon, on one of the loop's threads (from any thread).
    void post(std::function<void()> work);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace quintara::server
