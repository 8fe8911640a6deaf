// Online play on a bad network. Real quintara-server processes, headless games whose every
// connection (HTTP and WebSocket) passes a seeded fault proxy: a delay on every chunk, cuts
// of the link that resume or end in a reset, resets in the middle of a send. Real-time
// matches of two and room matches of two and four are played by taps, several at once, each
// through a proxy of its own; one real-time match goes on while Redis (shared by two server
// processes) is killed and started again, and one while the server is killed and restarted on
// the same database.
//
// The driver relies on no timing: it polls every game's `match` report, lets the device that
// may move play, runs each game's clock in small steps as real time passes, syncs with a short
// bound (a sync that fails in a cut is no failure), and stops at a real-time deadline. A match
// passes when it ends with the same board and the same winner on every device, the server has
// credited the result exactly once, and no device was unable to move for longer than
// awaySeconds + 5 s while it went on. A failure tells the seed (QUINTARA_NETFAULT_SEED=N runs
// the same schedules again), the faults applied and every device's state.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "FaultProxy.h"
#include "OnlineSupport.h"
#include "PostgresCluster.h"
#include "ProcessSupport.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------------------------------
// What the suite runs: the counts and the faults

constexpr int kRealTimeMatches = 10;     // two players each, all at once
constexpr int kRoomSizes[] = {2, 4, 4};  // one room match each, all at once
constexpr int kAwaySeconds = 20;         // the server's awaySeconds
constexpr std::int64_t kWinCoins = 50;   // the server's onlineWinCoins
constexpr auto kMatchDeadline = 210s;    // real time for one match once dealt
constexpr double kSyncSeconds = 1.5;     // the bound of one sync while the match goes on
constexpr double kLargestStep = 1.0;     // the largest step of a game's clock per poll
constexpr int kKillAfterPlays = 8;       // plays before Redis or the server is killed
constexpr auto kRedisDownFor = 4s;
constexpr auto kServerDownFor = 2s;
constexpr std::uint64_t kDefaultSeed = 7100;

// The network of the real-time and room matches.
FaultSettings badNetwork() {
    FaultSettings s;
    s.delay = 150ms;
    s.jitter = 100ms;
    s.betweenFaults = 12s;
    s.cutMin = 1s;
    s.cutMax = 10s;
    s.cutShare = 0.6;
    s.cutThenReset = 0.3;
    s.resetMidSend = 0.5;
    return s;
}

// The network of the kill cases: the delay alone, so that the kill is the fault.
FaultSettings slowNetwork() {
    FaultSettings s = badNetwork();
    s.betweenFaults = 0ms;
    return s;
}

std::string serverSettings() {
    return R"({"awaySeconds":)" + std::to_string(kAwaySeconds) + R"(,"onlineWinCoins":)" +
           std::to_string(kWinCoins) + "}";
}

std::uint64_t baseSeed() {
    const char* env = std::getenv("QUINTARA_NETFAULT_SEED");
    return env ? std::strtoull(env, nullptr, 10) : kDefaultSeed;
}

std::string proxyUrl(const FaultProxy& p) {
    return "http://127.0.0.1:" + std::to_string(p.port());
}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

rapidjson::Document parse(const std::string& text) {
    return parseJson(text);
}

std::string str(const rapidjson::Value& v, const char* key) {
    return textField(v, key);
}

int integer(const rapidjson::Value& v, const char* key, int otherwise = -1) {
    return v.IsObject() && v.HasMember(key) && v[key].IsInt() ? v[key].GetInt() : otherwise;
}

bool flag(const rapidjson::Value& v, const char* key) {
    return v.IsObject() && v.HasMember(key) && v[key].IsBool() && v[key].GetBool();
}

// ---------------------------------------------------------------------------------------
// Devices and what they show

struct Counters {
    std::int64_t coins = -1, wins = -1, losses = -1;
    bool operator==(const Counters&) const = default;
};

Counters countersOf(ServerProcess& server, const std::string& token) {
    auto doc = parse(server.request("GET", "/v1/profile", token).second);
    Counters c;
    if (!doc.IsObject() || !doc.HasMember("player") || !doc["player"].IsObject()) return c;
    const auto& p = doc["player"];
    for (auto [key, field] :
         {std::pair{"coins", &c.coins}, std::pair{"wins", &c.wins}, std::pair{"losses", &c.losses}})
        if (p.HasMember(key) && p[key].IsInt64()) *field = p[key].GetInt64();
    return c;
}

