/*
 * Starts a real server and headless games as child processes for the online tests, and drives both
 * from outside. A ServerProcess passes the server its command line, learns the port from a file
 * the server writes, and then sends it plain HTTP requests. An OnlineGame turns each action into a
 * one-line JSON command for its GameProcess and reads the JSON reply. Between them, choosePlay
 * turns a game's `match` report into a hand index and a board cell, which OnlineGame::play taps.
 * Both classes keep their argument list and data folder for their whole life, so a restart finds
 * the earlier state, and their destructors delete the folder.
 */
#include "OnlineSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

// A failed start does not throw: port() is then 0, and callers must test it before they use the
// server.
ServerProcess::ServerProcess(const std::string& name, const std::string& settingsJson,
                             const std::string& db, std::vector<std::string> extra)
    : dir_(freshDataDir("server-" + name)) {
    const std::string settings = (dir_ / "settings.json").string();
    // The game's own board layout and draw pile, which the server checks moves against.
    args_ = {QUINTARA_SERVER_BINARY,
             "--db",
             db.empty() ? "sqlite:" + (dir_ / "q.db").string() : db,
             "--port-file",
             (dir_ / "port").string(),
             "--cards",
             gameAssets() + "/card.plist"};
    if (!settingsJson.empty()) {
        std::ofstream(settings) << settingsJson;
        args_.insert(args_.end(), {"--settings", settings});
    }
    args_.insert(args_.end(), extra.begin(), extra.end());
    launch("127.0.0.1:0");
}

// Starts the server with args_ and waits up to 5 s (200 polls of 25 ms) for a port number. On a
// time-out port_ stays 0 but pid_ stays set, so kill() or the destructor can still end the child.
void ServerProcess::launch(const std::string& listen) {
    const std::string portFile = (dir_ / "port").string();
    std::error_code ignored;
    // A port file left by the previous run would be read at once as the new port, so it goes
    // before the fork.
    fs::remove(portFile, ignored);
    port_ = 0;
    std::vector<std::string> args = args_;
    // Goes in after the program path, which has to stay first as argv[0]. Only the copy changes,
    // so args_ does not collect a --listen at each restart.
    args.insert(args.begin() + 1, {"--listen", listen});
    const std::string logFile = (dir_ / "log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Appending keeps the lines of earlier runs, so log() covers the time before a restart
        // too.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(log, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    for (int i = 0; i < 200 && port_ == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(portFile);
        in >> port_;
        // WNOHANG asks without waiting whether the child has ended. If it has, this call also
        // reaps it, and pid_ must be cleared so that no later signal goes to a number the system
        // may have reused.
        if (port_ == 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;  // it did not start (the address is taken)
            break;
        }
    }
}

void ServerProcess::kill() {
    // The guard matters: to ::kill a pid of -1 means every process it may signal, and 0 means the
    // whole process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool ServerProcess::restart() {
    kill();
    launch("127.0.0.1:0");
    return port_ != 0;
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // Runs after the wait above, so the server no longer has its database or log open in the
    // folder. The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string ServerProcess::log() const {
    std::ifstream in(dir_ / "log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens a new connection for each call and blocks until the answer is read. A status of 0 means
// that no HTTP answer came, and the second value is then the error text instead of a body.
std::pair<int, std::string> ServerProcess::request(const std::string& method,
                                                   const std::string& target,
                                                   const std::string& token,
                                                   const std::string& body,
                                                   const std::string& actionId) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    stream.socket().connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
    if (ec) return {0, ec.message()};
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    if (!actionId.empty()) req.set("Action-Id", actionId);
    req.body() = body;
    // Sets Content-Length from the body, so it has to follow the assignment of the body.
    req.prepare_payload();
    http::write(stream, req, ec);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    // Skipped after a failed write, so the error reported below is the first one.
    if (!ec) http::read(stream, buffer, res, ec);
    if (ec) return {0, ec.message()};
    return {static_cast<int>(res.result_int()), res.body()};
}

// ---------------------------------------------------------------------------------------
// Choosing a play

namespace {

struct Cell {
    std::string card;
    int owner = 0;
    bool chip = false;
};

// Gives an empty list when there is no board array, which choosePlay rejects by its size. Each
// entry must have the three fields with these types, since the getters do not convert.
std::vector<Cell> cellsOf(const rapidjson::Value& match) {
    std::vector<Cell> cells;
    if (!match.IsObject() || !match.HasMember("board") || !match["board"].IsArray()) return cells;
    for (const auto& c : match["board"].GetArray())
        cells.push_back({c["card"].GetString(), c["chipOwner"].GetInt(), c["hasChip"].GetBool()});
    return cells;
}

bool corner(const Cell& c) {
    return !c.card.empty() && c.card[0] == 'j';
}

// The longest line of `chip` (corners count) through cell (x, y) if a chip went there.
int lineThrough(const std::vector<Cell>& cells, int x, int y, int chip) {
    // Four directions are enough because each is walked both ways. With own chips at (4,3) and
    // (4,4), a chip at (4,5) gives a run of 3 along {0, 1}: itself and two steps backwards.
    static const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    int best = 0;
    for (const auto& d : dirs) {
        int run = 1;
        for (int sign : {1, -1}) {
            for (int k = 1; k < 5; ++k) {
                const int cx = x + sign * k * d[0], cy = y + sign * k * d[1];
                if (cx < 0 || cx > 9 || cy < 0 || cy > 9) break;
                const Cell& c = cells[static_cast<size_t>(cx * 10 + cy)];
                if (!corner(c) && !(c.chip && c.owner == chip)) break;
                ++run;
            }
        }
        best = std::max(best, run);
    }
    return best;
}

// Counts chips of every owner in the up to eight neighbouring cells; the cell itself is left out.
int chipsAround(const std::vector<Cell>& cells, int x, int y) {
    int n = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int cx = x + dx, cy = y + dy;
            if ((dx || dy) && cx >= 0 && cx <= 9 && cy >= 0 && cy <= 9 &&
                cells[static_cast<size_t>(cx * 10 + cy)].chip)
                ++n;
        }
    return n;
}

}  // namespace

