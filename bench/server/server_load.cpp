// server_load: a bounded load generator for quintara-server over the real protocol, on
// loopback only. It starts its own server (a throw-away SQLite database in a temporary
// folder, limits raised, pinned to the --cores most idle CPUs), then: signs in N devices over
// keep-alive connections (sign-ins/s, and per second of the server's CPU time); opens one WebSocket
// per device, the file limit raised within the hard limit, and reads the server's resident
// memory before and after (memory per open socket); pairs devices and plays whole matches,
// each move a checked record relayed to the opponent (relayed records/s, p50/p99 from send
// to receipt); and, when redis-server is installed, Redis publish/subscribe with the same
// message size and one subscriber per message, then two server processes sharing one
// database through Redis with every match split across them (relayed records/s, and the
// pushes each process was handed). Every count and the run time are bounded by the
// options; everything it starts is stopped at the end.
#include <hiredis/hiredis.h>
#include <rapidjson/document.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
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

// User and system CPU seconds the process has used so far (all its threads).
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15) ticks += std::atof(f.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Idle time of each CPU so far (/proc/stat), by CPU number.
std::map<int, long long> idleTicks() {
    std::map<int, long long> out;
    std::ifstream in("/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(line[3])) continue;
        std::istringstream f(line.substr(3));
        int cpu = 0;
        long long user = 0, nice = 0, system = 0, idle = 0;
        f >> cpu >> user >> nice >> system >> idle;
        out[cpu] = idle;
    }
    return out;
}

// Pins every thread of the process to the `cores` CPUs it may use that were the most idle
// over the last half second (the machine is shared); false when it cannot. Threads started
// later inherit it from the thread that starts them.
bool pin(pid_t pid, int cores) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    if (::sched_getaffinity(pid, sizeof allowed, &allowed) != 0) return false;
    const auto before = idleTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto after = idleTicks();
    std::vector<std::pair<long long, int>> idle;  // (idle ticks, cpu), most idle first
    for (const auto& [cpu, ticks] : after)
        if (cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed) && before.count(cpu))
            idle.emplace_back(ticks - before.at(cpu), cpu);
    std::sort(idle.rbegin(), idle.rend());
    if (static_cast<int>(idle.size()) < cores) return false;
    for (int i = 0; i < cores; ++i) CPU_SET(idle[static_cast<std::size_t>(i)].second, &chosen);
    std::error_code ec;
    bool all = true;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        all = ::sched_setaffinity(std::atoi(task.path().filename().c_str()), sizeof chosen,
                                  &chosen) == 0 &&
              all;
    return all && !ec;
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

// Plays whole two-player matches, `pairs` at a time for `seconds`, with the first device of
// pair p connected to portA and the second to portB.
struct Play {
    long records = 0, matches = 0;
    double seconds = 0;
    std::vector<double> latencies;  // send to receipt, ms
};
Play play(unsigned short portA, unsigned short portB, const std::vector<std::string>& tokens,
          int pairs, int seconds) {
    std::mutex lock;
    Play out;
    std::atomic<long> relayed{0}, matches{0};
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < pairs; ++p)
        threads.emplace_back([&, p] {
            Socket a(portA, tokens[static_cast<std::size_t>(2 * p)]);
            Socket b(portB, tokens[static_cast<std::size_t>(2 * p + 1)]);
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
                a.send(R"({"type":"deal","matchId":")" + match + R"(","list":")" +
                       firstCardsDeal(15) + "\"}");
                b.next("deal");
                auto state =
                    MatchState::fromDealList(CardLayout::shipped(), 2, std::vector<int>(15, 0));
                while (!state->over()) {
                    const int mover = state->toMove();
                    Socket& from = mover == 0 ? a : b;
                    Socket& to = mover == 0 ? b : a;
                    const auto record = legalRecord(state.value(), mover);
                    const std::string kind = record ? "PLAYER_MOVE" : "PASS_TURN";
                    const std::string payload = record ? *record : std::to_string(mover + 1);
                    const auto sent = Clock::now();
                    from.send(R"({"type":"relay","matchId":")" + match + R"(","kind":")" + kind +
                              R"(","payload":")" + payload + "\"}");
                    to.next("relay");
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    if (record)
                        state->applyRecord(mover, payload);
                    else
                        state->applyPass(mover, payload);
                    ++relayed;
                }
                ++matches;
            }
            std::lock_guard<std::mutex> hold(lock);
            out.latencies.insert(out.latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads) t.join();
    out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    out.records = relayed;
    out.matches = matches;
    return out;
}