struct Player {
    std::string name;
    std::unique_ptr<OnlineGame> game;
    int chip = 0;
    Style style = Style::Quiet;
    std::string token;
    Counters before;
    Clock::time_point advanced = Clock::now();
};

// One device's match as polled.
struct View {
    bool alive = false, shown = false, over = false, mayMove = false;
    int winner = -1, deck = -1, seconds = -1, chips = 0;
    std::string turn, board;
    rapidjson::Document doc;
};

View viewOf(Player& p) {
    View v;
    v.doc = p.game->match();
    v.alive = v.doc.IsObject();
    v.shown = flag(v.doc, "ok") && v.doc.HasMember("board");
    if (!v.shown) return v;
    v.over = flag(v.doc, "gameOver");
    v.winner = integer(v.doc, "winnerChip");
    v.turn = str(v.doc, "currentTurn");
    v.deck = integer(v.doc, "deckSize");
    v.seconds = integer(v.doc, "moveSeconds");
    v.mayMove = v.doc.HasMember("turnFlags") && v.doc["turnFlags"].IsArray() &&
                !v.doc["turnFlags"].Empty() && v.doc["turnFlags"][0].IsBool() &&
                v.doc["turnFlags"][0].GetBool();
    // Card, chip and sequence flag of every cell; the corners count for everyone, and each
    // device marks them with its own chip.
    for (const auto& c : v.doc["board"].GetArray()) {
        const std::string card = str(c, "card");
        const bool corner = !card.empty() && card[0] == 'j';
        v.board += card;
        if (!corner)
            v.board += ":" + std::to_string(integer(c, "chipOwner")) +
                       (flag(c, "isInSequence") ? "*" : "");
        v.board += " ";
        v.chips += flag(c, "hasChip") && !corner ? 1 : 0;
    }
    return v;
}

std::string describe(const Player& p, const View& v) {
    std::ostringstream out;
    out << "  " << p.name << " (chip " << p.chip << "): ";
    if (!v.alive) return out.str() + "no answer (the game died)\n";
    if (!v.shown) return out.str() + "no match on show: " + str(v.doc, "error") + "\n";
    out << (v.over ? "over, winner " + std::to_string(v.winner) : std::string("going on"))
        << "; turn " << v.turn << (v.mayMove ? " (may move)" : " (may not move)") << ", " << v.chips
        << " chips, deck " << v.deck << ", " << v.seconds << " s left\n";
    return out.str();
}

// The last lines of the game's own log.
std::string logTail(Player& p, std::size_t lines) {
    auto doc = p.game->send(R"({"cmd":"log"})");
    if (!doc.IsObject() || !doc.HasMember("lines") || !doc["lines"].IsArray()) return "";
    const auto all = doc["lines"].GetArray();
    std::string text;
    for (std::size_t i = all.Size() > lines ? all.Size() - lines : 0; i < all.Size(); ++i)
        if (all[static_cast<rapidjson::SizeType>(i)].IsString())
            text +=
                "    " + std::string(all[static_cast<rapidjson::SizeType>(i)].GetString()) + "\n";
    return text;
}