// Scores every allowed pair of hand card and empty cell and keeps the highest. Only a strictly
// higher score replaces the best, so ties go to the earlier hand card, then the lower cell, and
// the same report gives the same play.
std::optional<Play> choosePlay(const rapidjson::Value& match, int chip, Style style) {
    const std::vector<Cell> cells = cellsOf(match);
    if (cells.size() != 100 || !match.HasMember("hand")) return std::nullopt;
    std::optional<Play> best;
    int bestScore = -1000000;
    int k = 0;
    for (const auto& h : match["hand"].GetArray()) {
        const std::string name = h.GetString();
        // The length test keeps size() - 3 from wrapping round on a short name.
        const bool jack = name.size() > 2 && name.substr(name.size() - 3) == " 11";
        const bool oneEyed = jack && (name[0] == 'h' || name[0] == 's');
        // One-eyed jacks are never played, but k still advances past them, so handIndex remains
        // the position in the full hand.
        for (int i = 0; i < 100 && !oneEyed; ++i) {
            const Cell& c = cells[static_cast<size_t>(i)];
            if (c.chip || corner(c) || (!jack && c.card != name)) continue;
            const int x = i / 10, y = i % 10;
            // The jack costs make it a reserve. For a builder, a jack making a line of 4 scores 35
            // and beats a plain card's 3 (30), but at equal length the plain card wins. For a
            // quiet player a jack costs as much as five neighbouring chips.
            const int score = style == Style::Builder
                                  ? 10 * lineThrough(cells, x, y, chip) - (jack ? 5 : 0)
                                  : -10 * chipsAround(cells, x, y) - (jack ? 50 : 0);
            if (score > bestScore) {
                bestScore = score;
                best = Play{k, i};
            }
        }
        ++k;
    }
    return best;
}

// A top-level array or other non-object also becomes an empty object, so callers may use HasMember
// on the result without a type check.
rapidjson::Document parseJson(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    if (d.HasParseError() || !d.IsObject()) d.SetObject();
    return d;
}

std::string textField(const rapidjson::Value& v, const char* key) {
    return v.IsObject() && v.HasMember(key) && v[key].IsString() ? v[key].GetString() : "";
}