void report(const char* what, const Play& r, int pairs, double cpu) {
    std::printf(
        "%s: %ld whole matches, %ld relayed records in %.2f s = %.0f /s with %d matches in "
        "flight (%.0f per second of server CPU); send-to-receipt p50 %.3f ms, p99 %.3f ms\n",
        what, r.matches, r.records, r.seconds, r.records / r.seconds, pairs,
        cpu > 0 ? r.records / cpu : 0.0, percentile(r.latencies, 0.5),
        percentile(r.latencies, 0.99));
}

// Signs `devices` devices in over `connections` keep-alive connections; their tokens.
std::vector<std::string> signIn(unsigned short port, int devices, int connections) {
    std::vector<std::string> tokens(static_cast<std::size_t>(devices));
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t)
        threads.emplace_back([&, t] {
            Http h(port);
            for (int i = t; i < devices; i += connections) {
                rapidjson::Document d;
                d.Parse(h.post("/v1/sign-in", R"({"deviceId":"load-)" + std::to_string(i) +
                                                  R"(","name":"Player )" + std::to_string(i) +
                                                  "\"}")
                            .c_str());
                if (!d.IsObject() || !d.HasMember("token")) {
                    std::fprintf(stderr, "a sign-in was refused\n");
                    std::exit(1);
                }
                tokens[static_cast<std::size_t>(i)] = d["token"].GetString();
            }
        });
    for (auto& t : threads) t.join();
    return tokens;
}