std::string tail(const std::string& text, std::size_t lines) {
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Runs the game's clock as far as real time went since its last step, in one small step.
void step(Player& p) {
    const double real = secondsSince(p.advanced);
    p.advanced = Clock::now();
    p.game->advance(std::clamp(real, 1.0 / 60, kLargestStep));
}

// ---------------------------------------------------------------------------------------
// A match under faults

struct Result {
    std::string label, failure, detail;  // failure empty: the match ended correctly
    double seconds = 0;
    int plays = 0;
    std::size_t faults = 0;
};

Result failed(const std::string& label, const std::string& why, std::uint64_t seed) {
    Result r;
    r.label = label;
    r.failure = why;
    r.detail = "seed " + std::to_string(seed) + "\n";
    return r;
}

struct Match {
    Match(std::string l, std::uint64_t s, ServerProcess& on, std::vector<FaultProxy*> links,
          std::vector<Player> devices)
        : label(std::move(l)),
          seed(s),
          server(&on),
          proxies(std::move(links)),
          players(std::move(devices)) {}
    std::string label;
    std::uint64_t seed = 0;
    ServerProcess* server = nullptr;   // asked directly, never through a proxy
    std::vector<FaultProxy*> proxies;  // switched on while the match is played
    std::vector<Player> players;
    std::function<void(int plays)> during;  // after every poll, with the plays so far
    std::string notes;                      // what `during` did, for the report
};

// How the server's counters of `players` differ from what a result of `winner` gives them.
std::string creditProblem(Match& m, int winner) {
    auto expected = [&](const Player& p) {
        Counters c = p.before;
        if (winner == 0) return c;
        if (p.chip == winner) {
            c.coins += kWinCoins;
            ++c.wins;
        } else {
            ++c.losses;
        }
        return c;
    };
    auto mismatch = [&]() {
        std::string text;
        for (const Player& p : m.players) {
            const Counters now = countersOf(*m.server, p.token), want = expected(p);
            if (now == want) continue;
            text += "  " + p.name + ": wins +" + std::to_string(now.wins - p.before.wins) +
                    ", losses +" + std::to_string(now.losses - p.before.losses) + ", coins +" +
                    std::to_string(now.coins - p.before.coins) + " (expected +" +
                    std::to_string(want.wins - p.before.wins) + ", +" +
                    std::to_string(want.losses - p.before.losses) + ", +" +
                    std::to_string(want.coins - p.before.coins) + ")\n";
        }
        return text;
    };
    // The credit is written in the background: wait for it, then make sure no second comes.
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text = mismatch();
        if (text.empty()) break;
        std::this_thread::sleep_for(200ms);
    }
    if (!text.empty()) return text;
    std::this_thread::sleep_for(2s);
    return mismatch();
}

// Runs `f` on every player at once: a sync that waits out a cut holds up nobody else.
void onEach(std::vector<Player>& players, const std::function<void(Player&)>& f) {
    std::vector<std::thread> threads;
    for (Player& p : players) threads.emplace_back([&f, &p] { f(p); });
    for (std::thread& t : threads) t.join();
}

