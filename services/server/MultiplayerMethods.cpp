// com/vessik/KXMultiplayerBridge over the server's WebSocket: joining and leaving the queue,
// the master's deal and the relay go out as actions (each with an id, kept until the server
// answers it); the server's matchFound, distributeCards, deal, relay, playerLeft and matchOver
// pushes become the callbacks of the contract in its order (the seats' pictures fetched first,
// then turn index, current turn, master flag and roster, before the cards).
// The records of the match are numbered by the server: each reaches the game once, in order;
// one that differs from what the table holds at its number (the server refused this device's
// own record, or passed its turn), a gap, a refusal, a reconnection or a long silence put the
// table in doubt, and the match as the server holds it then goes to the game (setMatchState),
// once none of this device's own records is still unanswered.
// A voice message that arrives is played here, as the receiving device's Java side does.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "core/rules/shipped_layout.h"
#include "engine/base/Log.h"
#include "engine/media/Audio.h"
#include "engine/storage/FileUtils.h"
#include "services/net/JsonText.h"
#include "services/server/JavaArgs.h"
#include "services/server/ServerJava.h"

namespace services {
namespace {

constexpr const char* kClass = "com/vessik/KXMultiplayerBridge";
constexpr const char* kCb = "Java_com_vessik_KXMultiplayerBridge_";
using Args = const std::vector<jvalue>&;

// Main thread: the number of participants of the current match, and the real card of the
// next move when the one-eyed power-up converted it (the server checks the mover holds it).
int gPlayers = 2;
std::string gPlayed;

// The turn index a move record (field 7) or a pass notice hands the turn to.
int nextTurnOf(const std::string& kind, const std::string& payload) {
    std::string field = payload;
    if (kind == "PLAYER_MOVE") {
        size_t at = 0;
        for (int i = 0; i < 6 && at != std::string::npos; ++i) {
            at = payload.find(',', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) return -1;
        field = payload.substr(at, payload.find(',', at) - at);
    }
    const int next = std::atoi(field.c_str());
    return next >= 0 && next < gPlayers ? next : 0;
}

std::string cb(const char* name) {
    return std::string(kCb) + name;
}

// The digest of the game's own board and pile ("card.plist"): the server refuses a join from
// a device whose board is not its own. Empty when the file cannot be read (nothing checked).
// Read once: the content does not change while the game runs.
std::string readBoardDigest() {
    const qe::ValueMap plist = qe::FileUtils::getInstance().getValueMapFromFile("card.plist");
    auto names = [&plist](const char* key, std::size_t most) {
        std::vector<std::string> out;
        auto it = plist.find(key);
        if (it == plist.end() || it->second.getType() != qe::Value::Type::VECTOR) return out;
        for (const qe::Value& v : it->second.asValueVector()) {
            if (out.size() == most) break;
            out.push_back(v.asString());
        }
        return out;
    };
    const auto board = names("BoardCards", 100), pile = names("CardsInHand", 1000);
    if (board.size() != 100 || pile.empty()) return {};
    return quintara::rules::layoutDigest(board, pile);
}
const std::string& boardDigest() {
    static const std::string digest = readBoardDigest();
    return digest;
}

using Clock = std::chrono::steady_clock;

// What this device holds of its real-time match, as far as the wire goes. Main thread and
// socket thread, under `m`.
struct Live {
    std::mutex m;
    std::string matchId;
    int myTurn = 0;
    bool dealt = false, over = false;
    // The records the table holds, by number: "from:payload"; empty when known only by count.
    std::vector<std::string> records;
    std::map<std::string, std::size_t> mine;  // own records unanswered: id -> number
    bool doubt = false;
    Clock::time_point heard, asked;
};
Live& live() {
    static Live l;
    return l;
}

std::string stateRequest(const std::string& matchId) {
    return net::JsonText()
        .object()
        .key("type")
        .str("state")
        .key("matchId")
        .str(matchId)
        .endObject()
        .text();
}

// The match is over for this device: nothing more to ask about it.
void endLive() {
    std::lock_guard lock(live().m);
    live().over = true;
}

// Under live().m: asks for the match when the table is in doubt and nothing of this
// device's own is unanswered (the answer would not hold it yet).
void askIfInDoubt(ServerJava& j, Live& l) {
    if (!l.doubt || !l.mine.empty() || l.matchId.empty()) return;
    l.doubt = false;
    l.asked = Clock::now();
    j.sendSocket(stateRequest(l.matchId));
}
std::string oneInt(std::int64_t v) {
    return net::JsonText().array().num(v).endArray().text();
}
std::string oneText(const std::string& s) {
    return net::JsonText().array().str(s).endArray().text();
}

}  // namespace

void registerMultiplayer(ServerJava& java) {
    auto def = methodsOf(kClass);
    ServerJava* j = &java;
    // Signing in happens when the Java side is installed.
    def("authenticate",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
        [](JNIEnv*, Args) { return none(); });
    def("startMultiplayerReal", "(I)V", [j](JNIEnv*, Args a) {
        j->expectMatchResult(false);
        unfollowRoom();  // no room's record may reach a real-time match
        const std::string id = j->nextActionId();
        j->sendAction(id, net::JsonText()
                              .object()
                              .key("type")
                              .str("join")
                              .key("id")
                              .str(id)
                              .key("players")
                              .num(argInt(a, 0))
                              .key("board")
                              .str(boardDigest())
                              .endObject()
                              .text());
        return none();
    });
    def("cancleMatch", "()V", [j](JNIEnv*, Args) {
        const std::string id = j->nextActionId();
        j->sendAction(id, R"({"type":"cancel","id":")" + id + "\"}");
        return none();
    });
    def("sendCardsFromDeckToOtherPlayers", "(Ljava/lang/String;Ljava/lang/String;)V",
        [j](JNIEnv*, Args a) {
            const std::string id = j->nextActionId();
            {
                std::lock_guard lock(live().m);
                live().dealt = true;
            }
            j->sendAction(id, net::JsonText()
                                  .object()
                                  .key("type")
                                  .str("deal")
                                  .key("id")
                                  .str(id)
                                  .key("matchId")
                                  .str(j->matchId())
                                  .key("list")
                                  .str(argText(a, 0))
                                  .endObject()
                                  .text());
            return none();
        });
    def("sendMessageToOthers", "(Ljava/lang/String;Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        // The others learn the new turn from the server; this device from its own text.
        const std::string kind = argText(a, 0);
        if (kind == "PLAYER_MOVE" || kind == "PASS_TURN") {
            const int next = nextTurnOf(kind, argText(a, 1));
            if (next >= 0) j->deliver(cb("setCurrentPlayerTurn"), oneInt(next));
        }
        const std::string id = j->nextActionId();
        if (kind == "PLAYER_MOVE" || kind == "PASS_TURN") {
            // The table holds it now, under the next number.
            Live& l = live();
            std::lock_guard lock(l.m);
            l.mine[id] = l.records.size();
            l.records.push_back(std::to_string(l.myTurn) + ":" + argText(a, 1));
        }
        net::JsonText relay;
        relay.object()
            .key("type")
            .str("relay")
            .key("id")
            .str(id)
            .key("matchId")
            .str(j->matchId())
            .key("kind")
            .str(kind)
            .key("payload")
            .str(argText(a, 1));
        if (kind == "PLAYER_MOVE" && !gPlayed.empty())
            relay.key("played").str(std::exchange(gPlayed, {}));
        j->sendAction(id, relay.endObject().text());
        return none();
    });
    def("setPlayedCard", "(Ljava/lang/String;)V", [](JNIEnv*, Args a) {
        gPlayed = argText(a, 0);
        return none();
    });
    def("playerQuit", "()V", [j](JNIEnv*, Args) {
        endLive();
        const std::string id = j->nextActionId();
        j->sendAction(id, R"({"type":"quit","id":")" + id + "\"}");
        return none();
    });
}

