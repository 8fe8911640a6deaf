/*
 * Keeps one WebSocket connection alive from a thread of its own. The public calls only post work
 * to the io_context, so the connection state is touched by that one thread and needs no lock. A
 * connection goes through resolve, connect and handshake, then reads in a loop while queued texts
 * are written one at a time. A failure at any of these steps leads to one place that closes the
 * socket and arms a timer for the next attempt.
 */
#include "services/net/Socket.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

#include "engine/base/Log.h"

namespace services::net {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
constexpr auto kFirstBackOff = std::chrono::milliseconds(250);
constexpr auto kLastBackOff = std::chrono::milliseconds(5000);
// A longer message fails the read, which counts as a lost connection and leads to a reconnect.
constexpr std::size_t kMaxMessageBytes = 1024 * 1024;
}  // namespace

// Each pending handler holds a shared pointer to this object, so the streams, timers and buffers
// it uses outlive the operation.
struct Socket::Impl : std::enable_shared_from_this<Socket::Impl> {
    Endpoint to;
    std::string token;
    MessageHandler onMessage;
    ConnectedHandler onConnected;
    TickHandler onTick;
    // Refers to the flag inside the owning Socket, whose destructor joins the thread before that
    // flag goes away.
    std::atomic<bool>& connected;

    asio::io_context ioc;
    // Keeps run() from returning when nothing is pending; released only in stop().
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    tcp::resolver resolver{ioc};
    asio::steady_timer retry{ioc};
    asio::steady_timer ticker{ioc};
    std::unique_ptr<websocket::stream<beast::tcp_stream>> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;  // the front is being written while `writing`
    bool writing = false, stopping = false, everConnected = false;
    std::chrono::milliseconds backOff = kFirstBackOff;
    unsigned generation = 0;  // a connection's handlers ignore events of a later one

    Impl(Endpoint e, std::string t, MessageHandler m, ConnectedHandler c, TickHandler k,
         std::atomic<bool>& flag)
        : to(std::move(e)),
          token(std::move(t)),
          onMessage(std::move(m)),
          onConnected(std::move(c)),
          onTick(std::move(k)),
          connected(flag) {}

    // Re-arms a one-shot timer after each callback, connected or not. The callback runs on the
    // loop thread, so a slow one delays reads and writes.
    void tick() {
        if (stopping || !onTick) return;
        ticker.expires_after(std::chrono::seconds(1));
        auto self = shared_from_this();
        ticker.async_wait([self](beast::error_code e) {
            if (e || self->stopping) return;
            self->onTick();
            self->tick();
        });
    }

    void connect() {
        // A retry timer that fired just before stop() can still get here.
        if (stopping) return;
        const unsigned gen = ++generation;
        ws = std::make_unique<websocket::stream<beast::tcp_stream>>(ioc);
        ws->read_message_max(kMaxMessageBytes);
        auto self = shared_from_this();
        resolver.async_resolve(
            to.host, to.port,
            [self, gen](beast::error_code ec, const tcp::resolver::results_type& r) {
                if (gen != self->generation) return;
                if (ec) return self->lost(gen, "resolve", ec);
                // These five seconds cover both the TCP connect and the WebSocket handshake, since
                // the expiry is not renewed in between.
                beast::get_lowest_layer(*self->ws).expires_after(std::chrono::seconds(5));
                beast::get_lowest_layer(*self->ws).async_connect(
                    r, [self, gen](beast::error_code ec2, const tcp::endpoint&) {
                        if (gen != self->generation) return;
                        if (ec2) return self->lost(gen, "connect", ec2);
                        self->handshake(gen);
                    });
            });
    }

    void handshake(unsigned gen) {
        auto self = shared_from_this();
        // Must be set before the handshake, because it adds the token to the upgrade request;
        // every new stream needs it again.
        ws->set_option(
            websocket::stream_base::decorator([token = token](websocket::request_type& req) {
                req.set(beast::http::field::authorization, "Bearer " + token);
            }));
        ws->async_handshake(
            to.host + ":" + to.port, "/v1/socket", [self, gen](beast::error_code ec) {
                if (gen != self->generation) return;
                if (ec) return self->lost(gen, "handshake", ec);
                // Without this the five-second expiry would still be running and would cut an
                // established connection that stays quiet.
                beast::get_lowest_layer(*self->ws).expires_never();
                websocket::stream_base::timeout t =
                    websocket::stream_base::timeout::suggested(beast::role_type::client);
                self->ws->set_option(t);
                // Reset only here, so a server that accepts TCP but refuses the upgrade still sees
                // growing waits.
                self->backOff = kFirstBackOff;
                const bool again = self->everConnected;
                self->everConnected = true;
                self->connected = true;
                if (self->onConnected) {
                    // `again` is false for the first connection and true for later ones. The
                    // returned texts go ahead of those still queued; pushing them in reverse keeps
                    // their order: {A, B} before a queued C gives A, B, C.
                    std::vector<std::string> first = self->onConnected(again);
                    // Before the front only when it is not being written (it never is here:
                    // a lost connection ended its write).
                    for (auto it = first.rbegin(); it != first.rend(); ++it)
                        if (!it->empty()) self->outbox.push_front(std::move(*it));
                }
                self->read(gen);
                self->flush();
            });
    }

