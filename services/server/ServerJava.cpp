#include "services/server/ServerJava.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/jni/Jni.h"
#include "engine/platform/Platform.h"
#include "services/net/JsonText.h"
#include "services/net/Socket.h"
#include "services/net/Worker.h"
#include "services/scripted/ScriptedJava.h"
#include "services/server/Outbox.h"

namespace services {
namespace {

constexpr const char* kUnreachable =
    "The server cannot be reached. Check the connection and "
    "try again.";

// Only the first line counts. A missing file, an empty one and a line over 128 bytes all give an
// empty string, which install takes as "no id stored".
std::string readSmall(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text.size() > 128 ? std::string() : text;
}

// The added newline is harmless to readSmall, whose getline stops before it.
bool writePrivate(const std::string& path, const std::string& text) {
    return writeWhole(path, text + "\n");
}

std::string randomHex(int digits) {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < digits; ++i) out += hex[rd() & 15];
    return out;
}

std::string randomDeviceId() {
    return "device-" + randomHex(24);
}

bool validId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The unsigned char matters: isalnum is undefined for the negative values a plain char can
    // have in non-ASCII text.
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

// A request that got no answer goes again after this, doubling up to the last.
constexpr std::chrono::milliseconds kFirstRetry{250}, kLastRetry{5000};

const char* const kOutboxFile = "/outbox.json";

}  // namespace

// Replaces the file at path as a whole: the bytes go to a temporary file beside it, which is then
// renamed over it. A reader sees the old content or the new, never a part, and a failure leaves
// the old file as it was. Calls for the same path must not overlap, because they share the
// temporary name.
bool writeWhole(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".tmp";
    // The mode given to open counts only when the file is created; the fchmod below also narrows a
    // temporary file left by an earlier run.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
        // error ends it early, and the size check below turns that into a failure.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The data is synced before the rename, or a power loss could leave the final name on a file
    // whose content never reached the disk.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // The order of the tests matters: the rename is tried only when every byte was written and
    // synced.
    if (done != bytes.size() || !synced || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

ServerJava& ServerJava::getInstance() {
    static ServerJava* s = new ServerJava();  // never destroyed, like the Java classes
    return *s;
}

bool ServerJava::install(const ServerJavaOptions& options, std::string& error) {
    options_ = options;
    auto endpoint = net::Endpoint::parse(options.url);
    if (!endpoint) {
        error =
            "--server wants an address such as http://127.0.0.1:7350, not \"" + options.url + "\"";
        return false;
    }
    endpoint_ = *endpoint;
    const std::string idFile = options_.dataDir + "/device-id";
    deviceId_ = options_.deviceId;
    if (deviceId_.empty()) deviceId_ = readSmall(idFile);
    if (deviceId_.empty()) {
        deviceId_ = randomDeviceId();
        if (!writePrivate(idFile, deviceId_))
            qe::log("Cannot keep the device id in %s", idFile.c_str());
    }
    if (!validId(deviceId_)) {
        error = "a device id is 1 to 64 letters, digits, '-', '_' or '.'";
        return false;
    }
    name_ =
        options_.name.empty() ? "Player " + deviceId_.substr(deviceId_.size() - 4) : options_.name;
    if (name_.size() > 64) name_.resize(64);
    ensurePlayerPicture(options_.dataDir, deviceId_, name_);
    // The desktop's way to pick the player's picture: a picture file dropped on the window.
    qe::setFileDropHandler([this](const std::string& path) { choosePlayerPicture(*this, path); });

    auto& vm = qe::jni::JavaVM::getInstance();
    vm.setResolver(nullptr);
    registerParseX(*this);
    registerRoomMatches(*this);
    registerMultiplayer(*this);
    registerPlatform(*this);
    actionPrefix_ = randomHex(16);
    outbox_ = std::make_unique<OutboxFile>(options_.dataDir + kOutboxFile);
    worker_ = std::make_unique<net::Worker>();
    ++pending_;
    worker_->post([this] {
        signIn();
        onMain([this] { --pending_; });
    });
    // Room records an earlier launch had not had answered go first, with their own ids.
    for (OutboxFile::Entry& e : outbox_->load())
        enqueue(
            {e.method, e.target, std::move(e.body), "application/json", e.actionId, true, false},
            nullptr);
    return true;
}

// The socket first (its pushes may queue requests), then the worker (a request waiting to be
// sent again stops waiting), then the outbox file; a sign-in the worker is finishing opens
// no socket any more.
void ServerJava::shutdown() {
    qe::setFileDropHandler(nullptr);
    std::unique_ptr<net::Socket> socket;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        socket = std::move(socket_);
    }
    woken_.notify_all();
    socket.reset();
    worker_.reset();
    outbox_.reset();
}

// Worker thread. Signs in with the device id; the token is kept in the data folder and
// used by every request; the WebSocket opens with it.
bool ServerJava::signIn(bool* answered) {
    if (answered) *answered = true;
    {
        std::lock_guard lock(mutex_);
        if (!token_.empty()) return true;
    }
    const std::string body = net::JsonText()
                                 .object()
                                 .key("deviceId")
                                 .str(deviceId_)
                                 .key("name")
                                 .str(name_)
                                 .endObject()
                                 .text();
    net::HttpReply r = net::httpExchange(endpoint_, "POST", "/v1/sign-in", "", body,
                                         std::chrono::milliseconds(options_.requestTimeoutMs));
    if (!r.ok()) {
        if (answered) *answered = r.status != 0;
        unreachable(r.status ? "sign-in refused (" + std::to_string(r.status) + ")" : r.error);
        return false;
    }
    rapidjson::Document d;
    const bool read = net::readJson(r.body, d);
    const std::string token = net::textOf(d, "token");
    // The token goes into a header line: only the characters of a bearer token.
    const bool tokenFits =
        !token.empty() && token.size() <= 512 &&
        std::all_of(token.begin(), token.end(), [](unsigned char c) {
            return std::isalnum(c) ||
                   std::string_view("-._~+/=").find(static_cast<char>(c)) != std::string_view::npos;
        });
    if (!read || !tokenFits || !d.HasMember("player")) {
        qe::log("The server's sign-in answer is not understood");
        return false;
    }
    if (!writePrivate(options_.dataDir + "/session", token))
        qe::log("Cannot keep the session in the data folder");
    {
        std::lock_guard lock(mutex_);
        token_ = token;
    }
    applyProfile(d["player"]);
    deliverPrices(*this, d);
    deliver("Java_com_vessik_ParseX_userDataReady");
    onMain([this] {
        for (const auto& fn : signedIn_) fn();
    });
    auto socket = std::make_unique<net::Socket>(
        endpoint_, token, [this](const std::string& text) { onSocketMessage(text); },
        [this](bool again) {
            std::vector<std::string> first;
            if (!again) return first;
            // What the server pushed while the connection was down comes again, once; then
            // every action it has not answered, in order; then what the match needs.
            qe::log("Server connection back");
            first.push_back(net::JsonText()
                                .object()
                                .key("type")
                                .str("resume")
                                .key("stream")
                                .str(lastStream_)
                                .key("after")
                                .num(lastSeq_)
                                .endObject()
                                .text());
            {
                std::lock_guard lock(mutex_);
                const auto now = std::chrono::steady_clock::now();
                for (Action& a : socketActions_) {
                    first.push_back(a.json);
                    a.sent = now;
                }
            }
            for (auto& text : multiplayerReconnected(*this)) first.push_back(std::move(text));
            return first;
        },
        [this] { onTick(); });
    std::unique_ptr<net::Socket> unused;  // closed outside the lock
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            unused = std::move(socket);
        } else {
            for (auto& text : early_) socket->send(std::move(text));
            early_.clear();
            socket_ = std::move(socket);
        }
    }
    return true;
}