bool handleMultiplayerPush(ServerJava& j, const std::string& type, const rapidjson::Value& m) {
    if (type == "matchFound") {
        const int count = m.HasMember("players") && m["players"].IsArray()
                              ? static_cast<int>(m["players"].Size())
                              : 2;
        {
            Live& l = live();
            std::lock_guard lock(l.m);
            l.matchId = net::textOf(m, "matchId");
            l.myTurn = static_cast<int>(net::intOf(m, "myTurn"));
            l.dealt = l.over = l.doubt = false;
            l.records.clear();
            l.mine.clear();
            l.heard = Clock::now();
        }
        j.onMain([&j, id = net::textOf(m, "matchId"), count] {
            j.setMatchId(id);
            gPlayers = count;
            j.expectMatchResult(true);
        });
        std::vector<std::string> names, pictures;
        if (m.HasMember("players") && m["players"].IsArray())
            for (const auto& p : m["players"].GetArray()) {
                names.push_back(net::textOf(p, "name"));
                pictures.push_back(net::textOf(p, "picture"));
            }
        // The seats' pictures are in place before the game learns of the match (and so
        // before its cards, which come after this push).
        fetchSeatPictures(j, pictures, static_cast<int>(net::intOf(m, "myTurn")));
        j.deliver(cb("setMyTurn"), oneInt(net::intOf(m, "myTurn")));
        j.deliver(cb("setCurrentPlayerTurn"), oneInt(net::intOf(m, "currentPlayerTurn")));
        j.deliver(cb(net::flagOf(m, "master") ? "setMaster" : "setMasterFalse"));
        j.deliver(cb("setPlayerNames"), net::JsonText().array().strs(names).endArray().text());
        j.deliver(cb("multiplayerGameStarted"));
        return true;
    }
    if (type == "distributeCards") {
        j.deliver(cb("distributeCards"));
        return true;
    }
    if (type == "deal") {
        {
            std::lock_guard lock(live().m);
            live().dealt = true;
            live().heard = Clock::now();
        }
        j.deliver(cb("pleaseArrangeYourBoards"),
                  net::JsonText().array().nums(net::intsOf(m, "positions")).endArray().text());
        j.deliver(cb("allSynced"));
        return true;
    }
    if (type == "relay") {
        const std::string kind = net::textOf(m, "kind"), payload = net::textOf(m, "payload");
        if ((kind == "PLAYER_MOVE" || kind == "PASS_TURN") && m.HasMember("index")) {
            Live& l = live();
            std::lock_guard lock(l.m);
            if (net::textOf(m, "matchId") != l.matchId) return true;
            l.heard = Clock::now();
            const auto index =
                static_cast<std::size_t>(std::max<std::int64_t>(0, net::intOf(m, "index")));
            const std::string record = std::to_string(net::intOf(m, "from")) + ":" + payload;
            if (index < l.records.size()) {
                // Held already, or the table holds another record there.
                if (!l.records[index].empty() && l.records[index] != record) l.doubt = true;
                askIfInDoubt(j, l);
                return true;
            }
            if (index > l.records.size()) {
                l.doubt = true;  // some never came
                askIfInDoubt(j, l);
                return true;
            }
            l.records.push_back(record);
        }
        if (m.HasMember("currentPlayerTurn"))
            j.deliver(cb("setCurrentPlayerTurn"), oneInt(net::intOf(m, "currentPlayerTurn")));
        if (kind == "PLAYER_MOVE") {
            j.deliver(cb("getMsg"), oneText(payload));
        } else if (kind == "PASS_TURN") {
            j.deliver(cb("passTurn"), oneText(payload));
        } else if (kind == "VOICE_MSG") {
            j.onMain([payload] { playVoiceClip(payload); });
        }
        return true;
    }
    if (type == "playerLeft") {
        endLive();
        j.deliver(cb("PlayerLeft"), oneText(net::textOf(m, "name")));
        return true;
    }
    if (type == "matchState") {
        Live& l = live();
        std::lock_guard lock(l.m);
        if (net::textOf(m, "matchId") != l.matchId || l.matchId.empty()) return true;
        l.heard = Clock::now();
        if (!l.mine.empty()) {
            l.doubt = true;  // it does not hold this device's last record yet: ask again
            return true;
        }
        l.doubt = false;
        l.records.assign(
            static_cast<std::size_t>(std::max<std::int64_t>(0, net::intOf(m, "records"))), {});
        if (!l.dealt && net::flagOf(m, "dealt")) {
            // The deal never came: it comes now, before the state it leads to.
            j.deliver(cb("pleaseArrangeYourBoards"),
                      net::JsonText().array().nums(net::intsOf(m, "positions")).endArray().text());
            j.deliver(cb("allSynced"));
        }
        l.dealt = net::flagOf(m, "dealt");
        if (net::flagOf(m, "over") || net::flagOf(m, "gone")) l.over = true;
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        m.Accept(writer);
        if (m.HasMember("toMove"))
            j.deliver(cb("setCurrentPlayerTurn"), oneInt(net::intOf(m, "toMove")));
        j.deliver(cb("setMatchState"), oneText(text.GetString()));
        return true;
    }
    if (type == "matchOver") {
        endLive();
        // A draw has no result to report.
        if (net::intOf(m, "winnerChip") == 0) j.onMain([&j] { j.expectMatchResult(false); });
        j.deliver(cb("multiplayerGameEnded"));
        return true;
    }
    return false;
}