Result play(Match& m) {
    Result r;
    r.label = m.label;
    const auto start = Clock::now();
    auto progressAt = start;
    double longestStill = 0;
    std::string lastKey;
    for (FaultProxy* p : m.proxies) p->setFaults(true);
    for (Player& p : m.players) p.advanced = Clock::now();
    std::vector<View> views;
    for (;;) {
        views.clear();
        for (Player& p : m.players) views.push_back(viewOf(p));
        std::string key;
        bool allOver = true, dead = false;
        for (const View& v : views) {
            key += v.turn + (v.mayMove ? "+" : "-") + "|" + v.board + "|" + (v.over ? "over" : "") +
                   "\n";
            allOver = allOver && v.over;
            dead = dead || !v.alive;
        }
        if (key != lastKey) {
            lastKey = key;
            progressAt = Clock::now();
        }
        longestStill = std::max(longestStill, secondsSince(progressAt));
        if (dead) {
            r.failure = "a game died";
            break;
        }
        if (allOver) break;
        if (secondsSince(progressAt) > kAwaySeconds + 5) {
            r.failure = "stuck: nothing moved for " + std::to_string(kAwaySeconds + 5) + " s";
            break;
        }
        if (Clock::now() - start > kMatchDeadline) {
            r.failure = "not over by the deadline";
            break;
        }
        for (std::size_t i = 0; i < m.players.size(); ++i) {
            Player& p = m.players[i];
            const View& v = views[i];
            if (!v.shown || v.over || !v.mayMove) continue;
            if (auto chosen = choosePlay(v.doc, p.chip, p.style)) {
                if (p.game->play(*chosen)) ++r.plays;
            } else {
                p.game->advance(31);  // no card fits: the turn passes on time-out
            }
        }
        if (m.during) m.during(r.plays);
        onEach(m.players, [](Player& p) {
            p.game->sync(kSyncSeconds);  // may fail in a cut
            step(p);
        });
    }
    r.seconds = secondsSince(start);
    for (FaultProxy* p : m.proxies) p->setFaults(false);
    // The network is sound again: what is still on its way arrives.
    for (int i = 0; i < 3; ++i) {
        std::atomic<bool> synced = true;
        onEach(m.players, [&](Player& p) {
            if (!p.game->sync(3)) synced = false;
            p.game->advance(0.5);
        });
        if (synced && i > 0) break;
    }
    views.clear();
    for (Player& p : m.players) views.push_back(viewOf(p));
    if (r.failure.empty()) {
        bool sameBoard = true, sameWinner = true, allOver = true;
        for (const View& v : views) {
            sameBoard = sameBoard && v.board == views[0].board;
            sameWinner = sameWinner && v.winner == views[0].winner;
            allOver = allOver && v.over;
        }
        if (!allOver)
            r.failure = "not over on every device once the network was sound";
        else if (!sameBoard)
            r.failure = "diverged: the boards differ";
        else if (!sameWinner)
            r.failure = "different winners";
        else if (const std::string credit = creditProblem(m, views[0].winner); !credit.empty())
            r.failure = "credited wrongly (winner chip " + std::to_string(views[0].winner) +
                        "):\n" + credit;
    }
    for (FaultProxy* p : m.proxies) r.faults += p->faultsApplied();
    if (!r.failure.empty()) {
        std::ostringstream out;
        out << "seed " << m.seed << ", " << r.plays << " plays in " << static_cast<int>(r.seconds)
            << " s, longest without progress " << static_cast<int>(longestStill) << " s\n"
            << m.notes;
        for (std::size_t i = 0; i < m.players.size(); ++i)
            out << describe(m.players[i], views[i]) << logTail(m.players[i], 8);
        for (std::size_t i = 1; i < views.size(); ++i)
            if (views[i].board != views[0].board)
                out << "  board of " << m.players[0].name << ": " << views[0].board << "\n"
                    << "  board of " << m.players[i].name << ": " << views[i].board << "\n";
        for (FaultProxy* p : m.proxies) out << p->describe();
        out << "  the server's last lines:\n" << tail(m.server->log(), 12);
        r.detail = out.str();
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Setting matches up (through the proxies, with faults still off)

// Both devices ask for a real-time match; the first one in the queue deals. "" when both
// show the dealt match.
std::string startRealTime(Match& m) {
    for (Player& p : m.players)
        if (!p.game->playOnline()) return p.name + " could not ask for a match";
    for (int i = 0; i < 40; ++i) {
        bool dealt = true;
        for (Player& p : m.players) {
            auto v = viewOf(p);
            dealt = dealt && v.shown && v.doc.HasMember("hand") && v.doc["hand"].Size() == 7;
        }
        if (dealt) break;
        for (Player& p : m.players) {
            p.game->sync(3);
            p.game->advance(0.5);
        }
    }
    for (Player& p : m.players) {
        if (!viewOf(p).shown) return p.name + " shows no match";
        p.game->advance(2);  // the table's slide and the hands' flight
        p.chip = flag(p.game->shared(), "isMaster") ? 1 : 2;
        p.style = p.chip == 1 ? Style::Builder : Style::Quiet;
        p.token = p.game->token();
        p.before = countersOf(*m.server, p.token);
    }
    if (m.players[0].chip + m.players[1].chip != 3) return "not one master and one guest";
    return "";
}

// A room of the players, created by the first and joined by the others through the server's
// API, and its match opened on every device as the rooms screen opens it: the creator deals.
std::string startRoom(Match& m) {
    ServerProcess& server = *m.server;
    for (Player& p : m.players) {
        if (!p.game->sync(10)) return p.name + " did not sign in";
        p.game->advance(3);
        p.token = p.game->token();
    }
    Player& creator = m.players[0];
    auto [status, body] =
        server.request("POST", "/v1/rooms", creator.token, R"({"title":")" + m.label + "\"}");
    if (status != 200) return "no room: " + body;
    const std::string room = str(parse(body)["room"], "roomId");
    std::vector<std::string> services, invitations;
    for (Player& p : m.players) {
        auto profile = parse(server.request("GET", "/v1/profile", p.token).second);
        services.push_back(str(profile["player"], "serviceId"));
        invitations.push_back(str(profile["player"], "invitationId"));
    }
    std::string ids;
    for (std::size_t i = 1; i < invitations.size(); ++i)
        ids += (ids.empty() ? "\"" : ",\"") + invitations[i] + "\"";
    if (server
            .request("POST", "/v1/rooms/" + room + "/invitations", creator.token,
                     R"({"invitationIds":[)" + ids + "]}")
            .first != 200)
        return "the invitations were refused";
    for (std::size_t i = 1; i < m.players.size(); ++i)
        if (server
                .request("POST", "/v1/invitations/" + room, m.players[i].token,
                         R"({"status":"accepted"})")
                .first != 200)
            return m.players[i].name + " could not accept";
    auto open = [&](Player& p, int myTurn, const std::vector<std::string>& names,
                    const std::vector<std::string>& others) {
        std::string n, o;
        for (const auto& x : names) n += (n.empty() ? "\"" : ",\"") + x + "\"";
        for (const auto& x : others) o += (o.empty() ? "\"" : ",\"") + x + "\"";
        return p.game->ok(R"({"cmd":"debug.openRoomMatch","roomId":")" + room + R"(","names":[)" +
                          n + R"(],"myTurn":)" + std::to_string(myTurn) + R"(,"creator":)" +
                          (myTurn == 0 ? "true" : "false") + R"(,"recipients":[)" + o + "]}");
    };
    auto seatOf = [&](Player& p) {
        auto d = parse(server.request("GET", "/v1/rooms/" + room + "/match", p.token).second);
        return integer(d, "mySeat");
    };
    std::vector<std::string> names;
    for (Player& p : m.players) names.push_back(p.name);
    if (!open(creator, 0, names, {services.begin() + 1, services.end()}))
        return "the creator could not open the match";
    for (int i = 0; i < 10 && seatOf(creator) != 0; ++i) {
        creator.game->sync(3);
        creator.game->advance(1);
    }
    // Seats follow the stored match; names and recipients go in seat order.
    std::vector<int> seats;
    for (Player& p : m.players) seats.push_back(seatOf(p));
    const int count = static_cast<int>(m.players.size());
    std::vector<std::string> bySeat(m.players.size());
    for (int i = 0; i < count; ++i) {
        if (seats[i] < 0 || seats[i] >= count) return m.players[i].name + " has no seat";
        bySeat[static_cast<std::size_t>(seats[i])] = m.players[i].name;
    }
    for (int i = 0; i < count; ++i) {
        Player& p = m.players[static_cast<std::size_t>(i)];
        p.chip = count == 4 ? seats[i] % 2 + 1 : seats[i] + 1;
        p.style = p.chip == 1 ? Style::Builder : Style::Quiet;
        if (i == 0) continue;
        std::vector<std::string> others;
        for (int k = 0; k < count; ++k)
            if (k != i) others.push_back(services[static_cast<std::size_t>(k)]);
        if (!open(p, seats[i], bySeat, others)) return p.name + " could not open the match";
    }
    for (int i = 0; i < 10; ++i) {
        bool shown = true;
        for (Player& p : m.players) {
            p.game->sync(3);
            p.game->advance(1);
            shown = shown && viewOf(p).shown;
        }
        if (shown) break;
    }
    for (Player& p : m.players) {
        if (!viewOf(p).shown) return p.name + " shows no match";
        p.before = countersOf(server, p.token);
    }
    return "";
}

std::vector<Player> playersNamed(const std::vector<std::string>& names, const std::string& url,
                                 std::uint64_t seed) {
    std::vector<Player> players;
    for (const std::string& n : names) {
        Player p;
        p.name = n;
        p.game = std::make_unique<OnlineGame>(
            url, n, std::vector<std::string>{"--seed", std::to_string(seed)});
        players.push_back(std::move(p));
    }
    return players;
}

// ---------------------------------------------------------------------------------------
// Running many at once, and the report

// Runs every case on a thread of its own and reports them: one line each on the standard
// output, and a failure with the details of each one that did not end correctly.
void runAll(const std::string& kind, std::vector<std::function<Result()>> cases) {
    std::vector<Result> results(cases.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i)
        threads.emplace_back([&, i] { results[i] = cases[i](); });
    for (std::thread& t : threads) t.join();
    int good = 0;
    for (const Result& r : results) {
        good += r.failure.empty() ? 1 : 0;
        std::printf("%-16s %s in %.0f s, %d plays, %zu faults%s%s\n", r.label.c_str(),
                    r.failure.empty() ? "ended correctly" : "FAILED", r.seconds, r.plays, r.faults,
                    r.failure.empty() ? "" : ": ",
                    r.failure.substr(0, r.failure.find('\n')).c_str());
    }
    std::printf("%s: %d of %zu ended correctly\n", kind.c_str(), good, results.size());
    std::fflush(stdout);
    for (const Result& r : results)
        if (!r.failure.empty()) ADD_FAILURE() << r.label << ": " << r.failure << "\n" << r.detail;
}

// redis-server on a Unix socket in `dir` (no port to pick), without persistence.
class RedisOnSocket {
  public:
    explicit RedisOnSocket(const std::filesystem::path& dir)
        : dir_(dir), path_((dir / "redis.sock").string()) {}
    const std::string& path() const { return path_; }
    void kill() { child_.reset(); }
    // False when it did not answer within 5 s.
    bool start() {
        namespace ts = quintara::server::test_support;
        child_ = std::make_unique<ts::Child>(
            std::vector<std::string>{"redis-server", "--port", "0", "--unixsocket", path_, "--save",
                                     "", "--appendonly", "no", "--dir", dir_.string()});
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(50ms);
            ts::net::io_context ioc;
            ts::net::local::stream_protocol::socket s(ioc);
            boost::system::error_code ec;
            s.connect(ts::net::local::stream_protocol::endpoint(path_), ec);
            if (!ec) return true;
        }
        return false;
    }

  private:
    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<quintara::server::test_support::Child> child_;
};

}  // namespace