// The player's counters as the server holds them become the stored ones, only when every one
// is a whole number the game's counters can hold (the score is twice the experience): a
// profile with a field of another type or out of range is logged and changes nothing.
void ServerJava::applyProfile(const rapidjson::Value& p) {
    constexpr std::int64_t kMost = 0x7fffffff;
    std::int64_t counters[4] = {};
    const char* names[4] = {"coins", "xp", "wins", "losses"};
    for (int i = 0; i < 4; ++i) {
        const auto it = p.IsObject() ? p.FindMember(names[i]) : p.MemberEnd();
        const std::int64_t most = i == 1 ? kMost / 2 : kMost;
        if (!p.IsObject() || it == p.MemberEnd() || !it->value.IsInt64() ||
            it->value.GetInt64() < 0 || it->value.GetInt64() > most) {
            qe::log("The server's player counters are not understood (%s); kept as they were",
                    names[i]);
            return;
        }
        counters[i] = it->value.GetInt64();
    }
    ServerProfile prof;
    prof.playerId = net::textOf(p, "playerId");
    prof.serviceId = net::textOf(p, "serviceId");
    prof.invitationId = net::textOf(p, "invitationId");
    prof.name = net::textOf(p, "name");
    prof.picture = net::textOf(p, "picture");
    prof.coins = counters[0];
    prof.xp = counters[1];
    prof.wins = counters[2];
    prof.losses = counters[3];
    {
        std::lock_guard lock(mutex_);
        profile_ = prof;
    }
    auto one = [](std::int64_t v) { return net::JsonText().array().num(v).endArray().text(); };
    deliver("Java_com_vessik_ParseX_coins", one(prof.coins));
    deliver("Java_com_vessik_ParseX_updatedXp", one(prof.xp));
    deliver("Java_com_vessik_ParseX_updatedScore", one(2 * prof.xp));
    deliver("Java_com_vessik_ParseX_updatedWinCount", one(prof.wins));
    deliver("Java_com_vessik_ParseX_updatedLoseCount", one(prof.losses));
    deliver("Java_com_vessik_ParseX_notifGetUpdatedDetails");
}