bool waitForPort(unsigned short port) {
    for (int i = 0; i < 100; ++i) {
        net::io_context ioc;
        tcp::socket s(ioc);
        beast::error_code ec;
        s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
        if (!ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Redis publish/subscribe in the pattern of the relay: `pairs` publisher-subscriber pairs,
// one message of a relay's size in flight each.
void redisPubSub(unsigned short port, int pairs, int seconds) {
    const std::string message(170, 'm');
    std::mutex lock;
    std::vector<double> latencies;
    std::atomic<long> delivered{0};
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < pairs; ++p)
        threads.emplace_back([&, p] {
            redisContext* pub = redisConnect("127.0.0.1", port);
            redisContext* sub = redisConnect("127.0.0.1", port);
            if (!pub || pub->err || !sub || sub->err) return;
            const std::string channel = "load:" + std::to_string(p);
            freeReplyObject(redisCommand(sub, "SUBSCRIBE %s", channel.c_str()));
            std::vector<double> mine;
            while (Clock::now() < end) {
                const auto sent = Clock::now();
                freeReplyObject(redisCommand(pub, "PUBLISH %s %b", channel.c_str(), message.data(),
                                             message.size()));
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
        delivered.load(), message.size(), took, delivered / took, pairs, percentile(latencies, 0.5),
        percentile(latencies, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Load generator for quintara-server over loopback (bounded in count and time)."};
    int devices = 2000, sockets = 2000, pairs = 16, seconds = 10, connections = 16, cores = 2,
        threads = 2;
    app.add_option("--devices", devices, "devices to sign in")->check(CLI::Range(2, 20000));
    app.add_option("--sockets", sockets, "WebSockets to hold open at once")
        ->check(CLI::Range(0, 20000));
    app.add_option("--pairs", pairs, "matches played at the same time")->check(CLI::Range(1, 256));
    app.add_option("--seconds", seconds, "seconds of match play (and of Redis)")
        ->check(CLI::Range(1, 60));
    app.add_option("--connections", connections, "keep-alive connections signing in")
        ->check(CLI::Range(1, 256));
    app.add_option("--cores", cores, "CPUs the server may use (0: all)")->check(CLI::Range(0, 256));
    app.add_option("--threads", threads, "the server's ioThreads")->check(CLI::Range(1, 64));
    CLI11_PARSE(app, argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    devices = std::max(devices, 2 * pairs);
    sockets = std::min(sockets, devices);

    // Every socket costs a descriptor here and one in the server, which inherits the limit.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t wanted = static_cast<rlim_t>(sockets) + 256;
    const bool socketsFit = files.rlim_max == RLIM_INFINITY || files.rlim_max >= wanted;
    if (socketsFit && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        files.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    const auto dir =
        std::filesystem::temp_directory_path() / ("quintara-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json")
        << R"({"requestsPerSecond": 1000000, "requestBurst": 1000000, "maxConnections": 30000,)"
        << R"( "ioThreads": )" << threads << "}";
    const std::string settings = (dir / "settings.json").string();
    std::printf("quintara-server load (loopback; %u CPUs seen, the machine is shared)\n",
                std::thread::hardware_concurrency());
    {
        ServerProcess server(dir, "sqlite:" + (dir / "load.db").string(), {"--settings", settings});
        const unsigned short port = server.port();
        if (port == 0) {
            std::fprintf(stderr, "the server did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // every thread started
        const bool pinned = cores > 0 && pin(server.pid(), cores);
        std::printf("server: %d io threads on %s\n", threads,
                    pinned ? (std::to_string(cores) + " CPUs").c_str() : "any CPU");
        double cpu0 = cpuSeconds(server.pid());
        auto t0 = Clock::now();
        const std::vector<std::string> tokens = signIn(port, devices, connections);
        const double signInSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = cpuSeconds(server.pid()) - cpu0;
        std::printf(
            "sign-ins: %d over %d connections in %.2f s = %.0f /s; server CPU %.2f s = %.0f "
            "per CPU second (SQLite, synchronous=FULL, group commit)\n",
            devices, connections, signInSeconds, devices / signInSeconds, cpu,
            cpu > 0 ? devices / cpu : 0.0);

        // Open sockets and the server's memory.
        if (!socketsFit) {
            std::printf(
                "open sockets: skipped, %d need %lu descriptors but the hard limit is %lu\n",
                sockets, static_cast<unsigned long>(wanted),
                static_cast<unsigned long>(files.rlim_max));
        } else if (sockets > 0) {
            const long before = rssKb(server.pid());
            net::io_context idle;
            std::vector<std::unique_ptr<Socket>> open;
            t0 = Clock::now();
            for (int i = 0; i < sockets; ++i)
                open.push_back(
                    std::make_unique<Socket>(port, tokens[static_cast<std::size_t>(i)], &idle));
            const double took = std::chrono::duration<double>(Clock::now() - t0).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long after = rssKb(server.pid());
            std::printf(
                "open sockets: %d (opened in %.2f s), server RSS %ld -> %ld KiB = %.1f KiB per "
                "socket, %.0f MB in all\n",
                sockets, took, before, after, static_cast<double>(after - before) / sockets,
                static_cast<double>(after) / 1024.0);
        }

        if (pinned) pin(server.pid(), cores);  // threads started since
        cpu0 = cpuSeconds(server.pid());
        const Play local = play(port, port, tokens, pairs, seconds);
        report("matches", local, pairs, cpuSeconds(server.pid()) - cpu0);
    }

    if (std::system("command -v redis-server >/dev/null") != 0) {
        std::printf("redis: skipped, redis-server is not installed\n");
        std::filesystem::remove_all(dir);
        return 0;
    }
    const unsigned short rport = freePort();
    Child redis({"redis-server", "--port", std::to_string(rport), "--bind", "127.0.0.1", "--save",
                 "", "--appendonly", "no", "--dir", dir.string()});
    if (!waitForPort(rport)) {
        std::printf("redis: skipped, redis-server did not start\n");
        std::filesystem::remove_all(dir);
        return 0;
    }
    redisPubSub(rport, pairs, seconds);
    // Two processes through Redis, one SQLite file between them (one host): the first device
    // of every pair on the first process, the second on the other.
    {
        const std::string db = "sqlite:" + (dir / "cluster.db").string();
        const std::string url = "redis://127.0.0.1:" + std::to_string(rport);
        ServerProcess one(dir, db, {"--settings", settings, "--redis", url});
        ServerProcess two(dir, db, {"--settings", settings, "--redis", url});
        if (one.port() == 0 || two.port() == 0) {
            std::fprintf(stderr, "the cluster's servers did not start\n");
            return 1;
        }
        if (cores > 0) {
            pin(one.pid(), cores);
            pin(two.pid(), cores);
        }
        const std::vector<std::string> tokens = signIn(one.port(), 2 * pairs, 4);
        const double cpu0 = cpuSeconds(one.pid()) + cpuSeconds(two.pid());
        const Play split = play(one.port(), two.port(), tokens, pairs, seconds);
        report("matches across two processes", split, pairs,
               cpuSeconds(one.pid()) + cpuSeconds(two.pid()) - cpu0);
        std::printf(
            "pushes handed to each process by the fan-out: %.0f and %.0f (%ld records relayed)\n",
            metric(one.port(), "quintara_pushes_total"),
            metric(two.port(), "quintara_pushes_total"), split.records);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