TEST(NetworkFaults, RealTimeMatchesEndAlikeOnEveryDeviceAndAreCreditedOnce) {
    const std::uint64_t base = baseSeed();
    std::vector<std::function<Result()>> cases;
    for (int i = 0; i < kRealTimeMatches; ++i)
        cases.push_back([i, seed = base + static_cast<std::uint64_t>(i)] {
            const std::string label = "real-time " + std::to_string(i + 1);
            ServerProcess server("netfault-rt" + std::to_string(i), serverSettings());
            if (server.port() == 0) return failed(label, "quintara-server did not start", seed);
            FaultProxy link(label, server.port(), seed, badNetwork());
            const std::string n = std::to_string(i);
            Match m{label,
                    seed,
                    server,
                    {&link},
                    playersNamed({"Ann" + n, "Bob" + n}, proxyUrl(link), seed)};
            if (std::string why = startRealTime(m); !why.empty())
                return failed(label, "no match: " + why, seed);
            return play(m);
        });
    runAll("real-time matches", std::move(cases));
}

TEST(NetworkFaults, RoomMatchesEndAlikeOnEveryDeviceAndAreCreditedOnce) {
    const std::uint64_t base = baseSeed() + 100;
    std::vector<std::function<Result()>> cases;
    int k = 0;
    for (int size : kRoomSizes) {
        const int i = k++;
        cases.push_back([i, size, seed = base + static_cast<std::uint64_t>(i)] {
            const std::string label =
                "room of " + std::to_string(size) + " #" + std::to_string(i + 1);
            ServerProcess server("netfault-room" + std::to_string(i), serverSettings());
            if (server.port() == 0) return failed(label, "quintara-server did not start", seed);
            FaultProxy link(label, server.port(), seed, badNetwork());
            std::vector<std::string> names;
            for (int p = 0; p < size; ++p)
                names.push_back(std::string(1, static_cast<char>('P' + p)) + "oom" +
                                std::to_string(i));
            Match m{label, seed, server, {&link}, playersNamed(names, proxyUrl(link), seed)};
            if (std::string why = startRoom(m); !why.empty())
                return failed(label, "no match: " + why, seed);
            return play(m);
        });
    }
    runAll("room matches", std::move(cases));
}