    void read(unsigned gen) {
        auto self = shared_from_this();
        ws->async_read(buffer, [self, gen](beast::error_code ec, std::size_t) {
            if (gen != self->generation) return;
            if (ec) return self->lost(gen, "read", ec);
            std::string text = beast::buffers_to_string(self->buffer.data());
            // Emptied before the next read, which would otherwise append its message to this one.
            self->buffer.consume(self->buffer.size());
            if (self->onMessage) self->onMessage(text);
            self->read(gen);
        });
    }

    void flush() {
        // A stream allows one write at a time. Texts queued meanwhile are picked up when the
        // current write completes, or after the next handshake.
        if (writing || outbox.empty() || !connected) return;
        writing = true;
        const unsigned gen = generation;
        auto self = shared_from_this();
        ws->text(true);
        // The buffer points into the front text without copying it; push_back on a deque leaves
        // that element in place.
        ws->async_write(asio::buffer(outbox.front()),
                        [self, gen](beast::error_code ec, std::size_t) {
                            self->writing = false;
                            if (gen != self->generation) return;
                            if (ec) return self->lost(gen, "write", ec);
                            // Removed only after a successful write on the current connection;
                            // otherwise the text stays at the front and is sent again after the
                            // reconnect.
                            self->outbox.pop_front();
                            self->flush();
                        });
    }

    // The connection `gen` failed: try again after the back-off; unsent texts stay queued.
    void lost(unsigned gen, const char* what, beast::error_code ec) {
        // A read and a write can both fail on the same connection. The first raises the
        // generation, so the second is ignored here and does not lengthen the back-off.
        if (gen != generation || stopping) return;
        if (connected)
            qe::log("Server connection lost (%s: %s); reconnecting", what, ec.message().c_str());
        connected = false;
        ++generation;
        writing = false;
        beast::error_code ignored;
        if (ws) beast::get_lowest_layer(*ws).socket().close(ignored);
        // Waits run 250, 500, 1000, 2000, 4000 and then 5000 ms. Setting the expiry also cancels a
        // wait still pending, whose handler then sees an error and does not connect.
        retry.expires_after(backOff);
        backOff = std::min(backOff * 2,
                           std::chrono::duration_cast<std::chrono::milliseconds>(kLastBackOff));
        auto self = shared_from_this();
        retry.async_wait([self](beast::error_code e) {
            if (!e) self->connect();
        });
    }

    // Runs on the loop thread. `stopping` is set first so that handlers already queued start
    // nothing new.
    void stop() {
        stopping = true;
        connected = false;
        ++generation;
        retry.cancel();
        ticker.cancel();
        resolver.cancel();
        beast::error_code ignored;
        if (ws) beast::get_lowest_layer(*ws).socket().close(ignored);
        // Every pending handler now finishes with an error and the loop runs dry.
        work.reset();
    }
};

Socket::Socket(Endpoint to, std::string token, MessageHandler onMessage,
               ConnectedHandler onConnected, TickHandler onTick)
    : impl_(std::make_shared<Impl>(std::move(to), std::move(token), std::move(onMessage),
                                   std::move(onConnected), std::move(onTick), connected_)) {
    // Posted rather than called, so that even the first connect runs on the loop thread, started
    // below.
    asio::post(impl_->ioc, [impl = impl_] {
        impl->connect();
        impl->tick();
    });
    thread_ = std::thread([impl = impl_] { impl->ioc.run(); });
}

// Blocks until the loop has run dry; after that no callback runs. It must not be called from one
// of the callbacks, as the thread cannot join itself. Texts still queued are discarded.
Socket::~Socket() {
    asio::post(impl_->ioc, [impl = impl_] { impl->stop(); });
    if (thread_.joinable()) thread_.join();
}

void Socket::send(std::string text) {
    asio::post(impl_->ioc, [impl = impl_, text = std::move(text)]() mutable {
        impl->outbox.push_back(std::move(text));
        impl->flush();
    });
}

void Socket::drop() {
    asio::post(impl_->ioc, [impl = impl_] {
        // Read inside the posted handler, so it is the current generation and lost() accepts it
        // unless the socket is stopping.
        const unsigned gen = impl->generation;
        impl->lost(gen, "dropped", beast::error_code(asio::error::connection_aborted));
    });
}

}  // namespace services::net
