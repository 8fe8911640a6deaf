/*
 * Runs a loopback proxy as chains of Asio handlers on one thread, so the links, timers and sockets
 * need no locks; only the record and the target are shared with the caller's thread, each behind
 * its own mutex. Each accepted client gets a link with two independent ways: a read puts a timed
 * chunk in a queue, and a pump writes the queue out in order. A second chain of timers takes
 * faults from a seeded planner and stalls or resets one open link at a time. Public calls either
 * lock briefly or post to the proxy's thread.
 */
#include "FaultProxy.h"

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Upstream = net::generic::stream_protocol;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Draws the faults one by one. Every fault takes the same draws whatever its kind, so the
// schedule depends on the seed and the settings only.
class Planner {
  public:
    // `rng_` serves this planner alone, so two planners built from equal arguments yield equal
    // sequences.
    Planner(std::uint64_t seed, const FaultSettings& s) : rng_(seed), s_(s) {}
    // The order of the draws is part of the schedule: moving, adding or skipping one shifts every
    // later value for the same seed.
    PlannedFault next() {
        PlannedFault f;
        // The mean is kept at 1 ms or more, since the rate below divides by it.
        const double mean =
            static_cast<double>(std::max<milliseconds::rep>(1, s_.betweenFaults.count()));
        std::exponential_distribution<double> gap(1.0 / mean);
        // Gaps shorter than 250 ms are raised to it: with a mean of 300 ms, a draw of 90 ms
        // becomes 250 ms, while one of 700 ms stays.
        f.gap = milliseconds(std::max<long long>(250, static_cast<long long>(gap(rng_))));
        f.kind = chance(s_.cutShare) ? PlannedFault::Kind::Cut : PlannedFault::Kind::Reset;
        // The distribution needs lo <= hi, so a cutMax below cutMin is raised to it: 1000 and 500
        // give stalls of exactly 1000 ms.
        const auto lo = s_.cutMin.count(), hi = std::max(s_.cutMin.count(), s_.cutMax.count());
        f.stall = milliseconds(std::uniform_int_distribution<milliseconds::rep>(lo, hi)(rng_));
        f.thenReset = chance(s_.cutThenReset);
        f.midSend = chance(s_.resetMidSend);
        f.pick = rng_();
        return f;
    }

  private:
    // The draw lies in [0, 1), so a share of 0 never comes true and a share of 1 always does; both
    // still use up a draw.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    std::mt19937_64 rng_;
    FaultSettings s_;
};

// The extra seed word sets this engine apart from the planner's, which starts from the plain seed.
std::mt19937_64 delayStream(std::uint64_t seed) {
    std::seed_seq seq{seed, std::uint64_t{0x64656c6179}};
    return std::mt19937_64(seq);
}

// One decimal, as the record's lines show it: 1340 ms reads "1.3 s".
std::string seconds(milliseconds ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms.count()) / 1000);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The proxy's state, all of it on the proxy's thread but the record and the target.

struct FaultProxy::Impl {
    // A chunk owns a copy of its bytes and stays at the front of its queue until its write has
    // completed, because the write's buffer points into it. Appending to a deque leaves references
    // to its elements valid, so reads may go on meanwhile.
    struct Chunk {
        Clock::time_point due;
        std::string data;
    };
    // One direction of a connection: way 0 from the client up to the target, way 1 back.
    struct Way {
        explicit Way(net::io_context& ioc) : timer(ioc) {}
        std::deque<Chunk> held;
        std::array<char, 16384> buffer{};
        // Due time of the last chunk queued, the lower bound for the next one.
        Clock::time_point lastDue{};
        net::steady_timer timer;
        // `writing` spans the wait for the due time as well as the write itself, so a way has one
        // chunk in progress at most. `ended` means the source sent its end of stream; `shut` means
        // that end was passed on.
        bool writing = false, ended = false, shut = false;
    };
    // Handlers hold the link by shared pointer, so its sockets, buffers and timers outlive its
    // removal from `links`; each handler looks at `open` before it goes on.
    struct Link {
        Link(net::io_context& ioc, int number, tcp::socket c)
            : id(number),
              client(std::move(c)),
              server(ioc),
              ways{Way(ioc), Way(ioc)},
              stallTimer(ioc),
              pendingTimer(ioc) {}
        int id;
        tcp::socket client;
        Upstream::socket server;
        Way ways[2];
        net::steady_timer stallTimer, pendingTimer;
        bool open = true, stalled = false, resetPending = false;
    };
    using LinkPtr = std::shared_ptr<Link>;