TEST(NetworkFaults, AMatchAcrossTwoProcessesSurvivesRedisKilledAndStartedAgain) {
    namespace ts = quintara::server::test_support;
    auto& pg = ts::PostgresCluster::shared();
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.whyNot();
    if (!ts::RedisServer::installed()) GTEST_SKIP() << "redis-server is not installed";
    const std::string db = pg.freshDatabase();
    ASSERT_FALSE(db.empty());
    const std::filesystem::path dir = freshDataDir("netfault-redis");
    const std::uint64_t seed = baseSeed() + 200;
    runAll("Redis killed mid-match", {[&] {
               const std::string label = "redis kill";
               RedisOnSocket redis(dir);
               if (!redis.start()) return failed(label, "redis-server did not start", seed);
               // The servers reach Redis through a proxy on a port of its own: Redis itself
               // listens on a socket file, which it takes again when it starts again.
               FaultProxy redisLink("redis", redis.path(), seed, {});
               const std::string url = "redis://127.0.0.1:" + std::to_string(redisLink.port());
               ServerProcess one("netfault-redis-one", serverSettings(), db, {"--redis", url});
               ServerProcess two("netfault-redis-two", serverSettings(), db, {"--redis", url});
               if (one.port() == 0 || two.port() == 0)
                   return failed(label, "quintara-server did not start", seed);
               FaultProxy toOne("redis-one", one.port(), seed + 1, slowNetwork());
               FaultProxy toTwo("redis-two", two.port(), seed + 2, slowNetwork());
               Match m{label, seed, one, {&toOne, &toTwo}, {}};
               auto first = playersNamed({"Ada"}, proxyUrl(toOne), seed);
               auto second = playersNamed({"Ben"}, proxyUrl(toTwo), seed);
               m.players.push_back(std::move(first[0]));
               m.players.push_back(std::move(second[0]));
               if (std::string why = startRealTime(m); !why.empty())
                   return failed(label, "no match: " + why, seed);
               std::optional<Clock::time_point> killedAt;
               bool back = false;
               m.during = [&](int plays) {
                   if (!killedAt && plays >= kKillAfterPlays) {
                       redis.kill();
                       killedAt = Clock::now();
                       m.notes += "  Redis killed after " + std::to_string(plays) + " plays\n";
                   } else if (killedAt && !back && Clock::now() - *killedAt >= kRedisDownFor) {
                       back = redis.start();
                       m.notes += std::string("  Redis ") +
                                  (back ? "started again" : "did not start again") + " after " +
                                  std::to_string(plays) + " plays\n";
                   }
               };
               Result r = play(m);
               if (!killedAt && r.failure.empty())
                   r.failure = "the match ended before Redis was killed";
               return r;
           }});
    std::filesystem::remove_all(dir);
}

