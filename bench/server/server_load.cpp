// server_load: a bounded load generator for quintara-server over the real protocol, on
// loopback only. It starts its own server (a throw-away SQLite database in a temporary
// folder, limits raised), then: signs in N devices over keep-alive connections (sign-ins/s);
// opens one WebSocket per device and reads the server's resident memory before and after
// (memory per open socket); pairs devices and plays whole matches, each move a checked
// record relayed to the opponent (relayed records/s, p50/p99 from send to receipt); and,
// side by side, Redis publish/subscribe with the same message size and one subscriber per
// message (a redis-server it starts on a free port). Every count and the run time are
// bounded by the options; everything it starts is stopped at the end.
#include <hiredis/hiredis.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "ServerTestSupport.h"
#include "core/rules/play_rules.h"
#include "core/rules/seating.h"
#include "domain/MatchCheck.h"

using Clock = std::chrono::steady_clock;
using namespace quintara::server;
using namespace quintara::server::test_support;
namespace rules = quintara::rules;

namespace {

// ---------------------------------------------------------------------------------------
// Processes

long rssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// ---------------------------------------------------------------------------------------
// Clients

struct Http {
    net::io_context ioc;
    beast::tcp_stream stream{ioc};
    explicit Http(unsigned short port) {
        stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    }
    std::string post(const std::string& target, const std::string& body) {
        http::request<http::string_body> req(http::verb::post, target, 11);
        req.set(http::field::host, "127.0.0.1");
        req.keep_alive(true);
        req.body() = body;
        req.prepare_payload();
        http::write(stream, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        return res.body();
    }
};

struct Socket {
    net::io_context own;
    websocket::stream<tcp::socket> ws;
    // `shared`: many idle sockets on one context (each context costs file descriptors).
    Socket(unsigned short port, const std::string& token, net::io_context* shared = nullptr)
        : ws(shared ? *shared : own) {
        ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws.next_layer().set_option(tcp::no_delay(true));
        ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
            r.set(http::field::authorization, "Bearer " + token);
        }));
        ws.handshake("127.0.0.1", "/v1/socket");
    }
    void send(const std::string& text) { ws.write(net::buffer(text)); }
    rapidjson::Document next(const char* type) {
        while (true) {
            beast::flat_buffer buffer;
            ws.read(buffer);
            rapidjson::Document doc;
            doc.Parse(beast::buffers_to_string(buffer.data()).c_str());
            if (doc.IsObject() && doc.HasMember("type") &&
                std::string(doc["type"].GetString()) == type)
                return doc;
            if (doc.IsObject() && std::string(doc["type"].GetString()) == "error") {
                std::fprintf(stderr, "server refused: %s\n",
                             beast::buffers_to_string(buffer.data()).c_str());
                std::exit(1);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Load generator for quintara-server over loopback (bounded in count and time)."};
    int devices = 2000, sockets = 2000, pairs = 8, seconds = 10;
    app.add_option("--devices", devices, "devices to sign in")->check(CLI::Range(2, 20000));
    app.add_option("--sockets", sockets, "WebSockets to hold open at once")
        ->check(CLI::Range(0, 9000));
    app.add_option("--pairs", pairs, "matches played at the same time")->check(CLI::Range(1, 256));
    app.add_option("--seconds", seconds, "seconds of match play (and of Redis)")
        ->check(CLI::Range(1, 60));
    CLI11_PARSE(app, argc, argv);
    devices = std::max(devices, 2 * pairs);
    sockets = std::min(sockets, devices);

    const auto dir =
        std::filesystem::temp_directory_path() / ("quintara-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json")
        << R"({"requestsPerSecond": 1000000, "requestBurst": 1000000, "maxConnections": 30000})";
    int status = 0;
    {
        ServerProcess server(dir, "sqlite:" + (dir / "load.db").string(),
                             {"--settings", (dir / "settings.json").string()});
        const unsigned short port = server.port();
        if (port == 0) {
            std::fprintf(stderr, "the server did not start\n");
            return 1;
        }
        std::printf("quintara-server load (loopback, %u cores; the machine is shared)\n",
                    std::thread::hardware_concurrency());

        // Sign-ins: 4 keep-alive connections.
        std::vector<std::string> tokens(static_cast<std::size_t>(devices));
        auto t0 = Clock::now();
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, t] {
                    Http h(port);
                    for (int i = t; i < devices; i += 4) {
                        rapidjson::Document d;
                        d.Parse(h.post("/v1/sign-in", R"({"deviceId":"load-)" + std::to_string(i) +
                                                          R"(","name":"Player )" +
                                                          std::to_string(i) + "\"}")
                                    .c_str());
                        tokens[static_cast<std::size_t>(i)] = d["token"].GetString();
                    }
                });
            for (auto& t : threads) t.join();
        }
        const double signInSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("sign-ins: %d in %.2f s = %.0f /s (SQLite, synchronous=FULL: one fsync each)\n",
                    devices, signInSeconds, devices / signInSeconds);

        // Open sockets and the server's memory.
        {
            const long before = rssKb(server.pid());
            net::io_context idle;
            std::vector<std::unique_ptr<Socket>> open;
            for (int i = 0; i < sockets; ++i)
                open.push_back(
                    std::make_unique<Socket>(port, tokens[static_cast<std::size_t>(i)], &idle));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long after = rssKb(server.pid());
            std::printf("open sockets: %d, server RSS %ld -> %ld KiB = %.1f KiB per socket\n",
                        sockets, before, after,
                        sockets ? static_cast<double>(after - before) / sockets : 0.0);
        }

        // Whole matches, `pairs` at a time, for `seconds`.
        std::mutex lock;
        std::vector<double> latencies;
        std::atomic<long> relayed{0}, matches{0};
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        t0 = Clock::now();
        {
            std::vector<std::thread> threads;
            for (int p = 0; p < pairs; ++p)
                threads.emplace_back([&, p] {
                    Socket a(port, tokens[static_cast<std::size_t>(2 * p)]);
                    Socket b(port, tokens[static_cast<std::size_t>(2 * p + 1)]);
                    std::vector<double> mine;
                    while (Clock::now() < end) {
                        std::string match;
                        {
                            // One pair at a time in the queue, a before b: a is the master.
                            std::lock_guard<std::mutex> hold(lock);
                            a.send(R"({"type":"join","players":2})");
                            a.send(R"({"type":"ping"})");
                            a.next("pong");
                            b.send(R"({"type":"join","players":2})");
                            match = a.next("matchFound")["matchId"].GetString();
                            b.next("matchFound");
                        }
                        a.next("distributeCards");
                        std::string list;
                        for (int i = 0; i < 15; ++i) list += "0|";
                        a.send(R"({"type":"deal","matchId":")" + match + R"(","list":")" + list +
                               "\"}");
                        b.next("deal");
                        auto state = MatchState::fromDealList(CardLayout::classic(), 2,
                                                              std::vector<int>(15, 0));
                        while (!state->over()) {
                            const int mover = state->toMove();
                            Socket& from = mover == 0 ? a : b;
                            Socket& to = mover == 0 ? b : a;
                            const auto record = legalRecord(state.value(), mover);
                            const std::string kind = record ? "PLAYER_MOVE" : "PASS_TURN";
                            const std::string payload =
                                record ? *record : std::to_string(mover + 1);
                            const auto sent = Clock::now();
                            from.send(R"({"type":"relay","matchId":")" + match + R"(","kind":")" +
                                      kind + R"(","payload":")" + payload + "\"}");
                            to.next("relay");
                            mine.push_back(
                                std::chrono::duration<double, std::milli>(Clock::now() - sent)
                                    .count());
                            if (record)
                                state->applyRecord(mover, payload);
                            else
                                state->applyPass(mover, payload);
                            ++relayed;
                        }
                        ++matches;
                    }
                    std::lock_guard<std::mutex> hold(lock);
                    latencies.insert(latencies.end(), mine.begin(), mine.end());
                });
            for (auto& t : threads) t.join();
        }
        const double playSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf(
            "matches: %ld whole matches, %ld relayed records in %.2f s = %.0f /s with %d "
            "matches in flight; send-to-receipt p50 %.3f ms, p99 %.3f ms\n",
            matches.load(), relayed.load(), playSeconds, relayed / playSeconds, pairs,
            percentile(latencies, 0.5), percentile(latencies, 0.99));
    }

    // Redis publish/subscribe, the same pattern: `pairs` publisher-subscriber pairs, one
    // message in flight each, messages of a relay's size.
    if (std::system("command -v redis-server >/dev/null") == 0) {
        const unsigned short rport = freePort();
        Child redis({"redis-server", "--port", std::to_string(rport), "--bind", "127.0.0.1",
                     "--save", "", "--appendonly", "no", "--dir", dir.string()});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string message(170, 'm');
        std::mutex lock;
        std::vector<double> latencies;
        std::atomic<long> delivered{0};
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int p = 0; p < pairs; ++p)
            threads.emplace_back([&, p] {
                redisContext* pub = redisConnect("127.0.0.1", rport);
                redisContext* sub = redisConnect("127.0.0.1", rport);
                if (!pub || pub->err || !sub || sub->err) return;
                const std::string channel = "load:" + std::to_string(p);
                freeReplyObject(redisCommand(sub, "SUBSCRIBE %s", channel.c_str()));
                std::vector<double> mine;
                while (Clock::now() < end) {
                    const auto sent = Clock::now();
                    freeReplyObject(redisCommand(pub, "PUBLISH %s %b", channel.c_str(),
                                                 message.data(), message.size()));
                    void* reply = nullptr;
                    if (redisGetReply(sub, &reply) != REDIS_OK) break;
                    freeReplyObject(reply);
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    ++delivered;
                }
                redisFree(pub);
                redisFree(sub);
                std::lock_guard<std::mutex> hold(lock);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        for (auto& t : threads) t.join();
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf(
            "redis pub/sub: %ld messages of %zu bytes in %.2f s = %.0f /s with %d in flight; "
            "p50 %.3f ms, p99 %.3f ms\n",
            delivered.load(), message.size(), took, delivered / took, pairs,
            percentile(latencies, 0.5), percentile(latencies, 0.99));
    } else {
        std::printf("redis pub/sub: skipped, redis-server is not installed\n");
    }
    std::filesystem::remove_all(dir);
    return status;
}
