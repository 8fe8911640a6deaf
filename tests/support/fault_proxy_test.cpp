// The fault proxy itself: a stream passes whole and in order, each way at least the least
// delay late; a mid-send reset forwards a part of a chunk and then resets both sides; the
// faults applied follow the schedule of the seed.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <sstream>
#include <thread>

#include "FaultProxy.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A loopback server for one connection on its own thread: it echoes what it reads, or only
// keeps it, and tells how the connection ended.
class Peer {
  public:
    explicit Peer(bool echo)
        : acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
          thread_([this, echo] {
              tcp::socket s(ioc_);
              acceptor_.accept(s);
              char buffer[8192];
              for (;;) {
                  const std::size_t n = s.read_some(net::buffer(buffer), ended_);
                  if (ended_) break;
                  received_.append(buffer, n);
                  if (echo) net::write(s, net::buffer(buffer, n));
              }
          }) {}
    ~Peer() { join(); }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // After join().
    const std::string& received() const { return received_; }
    boost::system::error_code ended() const { return ended_; }

  private:
    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::string received_;
    boost::system::error_code ended_;
    std::thread thread_;
};

std::string pattern(std::size_t n) {
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

tcp::socket connectTo(net::io_context& ioc, unsigned short port) {
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    return s;
}

// The record's lines that name a fault applied, without their times.
std::vector<std::string> faultLines(const std::string& record) {
    std::vector<std::string> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
        if (line.find("cut for") != std::string::npos) lines.push_back(line.substr(line.find('#')));
    return lines;
}

}  // namespace

TEST(FaultProxy, AStreamPassesWholeInOrderAndDelayedEachWay) {
    Peer echo(true);
    FaultSettings s;
    s.delay = 120ms;
    s.jitter = 80ms;
    FaultProxy proxy("echo", echo.port(), 11, s);
    net::io_context ioc;
    tcp::socket client = connectTo(ioc, proxy.port());
    // Many writes of uneven sizes, each chunk with a delay of its own: none may overtake.
    const std::string sent = pattern(300000);
    const auto start = Clock::now();
    std::thread writer([&] {
        for (std::size_t at = 0, k = 1; at < sent.size(); at += k, k = k * 3 % 4099 + 1)
            net::write(client, net::buffer(sent.data() + at, std::min(k, sent.size() - at)));
    });
    std::string back(sent.size(), '\0');
    net::read(client, net::buffer(back.data(), 1));
    const auto firstByte = Clock::now() - start;
    net::read(client, net::buffer(back.data() + 1, back.size() - 1));
    writer.join();
    EXPECT_TRUE(back == sent) << "the echo differs from what was sent";
    EXPECT_GE(firstByte, 2 * (s.delay - s.jitter)) << "held at least the least delay each way";
    client.shutdown(tcp::socket::shutdown_send);
    echo.join();
    EXPECT_EQ(echo.ended(), net::error::eof) << "a clean close passes on as one";
    EXPECT_EQ(proxy.faultsApplied(), 0u);
}

TEST(FaultProxy, AResetMidSendForwardsPartOfAChunkAndResetsBothSides) {
    Peer sink(false);
    FaultSettings s;
    s.betweenFaults = 300ms;
    s.cutShare = 0;
    s.resetMidSend = 1;
    const std::uint64_t seed = 5;
    FaultProxy proxy("sink", sink.port(), seed, s);
    net::io_context ioc;
    tcp::socket client = connectTo(ioc, proxy.port());
    proxy.setFaults(true);
    // Send once the first fault waits for the next chunk: a reset after 3 s if none comes.
    std::this_thread::sleep_for(FaultProxy::schedule(seed, s, 1)[0].gap + 300ms);
    const std::string sent = pattern(65536);
    boost::system::error_code ec;
    net::write(client, net::buffer(sent), ec);
    char byte;
    client.read_some(net::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, net::error::connection_reset) << "the client side is reset";
    sink.join();
    EXPECT_EQ(sink.ended(), net::error::connection_reset) << "the target side is reset";
    const std::string& got = sink.received();
    EXPECT_GT(got.size(), 0u) << proxy.record();
    EXPECT_LT(got.size(), sent.size()) << proxy.record();
    EXPECT_TRUE(sent.compare(0, got.size(), got) == 0) << "what passed is a prefix";
    EXPECT_NE(proxy.record().find("reset mid-send: " + std::to_string(got.size()) + " of "),
              std::string::npos)
        << proxy.record();
    EXPECT_EQ(proxy.faultsApplied(), 1u);
}

TEST(FaultProxy, TheSameSeedAppliesTheSameSchedule) {
    FaultSettings s;
    s.betweenFaults = 250ms;
    s.cutMin = 50ms;
    s.cutMax = 200ms;
    s.cutShare = 1;
    s.cutThenReset = 0;
    EXPECT_EQ(FaultProxy::schedule(21, s, 40), FaultProxy::schedule(21, s, 40));
    EXPECT_NE(FaultProxy::schedule(21, s, 40), FaultProxy::schedule(22, s, 40));

    // Two proxies of one seed, each with a connection open, cut it alike and as planned.
    Peer one(true), two(true);
    FaultProxy a("a", one.port(), 21, s), b("b", two.port(), 21, s);
    net::io_context ioc;
    tcp::socket ca = connectTo(ioc, a.port()), cb = connectTo(ioc, b.port());
    std::this_thread::sleep_for(100ms);  // both accepted and connected on
    a.setFaults(true);
    b.setFaults(true);
    std::this_thread::sleep_for(2s);
    a.setFaults(false);
    b.setFaults(false);
    const auto la = faultLines(a.record()), lb = faultLines(b.record());
    ASSERT_GE(std::min(la.size(), lb.size()), 3u) << a.record() << b.record();
    const auto planned = FaultProxy::schedule(21, s, std::max(la.size(), lb.size()));
    for (std::size_t i = 0; i < std::min(la.size(), lb.size()); ++i) {
        EXPECT_EQ(la[i], lb[i]) << i;
        char text[48];
        std::snprintf(text, sizeof text, "#1  cut for %.1f s",
                      static_cast<double>(planned[i].stall.count()) / 1000);
        EXPECT_EQ(la[i], text) << i;
    }
    // The link still carries data after the cuts.
    net::write(ca, net::buffer("x", 1));
    char echoed = 0;
    net::read(ca, net::buffer(&echoed, 1));
    EXPECT_EQ(echoed, 'x');
    for (tcp::socket* c : {&ca, &cb}) c->shutdown(tcp::socket::shutdown_send);
}