TEST(NetworkFaults, AMatchSurvivesTheServerKilledAndRestartedOnItsDatabase) {
    const std::uint64_t seed = baseSeed() + 300;
    runAll(
        "server killed mid-match", {[&] {
            const std::string label = "server kill";
            ServerProcess server("netfault-kill", serverSettings());
            if (server.port() == 0) return failed(label, "quintara-server did not start", seed);
            // The games keep the proxy's address whatever port the server has after.
            FaultProxy link(label, server.port(), seed, slowNetwork());
            Match m{
                label, seed, server, {&link}, playersNamed({"Cid", "Dot"}, proxyUrl(link), seed)};
            if (std::string why = startRealTime(m); !why.empty())
                return failed(label, "no match: " + why, seed);
            std::optional<Clock::time_point> killedAt;
            bool back = false;
            m.during = [&](int plays) {
                if (!killedAt && plays >= kKillAfterPlays) {
                    server.kill();
                    killedAt = Clock::now();
                    m.notes += "  the server killed after " + std::to_string(plays) + " plays\n";
                } else if (killedAt && !back && Clock::now() - *killedAt >= kServerDownFor) {
                    const unsigned short before = server.port();
                    back = server.restart();
                    if (server.port() != before) link.setTarget(server.port());
                    const std::string where =
                        server.port() == before
                            ? "on the same port"
                            : "on another port, " + std::to_string(server.port());
                    m.notes += "  the server " +
                               (back ? "restarted " + where : std::string("did not restart")) +
                               " after " + std::to_string(plays) + " plays\n";
                    std::printf("server kill: restarted %s\n", back ? where.c_str() : "never");
                }
            };
            Result r = play(m);
            if (!killedAt && r.failure.empty())
                r.failure = "the match ended before the server was killed";
            return r;
        }});
}