    // Port 0 lets the system choose a free port. The acceptor is already listening when it is
    // constructed, so a client may connect before the thread runs.
    Impl(Upstream::endpoint to, std::uint64_t seed, const FaultSettings& s)
        : settings(s),
          // The delays come from a stream of their own, so traffic never shifts the faults.
          delays(delayStream(seed)),
          planner(seed, s),
          acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
          faultTimer(ioc),
          target(std::move(to)),
          start(Clock::now()) {}

    // --- connections

    void accept() {
        // Each accept arms the next one without waiting for the target to answer, so a slow target
        // doesn't hold up other clients. An error ends the chain.
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            // The number is given at accept time, but the link joins `links`, and can be picked
            // for a fault, only once the target has taken the connection.
            auto link = std::make_shared<Link>(ioc, ++accepted, std::move(socket));
            link->server.async_connect(targetNow(), [this, link](boost::system::error_code e) {
                if (e) {
                    note(link->id, "the target did not take the connection: " + e.message());
                    abort(link);
                    return;
                }
                boost::system::error_code quiet;
                link->server.set_option(tcp::no_delay(true), quiet);  // fails on Unix sockets
                links.push_back(link);
                read(link, 0);
                read(link, 1);
            });
            accept();
        });
    }

    // The two sockets have different types, so callers pass a generic lambda. Way 0 reads from the
    // client and writes to the server; way 1 does the opposite, hence `w == 0` for the source and
    // `w == 1` for the destination.
    template <class F>
    static void onSocket(Link& l, bool client, F&& f) {
        if (client)
            f(l.client);
        else
            f(l.server);
    }

    // Keeps one read outstanding per way, which lets the single buffer be reused: its bytes are
    // copied into a chunk before the next read starts. Reading goes on during a cut, so the data
    // piles up in `held`.
    void read(const LinkPtr& l, int w) {
        Way& way = l->ways[w];
        onSocket(*l, w == 0, [&](auto& from) {
            from.async_read_some(
                net::buffer(way.buffer), [this, l, w](boost::system::error_code ec, std::size_t n) {
                    if (!l->open) return;
                    Way& into = l->ways[w];
                    // The end of the stream is only marked here; the pump passes it on after the
                    // chunks still held, so no data is lost to an early shutdown.
                    if (ec == net::error::eof) {
                        into.ended = true;
                        pump(l, w);
                        return;
                    }
                    if (ec) return abort(l);  // a reset passes on as a reset
                    // Never earlier than the chunk before it: if one is due at 200 ms and the
                    // next, read at 10 ms, draws a delay of 40 ms, it is due at 200 ms and not at
                    // 50.
                    const Clock::time_point due = std::max(into.lastDue, Clock::now() + delay());
                    into.lastDue = due;
                    into.held.push_back({due, std::string(into.buffer.data(), n)});
                    pump(l, w);
                    read(l, w);
                });
        });
    }

    // Writes the next chunk of way `w` once it is due, unless the link is stalled.
    void pump(const LinkPtr& l, int w) {
        Way& way = l->ways[w];
        // May be called at any moment: it does nothing while a chunk is in progress or the link is
        // stalled. The end of the write or of the cut calls it again.
        if (!l->open || way.writing || l->stalled) return;
        if (way.held.empty()) {
            if (way.ended && !way.shut) {
                way.shut = true;
                boost::system::error_code ignored;
                onSocket(*l, w == 1,
                         [&](auto& to) { to.shutdown(net::socket_base::shutdown_send, ignored); });
                // One way shut leaves the other running, as a half-closed TCP connection allows;
                // the link closes once both have been shut.
                if (l->ways[1 - w].shut) close(l);
            }
            return;
        }
        way.writing = true;
        way.timer.expires_at(way.held.front().due);
        // The error code can be ignored: this timer is cancelled only by forget(), which clears
        // `open` first.
        way.timer.async_wait([this, l, w](boost::system::error_code) {
            Way& ready = l->ways[w];
            if (!l->open) return;
            // The chunk stays at the front of the queue. Its due time may have passed when the cut
            // ends, and the timer then fires at once.
            if (l->stalled) {  // a cut began meanwhile; its end pumps again
                ready.writing = false;
                return;
            }
            const std::string& data = ready.held.front().data;
            const bool midSend = l->resetPending;
            // Half the chunk, rounded down: 8192 of 16384 bytes, and none of a chunk of one byte.
            const std::size_t n = midSend ? data.size() / 2 : data.size();
            if (midSend) {
                // Cleared before the write starts, so that the other way doesn't cut a chunk too
                // and the 3 s timer doesn't reset the link first.
                l->resetPending = false;
                l->pendingTimer.cancel();
            }
            onSocket(*l, w == 1, [&](auto& to) {
                net::async_write(to, net::buffer(data.data(), n),
                                 [this, l, w, midSend, n, total = data.size()](
                                     boost::system::error_code ec, std::size_t) {
                                     Way& done = l->ways[w];
                                     done.writing = false;
                                     if (!l->open) return;
                                     if (midSend) {
                                         note(l->id,
                                              "reset mid-send: " + std::to_string(n) + " of " +
                                                  std::to_string(total) + " bytes forwarded " +
                                                  (w == 0 ? "up" : "down"),
                                              true);
                                         return abort(l);
                                     }
                                     if (ec) return abort(l);
                                     done.held.pop_front();
                                     pump(l, w);
                                 });
            });
        });
    }

    // Clears `open` before cancelling, since a handler already queued can still run without an
    // error and must find the link closed. A link that never reached `links` is handled too: the
    // erase then removes nothing.
    void forget(const LinkPtr& l) {
        l->open = false;
        for (Way& way : l->ways) way.timer.cancel();
        l->stallTimer.cancel();
        l->pendingTimer.cancel();
        links.erase(std::remove(links.begin(), links.end(), l), links.end());
    }
    // Both sides closed at once with RST: SO_LINGER with a zero timeout.
    void abort(const LinkPtr& l) {
        boost::system::error_code ignored;
        l->client.set_option(net::socket_base::linger(true, 0), ignored);
        l->server.set_option(net::socket_base::linger(true, 0), ignored);
        l->client.close(ignored);
        l->server.close(ignored);
        forget(l);
    }
    void close(const LinkPtr& l) {
        boost::system::error_code ignored;
        l->client.close(ignored);
        l->server.close(ignored);
        forget(l);
    }

    // A delay of 120 ± 80 ms draws from 40 to 200 ms; 10 ± 30 ms draws from 0 to 40, as the lower
    // end stops at zero.
    milliseconds delay() {
        const auto lo = std::max<milliseconds::rep>(0, (settings.delay - settings.jitter).count());
        const auto hi = std::max(lo, (settings.delay + settings.jitter).count());
        return milliseconds(std::uniform_int_distribution<milliseconds::rep>(lo, hi)(delays));
    }

    // --- faults

    void setFaults(bool on) {
        // Switching on twice must not start a second chain of fault timers.
        if (on == faultsOn) return;
        faultsOn = on;
        note(0, on ? "faults on" : "faults off");
        if (on) return scheduleNext();
        faultTimer.cancel();
        // Works on a copy, because pump() may close a link and so erase it from `links` during the
        // loop.
        for (const LinkPtr& l : std::vector<LinkPtr>(links)) {
            l->resetPending = false;
            l->pendingTimer.cancel();
            if (!l->stalled) continue;
            l->stalled = false;
            l->stallTimer.cancel();
            pump(l, 0);
            pump(l, 1);
        }
    }

    // Arms one fault at a time; the handler applies it and calls back here, so each gap counts
    // from the moment the previous fault was applied.
    void scheduleNext() {
        if (!faultsOn || settings.betweenFaults <= milliseconds(0)) return;
        // A fault whose wait was interrupted by switching faults off comes first again.
        if (!pending) pending = planner.next();
        faultTimer.expires_after(pending->gap);
        faultTimer.async_wait([this](boost::system::error_code ec) {
            if (ec || !faultsOn) return;
            const PlannedFault f = *pending;
            // Emptied before the next call, which would otherwise arm the same fault again. A
            // cancelled wait returns earlier and keeps it.
            pending.reset();
            apply(f);
            scheduleNext();
        });
    }

    void apply(const PlannedFault& f) {
        const bool cut = f.kind == PlannedFault::Kind::Cut;
        if (links.empty()) {
            // The skipped fault is used up all the same, and isn't counted as applied.
            note(0, std::string(cut ? "cut" : "reset") + " skipped: no connection open");
            return;
        }
        // A copy of the pointer, not a reference into `links`, since abort() erases that element.
        // With three links open, a pick of 10 takes index 1.
        LinkPtr l = links[f.pick % links.size()];
        if (!cut) {
            if (!f.midSend) {
                note(l->id, "reset", true);
                return abort(l);
            }
            // The next chunk either way is cut in two; a link with nothing to send is reset
            // after 3 s all the same.
            l->resetPending = true;
            l->pendingTimer.expires_after(std::chrono::seconds(3));
            l->pendingTimer.async_wait([this, l](boost::system::error_code ec) {
                if (ec || !l->open || !l->resetPending) return;
                note(l->id, "reset (nothing sent within 3 s for a mid-send reset)", true);
                abort(l);
            });
            return;
        }
        note(l->id, "cut for " + seconds(f.stall) + (f.thenReset ? ", then reset" : ""), true);
        // Stops new writes only; one already handed to the socket completes.
        l->stalled = true;
        l->stallTimer.expires_after(f.stall);
        // `then` is captured by value, as `f` is gone by the time the timer fires. The reset that
        // ends a cut is noted without the fault flag, so the two count as one fault.
        l->stallTimer.async_wait([this, l, then = f.thenReset](boost::system::error_code ec) {
            if (ec || !l->open || !l->stalled) return;
            if (then) {
                note(l->id, "cut over: reset");
                return abort(l);
            }
            std::size_t held = 0;
            for (const Way& way : l->ways)
                for (const Chunk& c : way.held) held += c.data.size();
            note(l->id, "cut over: resumed, " + std::to_string(held) + " bytes held");
            l->stalled = false;
            pump(l, 0);
            pump(l, 1);
        });
    }

    // --- the record and the target, shared with the test's thread

    // `fault`: a cut or a reset applied, counted by faultsApplied().
    void note(int connection, const std::string& what, bool fault = false) {
        const auto t = std::chrono::duration<double>(Clock::now() - start).count();
        char line[64];
        std::snprintf(line, sizeof line, "%8.2f s  ", t);
        std::lock_guard lock(recordMutex);
        recordLines.push_back(line + (connection ? "#" + std::to_string(connection) + "  " : "") +
                              what);
        if (fault) ++applied;
    }
    // Returns a copy, so the lock is released before the connection attempt starts.
    Upstream::endpoint targetNow() {
        std::lock_guard lock(targetMutex);
        return target;
    }

    // Not changed after construction, which is why describe() may read it from another thread
    // without a lock.
    FaultSettings settings;
    std::mt19937_64 delays;
    Planner planner;
    std::optional<PlannedFault> pending;
    bool faultsOn = false;
    int accepted = 0;
    // Declared before the acceptor and the fault timer, which are constructed from it; members are
    // initialised in the order of declaration.
    net::io_context ioc;
    tcp::acceptor acceptor;
    net::steady_timer faultTimer;
    std::vector<LinkPtr> links;  // the open ones, in the order accepted
    std::thread thread;

    std::mutex targetMutex;
    Upstream::endpoint target;
    const Clock::time_point start;
    mutable std::mutex recordMutex;
    std::vector<std::string> recordLines;
    std::size_t applied = 0;
};