// Unique for the player across launches: a random prefix of this launch and a count.
std::string ServerJava::nextActionId() {
    return actionPrefix_ + "." + std::to_string(++actionCount_);
}

void ServerJava::request(const std::string& method, const std::string& target, std::string body,
                         ReplyHandler onReply, std::string contentType) {
    Outgoing out{method, target, std::move(body), std::move(contentType), {}, false, false};
    if (method != "GET") out.actionId = nextActionId();
    // A read asked for while the server is not answering would be stale once its turn comes
    // (and the room match's poll would pile up): it is answered as unreachable then, unsent.
    if (method == "GET" && waitingForServer_) out.unsent = true;
    // A room record waits in the data folder too, until the server has answered it.
    if (OutboxFile::keeps(method, target)) {
        out.kept = true;
        outbox_->add({out.actionId, out.method, out.target, out.body});
    }
    enqueue(std::move(out), std::move(onReply));
}

void ServerJava::enqueue(Outgoing out, ReplyHandler onReply) {
    ++pending_;
    worker_->post([this, out = std::move(out), onReply = std::move(onReply)] {
        net::HttpReply r = sendUntilAnswered(out);
        if (out.kept && r.status != 0) outbox_->remove(out.actionId);
        // A reply that carries the player's counters (a spend, an earning, a result) makes
        // them the stored ones.
        if (r.ok() && r.body.find("\"player\"") != std::string::npos) {
            rapidjson::Document d;
            if (net::readJson(r.body, d) && d.IsObject() && d.HasMember("player") &&
                d["player"].IsObject())
                applyProfile(d["player"]);
        }
        if (onReply) onReply(r);
        onMain([this] { --pending_; });
    });
}

// Worker thread. A request with an action id that got no answer (the server not reached,
// the connection reset, no answer within the bound) goes again with the same id after a
// back-off, until the server answers it or the Java side shuts down; the worker holds every
// later request meanwhile, so the game's actions reach the server in their order.
net::HttpReply ServerJava::sendUntilAnswered(const Outgoing& out) {
    if (out.unsent) {
        net::HttpReply r;
        r.error = "not sent: the server could not be reached when it was asked for";
        return r;
    }
    auto pause = kFirstRetry;
    for (;;) {
        net::HttpReply r;
        bool answered = true;
        if (signIn(&answered)) {
            std::string token;
            {
                std::lock_guard lock(mutex_);
                token = token_;
            }
            r = net::httpExchange(endpoint_, out.method, out.target, token, out.body,
                                  std::chrono::milliseconds(options_.requestTimeoutMs),
                                  out.contentType, out.actionId);
            answered = r.status != 0;
            if (!answered) unreachable(r.error);
            if (r.status >= 400)
                qe::log("%s %s: %d %s", out.method.c_str(), out.target.c_str(), r.status,
                        r.body.c_str());
        } else {
            r.error = "not signed in";
        }
        if (answered || out.actionId.empty()) {
            waitingForServer_ = false;
            return r;
        }
        waitingForServer_ = true;
        std::unique_lock lock(mutex_);
        if (woken_.wait_for(lock, pause, [this] { return stopping_; })) return r;
        pause = std::min(pause * 2, kLastRetry);
    }
}

// At most one message box every ten seconds, however many requests fail.
void ServerJava::unreachable(const std::string& why) {
    qe::log("Server %s not reached: %s", endpoint_.url().c_str(), why.c_str());
    onMain([this] {
        // lastWarning_ is used only in this main-thread task and needs no lock. Its default value
        // means that no box was shown yet. Failures at 0, 4 and 11 seconds show boxes at 0 and 11,
        // since a suppressed one does not move the time.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastWarning_ < std::chrono::seconds(10) &&
            lastWarning_ != std::chrono::steady_clock::time_point{})
            return;
        lastWarning_ = now;
        qe::messageBox(kUnreachable, "Connection");
    });
}

