// com/vessik/KXMultiplayerBridge over the server's WebSocket: joining and leaving the queue,
// the master's deal and the relay go out as socket messages; the server's matchFound,
// distributeCards, deal, relay, playerLeft and matchOver pushes become the callbacks of the
// contract in its order (turn index, current turn, master flag and roster before the cards).
// A voice message that arrives is played here, as the receiving device's Java side does.
#include <filesystem>
#include <utility>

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

// The seats' pictures "p%d.png": the player's own "player.png" for its turn index; no
// picture of an earlier match is left for the others (their seats show the default face).
void seatPictures(const std::string& dataDir, int myTurn) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int i = 0; i < 6; ++i) fs::remove(dataDir + "/p" + std::to_string(i) + ".png", ec);
    const fs::path own = dataDir + "/player.png";
    if (myTurn >= 0 && myTurn < 6 && fs::exists(own, ec))
        fs::copy_file(own, dataDir + "/p" + std::to_string(myTurn) + ".png", ec);
}

std::string cb(const char* name) {
    return std::string(kCb) + name;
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
        j->sendSocket(net::JsonText()
                          .object()
                          .key("type")
                          .str("join")
                          .key("players")
                          .num(argInt(a, 0))
                          .endObject()
                          .text());
        return none();
    });
    def("cancleMatch", "()V", [j](JNIEnv*, Args) {
        j->sendSocket(R"({"type":"cancel"})");
        return none();
    });
    def("sendCardsFromDeckToOtherPlayers", "(Ljava/lang/String;Ljava/lang/String;)V",
        [j](JNIEnv*, Args a) {
            j->sendSocket(net::JsonText()
                              .object()
                              .key("type")
                              .str("deal")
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
        net::JsonText relay;
        relay.object()
            .key("type")
            .str("relay")
            .key("matchId")
            .str(j->matchId())
            .key("kind")
            .str(kind)
            .key("payload")
            .str(argText(a, 1));
        if (kind == "PLAYER_MOVE" && !gPlayed.empty())
            relay.key("played").str(std::exchange(gPlayed, {}));
        j->sendSocket(relay.endObject().text());
        return none();
    });
    def("setPlayedCard", "(Ljava/lang/String;)V", [](JNIEnv*, Args a) {
        gPlayed = argText(a, 0);
        return none();
    });
    def("playerQuit", "()V", [j](JNIEnv*, Args) {
        j->sendSocket(R"({"type":"quit"})");
        return none();
    });
}

bool handleMultiplayerPush(ServerJava& j, const std::string& type, const rapidjson::Value& m) {
    if (type == "matchFound") {
        const int count = m.HasMember("players") && m["players"].IsArray()
                              ? static_cast<int>(m["players"].Size())
                              : 2;
        j.onMain([&j, id = net::textOf(m, "matchId"), count, turn = net::intOf(m, "myTurn")] {
            j.setMatchId(id);
            gPlayers = count;
            seatPictures(j.options().dataDir, static_cast<int>(turn));
            j.expectMatchResult(true);
        });
        std::vector<std::string> names;
        if (m.HasMember("players") && m["players"].IsArray())
            for (const auto& p : m["players"].GetArray()) names.push_back(net::textOf(p, "name"));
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
        j.deliver(cb("pleaseArrangeYourBoards"),
                  net::JsonText().array().nums(net::intsOf(m, "positions")).endArray().text());
        j.deliver(cb("allSynced"));
        return true;
    }
    if (type == "relay") {
        const std::string kind = net::textOf(m, "kind"), payload = net::textOf(m, "payload");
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
        j.deliver(cb("PlayerLeft"), oneText(net::textOf(m, "name")));
        return true;
    }
    if (type == "matchOver") {
        // A draw has no result to report.
        if (net::intOf(m, "winnerChip") == 0) j.onMain([&j] { j.expectMatchResult(false); });
        j.deliver(cb("multiplayerGameEnded"));
        return true;
    }
    return false;
}

// The server checked the path's shape; the clip must also be one of ours.
void playVoiceClip(const std::string& clip) {
    if (qe::FileUtils::getInstance().isFileExist(clip))
        qe::AudioEngine::getInstance().playEffect(clip);
    else
        qe::log("Voice message %s is not among the clips", clip.c_str());
}

}  // namespace services
