#pragma once
// The Java side that speaks to a Quintara server. This class is the shared session below
// the three Java classes (ParseX, KXMultiplayerBridge, the host activity): the device's
// identity and session token (kept in the data folder, owner-only), sign-in, the ordered
// request worker with its outbox, the WebSocket, what is known of the player's rooms
// (RoomBook, so that no method the game calls waits for the network), and the delivery of
// every callback to the game through the main-thread queue in the order it was produced. The
// classes' methods are thin translations registered in the Java-call facility by the files
// beside this one. Every request that changes something carries an action id (a random
// prefix of the launch and a count), so the server carries it out once; one that got no
// answer is sent again with the same id until it gets one, the later requests waiting behind
// it, and a room record also waits in the data folder for the next launch (Outbox.h).
// WebSocket actions are kept likewise until the server's ack (sendAction).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/automation/Automation.h"
#include "services/net/Http.h"
#include "services/server/RoomBook.h"

namespace services {

namespace net {
class Socket;
class Worker;
}  // namespace net
class OutboxFile;

struct ServerJavaOptions {
    std::string url;              // http://HOST:PORT
    std::string dataDir;          // where "device-id" and "session" live
    std::string deviceId;         // empty: the one kept in the data folder (made on first launch)
    std::string name;             // empty: the kept name, else one made from the device id
    int requestTimeoutMs = 4000;  // bound of every request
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
    // and its callbacks delivered; false when the time ran out, and at once while requests
    // wait for a server that did not answer (waitingForServer).
    bool sync(double seconds);
    bool waitingForServer() const { return waitingForServer_; }

    // For the class translations ---------------------------------------------------------
    using ReplyHandler = std::function<void(const net::HttpReply& reply)>;
    // Queues a request on the worker; `onReply` runs there, once the server answered (or the
    // request cannot be sent: not signed in, shutting down), and delivers through `deliver`.
    void request(const std::string& method, const std::string& target, std::string body,
                 ReplyHandler onReply = nullptr, std::string contentType = "application/json");
    // Runs `fn` on the main thread after every sign-in that succeeded.
    void whenSignedIn(std::function<void()> fn) { signedIn_.push_back(std::move(fn)); }
    // Calls the exported callback `name` with JSON `args` on the main thread, in order.
    void deliver(std::string name, std::string args = "[]");
    void onMain(std::function<void()> fn);
    // A text for the WebSocket (kept until the socket is up).
    void sendSocket(std::string json);
    // An action for the WebSocket, its JSON holding "id": `id`. It goes out after the
    // requests before it and stays in the outbox, sent again after every reconnection and
    // every few seconds, until the server's ack names it (a refusal the server says to try
    // again keeps it). Callable from any thread.
    void sendAction(const std::string& id, std::string json);
    // A fresh action id: this launch's random prefix and a counter (any thread).
    std::string nextActionId();
    // Actions not yet answered (any thread).
    std::size_t actionsPending() const;
    void dropConnection();

    ServerProfile profile() const;
    // What is known of the player's rooms: the answers to the game's yes/no questions.
    RoomBook& rooms() { return rooms_; }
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
    struct Outgoing {
        std::string method, target, body, contentType, actionId;
        bool kept = false;    // in the outbox file too
        bool unsent = false;  // a read asked for while requests waited for the server
    };
    // Worker thread. `answered`: whether the server answered the sign-in (false: not reached).
    bool signIn(bool* answered = nullptr);
    void enqueue(Outgoing out, ReplyHandler onReply);
    net::HttpReply sendUntilAnswered(const Outgoing& out);  // worker thread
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
    struct Action {
        std::string id, json;
        std::chrono::steady_clock::time_point sent;
    };
    std::deque<Action> socketActions_;                     // under mutex_: sent, not yet answered
    void onAck(const rapidjson::Value& ack);               // socket thread
    std::string socketRefusal(const rapidjson::Value& m);  // socket thread
    void onTick();                                         // socket thread
    std::unique_ptr<net::Socket> socket_;
    bool stopping_ = false;          // under mutex_
    std::condition_variable woken_;  // a back-off cut short by the shutdown
    std::unique_ptr<OutboxFile> outbox_;
    RoomBook rooms_;
    std::unique_ptr<net::Worker> worker_;
    std::atomic<int> pending_{0};
    bool pongAwaited_ = false;  // main thread: the sync's ping is out
    std::atomic<bool> waitingForServer_{false};
    std::string actionPrefix_;  // random, one per launch
    std::atomic<std::uint64_t> actionCount_{0};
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
// Socket thread: the server answered one of the multiplayer class's actions; the socket is
// back (what to send after the actions sent again); a second passed.
void multiplayerAck(ServerJava& java, const rapidjson::Value& ack);
std::vector<std::string> multiplayerReconnected(ServerJava& java);
void multiplayerTick(ServerJava& java);
// The room match's pushes: its records and its voice messages (socket thread).
bool handleRoomPush(ServerJava& java, const std::string& type, const rapidjson::Value& m);
// The rooms lists (RoomBook.cpp). Main thread: the game asked for the list of that kind.
void noteRoomsAsked(bool professional);
// Any thread: the list of the kind the game asked for last, fetched again and handed to the
// game unless the game has asked for a list since; a failed fetch changes nothing.
void refreshRoomsList(ServerJava& java);
// The pushes that change one of the player's rooms: room, match, roomDeleted (socket thread).
bool handleRoomListPush(ServerJava& java, const std::string& type, const rapidjson::Value& m);
// Main thread: the room whose match the device follows and that has not ended (empty: none),
// and forgetting it.
std::string followedRoom();
void unfollowRoom();
// Main thread: plays a voice message that arrived, when it names one of the game's clips.
void playVoiceClip(const std::string& clip);

}  // namespace services
