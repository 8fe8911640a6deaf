#pragma once
// The Java side that speaks to a Quintara server. This class is the shared session below
// the three Java classes (ParseX, KXMultiplayerBridge, the host activity): the device's
// identity and session token (kept in the data folder, owner-only), sign-in, the ordered
// request worker, the WebSocket, and the delivery of every callback to the game through the
// main-thread queue in the order it was produced. The classes' methods are thin
// translations registered in the Java-call facility by the files beside this one.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/automation/Automation.h"
#include "services/net/Http.h"

namespace services {

namespace net {
class Socket;
class Worker;
}  // namespace net

struct ServerJavaOptions {
    std::string url;              // http://HOST:PORT
    std::string dataDir;          // where "device-id" and "session" live
    std::string deviceId;         // empty: the one kept in the data folder (made on first launch)
    std::string name;             // empty: the kept name, else one made from the device id
    int requestTimeoutMs = 4000;  // bound of every request, and of the synchronous ones
    int pictureTimeoutMs = 3000;  // bound of all the participants' pictures of a match
    bool desktopHelpers = false;  // xdg-open and xdg-email run (a window, not a test)
};

struct ServerProfile {
    std::string playerId, serviceId, invitationId, name, picture;
    std::int64_t coins = 0, xp = 0, wins = 0, losses = 0;
};

class ServerJava {
  public:
    static ServerJava& getInstance();
    // Becomes the Java side of the process and starts signing in.
    bool install(const ServerJavaOptions& options, std::string& error);
    void shutdown();
    // The `sync` command.
    void registerAutomation(qe::AutomationDriver& driver);
    // Main thread: waits (real time, at most `seconds`) until every request has been answered
    // and its callbacks delivered; false when the time ran out.
    bool sync(double seconds);

    // For the class translations ---------------------------------------------------------
    using ReplyHandler = std::function<void(const net::HttpReply& reply)>;
    // Queues a request on the worker; `onReply` runs there and delivers through `deliver`.
    void request(const std::string& method, const std::string& target, std::string body,
                 ReplyHandler onReply = nullptr, std::string contentType = "application/json");
    // Runs `fn` on the main thread after every sign-in that succeeded.
    void whenSignedIn(std::function<void()> fn) { signedIn_.push_back(std::move(fn)); }
    // Answers at once (main thread), within the request bound; a message box tells the
    // player when the server cannot be reached.
    net::HttpReply requestNow(const std::string& method, const std::string& target,
                              const std::string& body = {});
    // Calls the exported callback `name` with JSON `args` on the main thread, in order.
    void deliver(std::string name, std::string args = "[]");
    void onMain(std::function<void()> fn);
    // A text for the WebSocket (kept until the socket is up).
    void sendSocket(std::string json);
    void dropConnection();

    ServerProfile profile() const;
    std::string matchId() const;
    void setMatchId(const std::string& id);
    bool inRealTimeMatch() const { return !matchId().empty(); }
    // Main thread. The server credits a real-time match itself: the game's one report of
    // its result (win, loss or quit) is not sent again; true once per match for that report.
    void expectMatchResult(bool expect) { awaitingResult_ = expect; }
    bool takeMatchResult() { return std::exchange(awaitingResult_, false); }
    const ServerJavaOptions& options() const { return options_; }
    const net::Endpoint& endpoint() const { return endpoint_; }
    const std::string& deviceId() const { return deviceId_; }
    // List records of the server with their picture paths made whole addresses.
    std::vector<std::string> withAddresses(std::vector<std::string> records) const;

  private:
    bool signIn();  // worker thread
    void applyProfile(const rapidjson::Value& player);
    void onSocketMessage(const std::string& text);  // socket thread
    void unreachable(const std::string& why);

    ServerJavaOptions options_;
    net::Endpoint endpoint_;
    std::string deviceId_, name_;
    mutable std::mutex mutex_;
    std::string token_;
    ServerProfile profile_;
    std::string matchId_;
    std::vector<std::string> early_;  // socket texts sent before the socket exists
    std::unique_ptr<net::Socket> socket_;
    bool stopping_ = false;  // under mutex_
    std::unique_ptr<net::Worker> worker_;
    std::atomic<int> pending_{0};
    bool awaitingResult_ = false;
    // Socket thread: the last numbered push handled, and the numbering it belongs to.
    std::int64_t lastSeq_ = 0;
    std::string lastStream_;
    std::chrono::steady_clock::time_point lastWarning_{};
    std::vector<std::function<void()>> signedIn_;  // set up before the first sign-in
};

// Main thread: calls the exported callback `name` with JSON `args` at once.
void deliverNow(const std::string& name, const std::string& args = "[]");
// The prices and rewards of a sign-in or profile answer ("prices") go to the game (setPrices);
// an answer without them delivers nothing.
void deliverPrices(ServerJava& java, const rapidjson::Value& answer);

// Writes `bytes` to a file beside `path`, flushed, then renamed over it (owner-only): the file
// is whole or as it was.
bool writeWhole(const std::string& path, const std::string& bytes);

// The pictures in the data folder (Pictures.cpp). Main thread: draws "player.png" when there
// is none; sends it to the server when it changed.
void ensurePlayerPicture(const std::string& dataDir, const std::string& deviceId,
                         const std::string& name);
void uploadPlayerPicture(ServerJava& java);
// Main thread: a picture file the player gave (dropped on the window) becomes "player.png",
// its middle square at the avatar's size, and goes to the server; false with a message box in
// the player's language when it is not a picture.
bool choosePlayerPicture(ServerJava& java, const std::string& file);
// Socket thread, before the match's callbacks: "p<turn>.png" for every seat, by the pictures'
// addresses in turn order, within the time bound of the options.
void fetchSeatPictures(ServerJava& java, const std::vector<std::string>& pictures, int myTurn);
// `text` with every picture path of the server's (at the start of a field) made an address
// on `serverUrl`.
std::string wholePictureAddresses(const std::string& text, const std::string& serverUrl);

// Registration of each Java class's methods (one file each; ParseX's room matches apart).
void registerParseX(ServerJava& java);
void registerRoomMatches(ServerJava& java);
void registerMultiplayer(ServerJava& java);
void registerPlatform(ServerJava& java);
// The WebSocket's pushes that concern the multiplayer class (socket thread).
bool handleMultiplayerPush(ServerJava& java, const std::string& type, const rapidjson::Value& m);
// The room match's pushes: its records and its voice messages (socket thread).
bool handleRoomPush(ServerJava& java, const std::string& type, const rapidjson::Value& m);
// Main thread: the room whose match the device follows and that has not ended (empty: none),
// and forgetting it.
std::string followedRoom();
void unfollowRoom();
// Main thread: plays a voice message that arrived, when it names one of the game's clips.
void playVoiceClip(const std::string& clip);

}  // namespace services