void ServerJava::onMain(std::function<void()> fn) {
    qe::Director::getInstance().runOnMainThread(std::move(fn));
}

// args is the text of a JSON array with the callback's arguments. It is parsed only when the task
// runs, so a malformed one shows up in the log, not at the call.
void ServerJava::deliver(std::string name, std::string args) {
    onMain([name = std::move(name), args = std::move(args)] { deliverNow(name, args); });
}

// Main thread only: the callback runs before this returns.
void deliverNow(const std::string& name, const std::string& args) {
    rapidjson::Document d;
    d.Parse(args.c_str());
    std::string error;
    if (d.HasParseError() || !ScriptedJava::invokeCallback(name, d, error))
        qe::log("Callback %s not delivered: %s", name.c_str(), error.c_str());
}

// Socket texts go through the request worker, so that they follow the requests made before
// them (a power-up is paid before the move that uses it reaches the server).
void ServerJava::sendSocket(std::string json) {
    // Before the sign-in has opened the socket, the text waits in early_ and signIn sends it. The
    // lambda is mutable so that the text can be moved out of it.
    worker_->post([this, json = std::move(json)]() mutable {
        std::lock_guard lock(mutex_);
        if (socket_)
            socket_->send(std::move(json));
        else
            early_.push_back(std::move(json));
    });
}

void ServerJava::sendAction(const std::string& id, std::string json) {
    worker_->post([this, id, json = std::move(json)]() mutable {
        std::lock_guard lock(mutex_);
        socketActions_.push_back({id, json, std::chrono::steady_clock::now()});
        if (socket_)
            socket_->send(std::move(json));
        else
            early_.push_back(std::move(json));
    });
}

std::size_t ServerJava::actionsPending() const {
    std::lock_guard lock(mutex_);
    return socketActions_.size();
}

// Socket thread: a refused socket message or action (an "error", or an "ack" that is not
// ok); answers the server's sentence. A refused join would leave the player waiting for a
// match that never comes: the reason is shown, and the loading overlay's cancel button leads
// back. A refused spend carries the true balance.
std::string ServerJava::socketRefusal(const rapidjson::Value& m) {
    const std::string request = net::textOf(m, "request"), why = net::textOf(m, "error");
    qe::log("The server refused %s: %s", request.c_str(), why.c_str());
    if (request == "join")
        onMain([why] { qe::messageBox(why.empty() ? kUnreachable : why, "Connection"); });
    if (m.HasMember("coins"))
        deliver("Java_com_vessik_ParseX_coins",
                net::JsonText().array().num(net::intOf(m, "coins")).endArray().text());
    return why;
}

// Socket thread. The answer takes the action out of the outbox, unless the server asks for
// it again later (it could not reach the match just now).
void ServerJava::onAck(const rapidjson::Value& ack) {
    const std::string id = net::textOf(ack, "id");
    const bool retry = net::flagOf(ack, "retry");
    bool voice = false;  // a voice message, which the server charges before it relays it
    {
        std::lock_guard lock(mutex_);
        for (auto it = socketActions_.begin(); it != socketActions_.end(); ++it) {
            if (it->id != id) continue;
            voice = it->json.find(R"("kind":"VOICE_MSG")") != std::string::npos;
            if (retry)
                it->sent = std::chrono::steady_clock::now() - std::chrono::seconds(2);
            else
                socketActions_.erase(it);
            break;
        }
    }
    if (retry) return;
    if (!net::flagOf(ack, "ok")) {
        const std::string why = socketRefusal(ack);
        if (voice)
            deliver("Java_com_vessik_ParseX_requestRefused", net::JsonText()
                                                                 .array()
                                                                 .str("match-voice")
                                                                 .str(net::textOf(ack, "code"))
                                                                 .str(why)
                                                                 .endArray()
                                                                 .text());
    }
    multiplayerAck(*this, ack);
}

// Socket thread: an action unanswered for three seconds goes again (the same id: the server
// applies it once).
void ServerJava::onTick() {
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (socket_ && socket_->connected())
            for (Action& a : socketActions_)
                if (now - a.sent >= std::chrono::seconds(3)) {
                    socket_->send(a.json);
                    a.sent = now;
                }
    }
    multiplayerTick(*this);
}

// socket_ stays set, so texts sent afterwards still go to the same socket object.
void ServerJava::dropConnection() {
    std::lock_guard lock(mutex_);
    if (socket_) socket_->drop();
}

std::vector<std::string> ServerJava::withAddresses(std::vector<std::string> records) const {
    // endpoint_ does not change after install, so no lock is needed here.
    for (auto& r : records) r = wholePictureAddresses(r, endpoint_.url());
    return records;
}

