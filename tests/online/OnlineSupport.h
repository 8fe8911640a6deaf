#pragma once
// What the online tests stand on: the real quintara-server started on port 0 with a
// throw-away database (and a settings file), a signed-in game as a child process speaking
// to it, and the moves a test player chooses from the `match` report: a builder that extends
// its longest line, and a quiet player that keeps away from everyone's chips.
#include <rapidjson/document.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameProcess.h"

class ServerProcess {
  public:
    // `settingsJson` is written to a settings file when not empty; `db` empty is a SQLite
    // file of its own; `extra` more arguments (--redis ...).
    explicit ServerProcess(const std::string& name, const std::string& settingsJson = {},
                           const std::string& db = {}, std::vector<std::string> extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    unsigned short port() const { return port_; }
    // kill -9, and waits for the end.
    void kill();
    // Starts it again on the same database and settings, on a port of its own (port() tells;
    // a proxy in front keeps the address the games know); false when it did not start.
    bool restart();
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // One request with the given bearer token (and action id, when not empty); the status and
    // body.
    std::pair<int, std::string> request(const std::string& method, const std::string& target,
                                        const std::string& token, const std::string& body = {},
                                        const std::string& actionId = {});
    // What the server wrote to its standard error: one line per request ("POST /v1/rooms 200
    // 0.41ms").
    std::string log() const;

  private:
    void launch(const std::string& listen);

    std::filesystem::path dir_;
    std::vector<std::string> args_;
    int pid_ = -1;
    unsigned short port_ = 0;
};

struct Play {
    int handIndex = 0;
    int cell = 0;  // board index x * 10 + y
};

enum class Style { Builder, Quiet };

// A play for `chip` from the `match` report; nothing when no hand card can place a chip.
std::optional<Play> choosePlay(const rapidjson::Value& match, int chip, Style style);

class OnlineGame {
  public:
    OnlineGame(const ServerProcess& server, const std::string& name,
               const std::vector<std::string>& extra = {})
        : OnlineGame(server.url(), name, extra) {}
    // A game speaking to the server at `url` (a proxy in front of it); `extra` may name its
    // own --seed.
    OnlineGame(const std::string& url, const std::string& name,
               const std::vector<std::string>& extra = {});
    ~OnlineGame();
    bool ok(const std::string& line);
    rapidjson::Document send(const std::string& line) { return game_->send(line); }
    bool sync(double seconds = 10);
    void advance(double seconds);
    rapidjson::Document match() { return send(R"({"cmd":"match"})"); }
    rapidjson::Document shared() { return send(R"({"cmd":"shared"})"); }
    int kvInt(const std::string& key);
    // Main menu -> play -> play online.
    bool playOnline();
    bool tapTag(int tag);
    // The local seat may move now.
    bool mayMove();
    // Plays `play` with two taps.
    bool play(const Play& p);
    std::string token() const;
    const std::string& dataDir() const { return dir_; }
    int finish() { return game_->finish(); }
    // Quits the game and launches it again on the same data folder, device id and name.
    int restart();

  private:
    std::string dir_;
    std::vector<std::string> args_;
    std::unique_ptr<GameProcess> game_;
};

// A JSON text read (an object that is not one is empty), and a text field of an object ("" when
// it has none).
rapidjson::Document parseJson(const std::string& text);
std::string textField(const rapidjson::Value& v, const char* key);

// A room of `creator` with `member` invited and accepted, made through the server's API (both
// games signed in): the room's id and both players' service ids; an empty room id when the
// server refused a step.
struct RoomOfTwo {
    std::string room, creatorService, memberService;
};
RoomOfTwo makeRoomOfTwo(ServerProcess& server, const OnlineGame& creator, const OnlineGame& member);

// The board as one comparable text: card, chip owner and sequence flag of every cell.
std::string boardText(const rapidjson::Value& match);