void multiplayerAck(ServerJava& j, const rapidjson::Value& ack) {
    const std::string request = net::textOf(ack, "request");
    if (request != "relay" && request != "deal") return;
    Live& l = live();
    std::lock_guard lock(l.m);
    l.heard = Clock::now();
    auto it = l.mine.find(net::textOf(ack, "id"));
    const bool ok = net::flagOf(ack, "ok");
    if (it != l.mine.end()) {
        // Refused, or held under another number than the table's: the table is in doubt.
        if (!ok || (ack.HasMember("index") &&
                    static_cast<std::size_t>(net::intOf(ack, "index")) != it->second))
            l.doubt = true;
        l.mine.erase(it);
    } else if (!ok) {
        l.doubt = true;
    }
    askIfInDoubt(j, l);
}

std::vector<std::string> multiplayerReconnected(ServerJava&) {
    Live& l = live();
    std::lock_guard lock(l.m);
    if (l.matchId.empty() || l.over) return {};
    // After the actions sent again, so that the answer holds them.
    l.asked = Clock::now();
    l.doubt = false;
    return {stateRequest(l.matchId)};
}

// A table that has heard nothing of its match for five seconds asks how it stands.
void multiplayerTick(ServerJava& j) {
    Live& l = live();
    std::lock_guard lock(l.m);
    if (l.matchId.empty() || l.over) return;
    const auto now = Clock::now();
    if (!l.doubt && now - l.heard >= std::chrono::seconds(5) &&
        now - l.asked >= std::chrono::seconds(5))
        l.doubt = true;
    askIfInDoubt(j, l);
}

// The server checked the path's shape; the clip must also be one of ours.
void playVoiceClip(const std::string& clip) {
    if (qe::FileUtils::getInstance().isFileExist(clip))
        qe::AudioEngine::getInstance().playEffect(clip);
    else
        qe::log("Voice message %s is not among the clips", clip.c_str());
}

}  // namespace services