ServerProfile ServerJava::profile() const {
    // A copy is returned, so the caller can read it after the lock is gone.
    std::lock_guard lock(mutex_);
    return profile_;
}
std::string ServerJava::matchId() const {
    std::lock_guard lock(mutex_);
    return matchId_;
}
void ServerJava::setMatchId(const std::string& id) {
    std::lock_guard lock(mutex_);
    matchId_ = id;
}

// Socket thread: the server's pushes, in the order they came.
void ServerJava::onSocketMessage(const std::string& text) {
    rapidjson::Document m;
    if (!net::readJson(text, m) || !m.IsObject()) {
        qe::log("The server sent a message that is not JSON");
        return;
    }
    const std::string type = net::textOf(m, "type");
    // Pushes are numbered; one that came already (sent again on a resume) is dropped.
    // A new numbering (another server process, or a restarted one) starts afresh.
    if (m.HasMember("seq") && m["seq"].IsInt64()) {
        const std::string stream = net::textOf(m, "stream");
        if (stream != lastStream_) {
            lastStream_ = stream;
            lastSeq_ = 0;
        }
        const std::int64_t seq = m["seq"].GetInt64();
        if (seq <= lastSeq_) return;
        lastSeq_ = seq;
    }
    if (type == "pong") {
        onMain([this] {
            if (std::exchange(pongAwaited_, false)) --pending_;
        });
    } else if (type == "ack") {
        onAck(m);
    } else if (type == "profile") {
        if (m.HasMember("player")) applyProfile(m["player"]);
    } else if (type == "invitation") {
        request("GET", "/v1/invitations", {}, [this](const net::HttpReply& r) {
            rapidjson::Document d;
            const bool read = net::readJson(r.body, d);
            if (r.ok() && read && d.IsObject() && d.HasMember("invitations"))
                rooms_.takeInvitations(d["invitations"]);
            if (r.ok() && read)
                deliver("Java_com_vessik_ParseX_setAllInvitersData",
                        net::JsonText()
                            .array()
                            .strs(withAddresses(net::textsOf(d, "records")))
                            .endArray()
                            .text());
        });
    } else if (type == "inviteAccepted") {
        deliver("Java_com_vessik_ParseX_notifInviteAccpted");
    } else if (handleRoomPush(*this, type, m)) {
    } else if (handleRoomListPush(*this, type, m)) {
    } else if (type == "autoPilot") {
        deliver("Java_com_vessik_ParseX_notifAutoPilot");
    } else if (type == "error") {
        socketRefusal(m);
    } else if (!handleMultiplayerPush(*this, type, m)) {
        qe::log("Unknown server message \"%s\"", type.c_str());
    }
}

bool ServerJava::sync(double seconds) {
    auto& director = qe::Director::getInstance();
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    // The server answers a ping after every text sent before it: its pong closes them all.
    bool socketUp = false;
    {
        std::lock_guard lock(mutex_);
        socketUp = socket_ != nullptr;
    }
    // One ping awaited at a time: a pong lost with a dropped connection is given up when the
    // wait ends, so it holds no later sync.
    if (socketUp && !pongAwaited_) {
        pongAwaited_ = true;
        ++pending_;
        sendSocket(R"({"type":"ping"})");
    }
    for (;;) {
        director.processMainThreadQueue();
        if (pending_ <= 0 && actionsPending() == 0) break;
        if (waitingForServer_ || std::chrono::steady_clock::now() >= deadline) {
            if (std::exchange(pongAwaited_, false)) --pending_;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    qe::AutomationDriver::advanceFrames(1);
    return true;
}

void ServerJava::registerAutomation(qe::AutomationDriver& driver) {
    driver.registerCommand(
        "sync", [this](const rapidjson::Value& c, qe::JsonWriter&, std::string& err) {
            double seconds = 5;
            if (c.HasMember("timeout") &&
                (!qe::jsonNumber(c, "timeout", seconds) || seconds < 0 || seconds > 600)) {
                err = "sync takes \"timeout\": seconds from 0 to 600";
                return false;
            }
            if (!sync(seconds)) {
                err = waitingForServer() ? std::string(
                                               "the server cannot be reached; requests wait to be "
                                               "sent again")
                                         : "requests to the server were still unanswered after " +
                                               std::to_string(static_cast<int>(seconds)) + " s";
                return false;
            }
            return true;
        });
    driver.registerCommand("net.drop",
                           [this](const rapidjson::Value&, qe::JsonWriter&, std::string&) {
                               dropConnection();
                               return true;
                           });
}

}  // namespace services