// The ids are filled in only after every step has returned 200, so an early return leaves all
// three empty. The member's invitation id comes from their own profile, and the || below sends the
// acceptance only once the invitation has gone through.
RoomOfTwo makeRoomOfTwo(ServerProcess& server, const OnlineGame& creator,
                        const OnlineGame& member) {
    RoomOfTwo r;
    auto made = server.request("POST", "/v1/rooms", creator.token(), R"({"title":"Friday"})");
    if (made.first != 200) return r;
    const std::string room = textField(parseJson(made.second)["room"], "roomId");
    auto profile = parseJson(server.request("GET", "/v1/profile", member.token()).second);
    const std::string invitation = textField(profile["player"], "invitationId");
    if (server.request("POST", "/v1/rooms/" + room + "/invitations", creator.token(),
                       R"({"invitationIds":[")" + invitation + "\"]}")
                .first != 200 ||
        server.request("POST", "/v1/invitations/" + room, member.token(),
                       R"({"status":"accepted"})")
                .first != 200)
        return r;
    r.room = room;
    r.memberService = textField(profile["player"], "serviceId");
    r.creatorService =
        textField(parseJson(server.request("GET", "/v1/profile", creator.token()).second)["player"],
                  "serviceId");
    return r;
}

// A cell reads as card:owner, with * added when it is in a sequence. Corners keep their chipOwner
// here, unlike in viewOf of the network fault test.
std::string boardText(const rapidjson::Value& match) {
    std::string text;
    if (!match.IsObject() || !match.HasMember("board")) return text;
    for (const auto& c : match["board"].GetArray())
        text += std::string(c["card"].GetString()) + ":" + std::to_string(c["chipOwner"].GetInt()) +
                (c["isInSequence"].GetBool() ? "*" : "") + " ";
    return text;
}

// ---------------------------------------------------------------------------------------
// A game

OnlineGame::OnlineGame(const std::string& url, const std::string& name,
                       const std::vector<std::string>& extra)
    : dir_(freshDataDir("online-" + name)), args_{"--services",  "server",     "--server", url,
                                                  "--data-dir",  dir_,         "--name",   name,
                                                  "--device-id", "dev-" + name} {
    // A default seed is added only when `extra` has none, so --seed is not given twice.
    if (std::find(extra.begin(), extra.end(), "--seed") == extra.end())
        args_.insert(args_.end(), {"--seed", "7"});
    args_.insert(args_.end(), extra.begin(), extra.end());
    game_ = std::make_unique<GameProcess>(args_);
}

OnlineGame::~OnlineGame() {
    game_->finish();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

int OnlineGame::restart() {
    // The old game must finish before the new one starts, because both use the same data folder.
    // The status returned is the old game's.
    const int status = game_->finish();
    game_ = std::make_unique<GameProcess>(args_);
    return status;
}

bool OnlineGame::ok(const std::string& line) {
    auto r = game_->send(line);
    return r.IsObject() && r.HasMember("ok") && r["ok"].GetBool();
}

bool OnlineGame::sync(double seconds) {
    return ok(R"({"cmd":"sync","timeout":)" + std::to_string(seconds) + "}");
}

void OnlineGame::advance(double seconds) {
    ok(R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}");
}

// -12345 stands for a missing value or one that does not fit an int. The key goes into the JSON
// unescaped, so it must not contain quotes or backslashes.
int OnlineGame::kvInt(const std::string& key) {
    auto r = send(R"({"cmd":"kv","key":")" + key + R"("})");
    return r.IsObject() && r.HasMember("value") && r["value"].IsInt() ? r["value"].GetInt()
                                                                      : -12345;
}

// Stops at the first step that fails. The advance calls run the game's clock between the taps, and
// true also needs the last sync to succeed.
bool OnlineGame::playOnline() {
    if (!sync()) return false;
    advance(3);
    if (!ok(R"({"cmd":"tap","picture":"UI/play-now.png"})")) return false;
    advance(1);
    return ok(R"({"cmd":"tap","picture":"UI/play-online.png"})") && sync();
}

bool OnlineGame::tapTag(int tag) {
    return ok(R"({"cmd":"tap","class":"Card","tag":)" + std::to_string(tag) + "}");
}

bool OnlineGame::mayMove() {
    auto m = match();
    return m.IsObject() && m.HasMember("turnFlags") && m["turnFlags"].IsArray() &&
           !m["turnFlags"].Empty() && m["turnFlags"][0].GetBool();
}

bool OnlineGame::play(const Play& p) {
    // Hand cards are tagged from 400 and board cells from 600, so Play{2, 47} taps 402 and then
    // 647. The cell is not tapped if the card tap fails.
    return tapTag(400 + p.handIndex) && tapTag(600 + p.cell);
}

// Reads the first line of the session file anew at each call. Without the file the result is
// empty, and ServerProcess::request then sends no Authorization header.
std::string OnlineGame::token() const {
    std::ifstream in(dir_ + "/session");
    std::string t;
    std::getline(in, t);
    return t;
}