// ---------------------------------------------------------------------------------------
// The proxy

namespace {

// The TCP endpoint converts to the generic type, so one `target` field can hold a port or a Unix
// socket path.
Upstream::endpoint loopback(unsigned short port) {
    return tcp::endpoint(net::ip::make_address("127.0.0.1"), port);
}

}  // namespace

FaultProxy::FaultProxy(std::string name, unsigned short targetPort, std::uint64_t seed,
                       FaultSettings settings)
    : name_(std::move(name)),
      seed_(seed),
      impl_(std::make_shared<Impl>(loopback(targetPort), seed, settings)) {
    port_ = impl_->acceptor.local_endpoint().port();
    std::fprintf(stderr, "fault proxy %s: seed %llu, port %u -> %u\n", name_.c_str(),
                 static_cast<unsigned long long>(seed), port_, targetPort);
    // The first accept is queued before the thread starts, as run() returns at once when it has no
    // work.
    impl_->accept();
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

FaultProxy::FaultProxy(std::string name, std::string targetPath, std::uint64_t seed,
                       FaultSettings settings)
    : name_(std::move(name)),
      seed_(seed),
      impl_(std::make_shared<Impl>(net::local::stream_protocol::endpoint(targetPath), seed,
                                   settings)) {
    port_ = impl_->acceptor.local_endpoint().port();
    std::fprintf(stderr, "fault proxy %s: seed %llu, port %u -> %s\n", name_.c_str(),
                 static_cast<unsigned long long>(seed), port_, targetPath.c_str());
    impl_->accept();
    // The thread holds a plain pointer, which stays valid because the destructor joins it before
    // `impl_` is released.
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

// Stops without draining: chunks still held are dropped. The join must come before the members go,
// as a handler may still be running.
FaultProxy::~FaultProxy() {
    impl_->ioc.stop();
    impl_->thread.join();
}

// Uses the same planner as a running proxy, so a test can work out gaps and stalls beforehand
// without opening a connection.
std::vector<PlannedFault> FaultProxy::schedule(std::uint64_t seed, const FaultSettings& settings,
                                               std::size_t count) {
    Planner planner(seed, settings);
    std::vector<PlannedFault> faults;
    for (std::size_t i = 0; i < count; ++i) faults.push_back(planner.next());
    return faults;
}

void FaultProxy::setTarget(unsigned short targetPort) {
    {
        // The inner scope releases this mutex before note() takes the record's, so the two are
        // never held together.
        std::lock_guard lock(impl_->targetMutex);
        impl_->target = loopback(targetPort);
    }
    impl_->note(0, "target now port " + std::to_string(targetPort));
}

// Waits until the proxy's thread has made the change, which also keeps `done` and `on` alive for
// the lambda. Called from that thread itself, it would wait for ever.
void FaultProxy::setFaults(bool on) {
    std::promise<void> done;
    net::post(impl_->ioc, [&] {
        impl_->setFaults(on);
        done.set_value();
    });
    done.get_future().wait();
}

std::string FaultProxy::record() const {
    std::lock_guard lock(impl_->recordMutex);
    std::string text;
    for (const std::string& line : impl_->recordLines) text += line + "\n";
    return text;
}

std::size_t FaultProxy::faultsApplied() const {
    std::lock_guard lock(impl_->recordMutex);
    return impl_->applied;
}

// Takes no lock of its own, since record() locks the mutex, which isn't recursive.
std::string FaultProxy::describe() const {
    const FaultSettings& s = impl_->settings;
    char head[256];
    std::snprintf(head, sizeof head, "fault proxy %s: seed %llu; delay %lld ± %lld ms, ",
                  name_.c_str(), static_cast<unsigned long long>(seed_),
                  static_cast<long long>(s.delay.count()),
                  static_cast<long long>(s.jitter.count()));
    std::string text = head;
    if (s.betweenFaults <= milliseconds(0)) return text + "no cuts or resets\n" + record();
    // `head` can be reused because `text` already holds a copy of the first part.
    std::snprintf(head, sizeof head, "a fault every %lld ms on average, cuts of %lld to %lld ms\n",
                  static_cast<long long>(s.betweenFaults.count()),
                  static_cast<long long>(s.cutMin.count()),
                  static_cast<long long>(s.cutMax.count()));
    return text + head + record();
}
