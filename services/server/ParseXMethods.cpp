// com/vessik/ParseX over the server: each method is one request (or none) and its reply
// becomes the callbacks the game expects, with the list layouts the server already writes
// ("records"). Counters change only on the server: a reward the server witnesses (a
// real-time win, a room match) is not asked for again, and the new counters come back as
// pushes. The room-match methods are RoomMatchMethods.cpp's.
#include <map>

#include "engine/jni/Jni.h"
#include "services/net/JsonText.h"
#include "services/server/JavaArgs.h"
#include "services/server/ServerJava.h"

namespace services {
namespace {

constexpr const char* kClass = "com/vessik/ParseX";
constexpr const char* kCb = "Java_com_vessik_ParseX_";

using Args = const std::vector<jvalue>&;

std::string cb(const char* name) {
    return std::string(kCb) + name;
}

rapidjson::Document parse(const net::HttpReply& r) {
    rapidjson::Document d;
    d.Parse(r.body.c_str());
    if (d.HasParseError()) d.SetObject();
    return d;
}

std::string one(const std::vector<std::string>& items) {
    return net::JsonText().array().strs(items).endArray().text();
}

// The list callback `listCallback` gets the reply's "records" (empty on failure), then the
// notifications follow.
ServerJava::ReplyHandler records(ServerJava& java, std::string listCallback,
                                 std::vector<std::string> then = {}) {
    return [&java, listCallback, then](const net::HttpReply& r) {
        auto d = parse(r);
        java.deliver(listCallback, one(net::textsOf(d, "records")));
        for (const auto& n : then) java.deliver(n);
    };
}

// The amounts the game spends, by what they buy (the server keeps the real prices).
const std::map<int, const char*>& spendings() {
    static const std::map<int, const char*> table = {
        {150, "hint"}, {500, "power-up"}, {50, "voice-send"}};
    return table;
}

}  // namespace

void registerParseX(ServerJava& java) {
    auto def = methodsOf(kClass);
    ServerJava* j = &java;

    def("getInvitationsOfPlayer", "()V", [j](JNIEnv*, Args) {
        j->request("GET", "/v1/invitations", {}, records(*j, cb("setAllInvitersData")));
        return none();
    });
    auto rooms = [j](bool pro) {
        j->request("GET", std::string("/v1/rooms?professional=") + (pro ? "true" : "false"), {},
                   records(*j, cb("setRoomNameAndIds")));
    };
    def("getRoomsOfPlayer", "(Z)V", [rooms](JNIEnv*, Args a) {
        rooms(argFlag(a, 0));
        return none();
    });
    def("createRoom", "(Ljava/lang/String;Z)V", [j, rooms](JNIEnv*, Args a) {
        // The rooms screen marks a new title with "^123"; "^" separates the room record's
        // fields, so the title is what comes before it.
        const std::string title = argText(a, 0);
        const std::string body = net::JsonText()
                                     .object()
                                     .key("title")
                                     .str(title.substr(0, title.find('^')))
                                     .key("professional")
                                     .flag(argFlag(a, 1))
                                     .endObject()
                                     .text();
        j->request("POST", "/v1/rooms", body);
        rooms(argFlag(a, 1));
        return none();
    });
    def("updateRoomOfPlayer", "(Ljava/lang/String;Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        j->request("PUT", "/v1/rooms/" + net::urlEncode(argText(a, 0)),
                   net::JsonText().object().key("title").str(argText(a, 1)).endObject().text());
        return none();
    });
    def("deleteRoomOfPlayer", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        j->request("DELETE", "/v1/rooms/" + net::urlEncode(argText(a, 0)), {});
        return none();
    });
    def("addInviInRoom", "(Ljava/lang/String;Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        const int index = argInt(a, 2);
        const std::string body = net::JsonText()
                                     .object()
                                     .key("invitationIds")
                                     .strs(splitFollowed(argText(a, 0), '^'))
                                     .endObject()
                                     .text();
        j->request("POST", "/v1/rooms/" + net::urlEncode(argText(a, 1)) + "/invitations", body,
                   [j, index](const net::HttpReply& r) {
                       auto d = parse(r);
                       if (r.ok() && d.HasMember("room"))
                           j->deliver(cb("setRoomNameAndIdsAtIndex"),
                                      net::JsonText()
                                          .array()
                                          .str(net::textOf(d["room"], "record"))
                                          .num(index)
                                          .endArray()
                                          .text());
                       else
                           j->deliver(cb("notifInviteesSend"));
                   });
        return none();
    });
    def("getAllPlayersFromParse", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        j->request("GET", "/v1/players?professional=" + net::urlEncode(argText(a, 0)), {},
                   records(*j, cb("setAllPlayersNameAndIds"), {cb("notifGetAllPlayersFromParse")}));
        return none();
    });
    def("getKeywordPlayersFromParse", "(Ljava/lang/String;Ljava/lang/String;I)V",
        [j](JNIEnv*, Args a) {
            j->request("GET",
                       "/v1/players?keyword=" + net::urlEncode(argText(a, 0)) +
                           "&professional=" + net::urlEncode(argText(a, 1)),
                       {},
                       records(*j, cb("setAllPlayersNameAndIds"),
                               {cb("notifGetKeywordPlayersFromParse")}));
            return none();
        });

    // The synchronous ones: bounded, false when the server cannot be reached.
    def("updateInvitaionsOfPlayerAndIsPrivateRoom",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
            auto r = j->requestNow(
                "POST", "/v1/invitations/" + net::urlEncode(argText(a, 0)),
                net::JsonText().object().key("status").str(argText(a, 2)).endObject().text());
            return yesNo(r.ok() && net::flagOf(parse(r), "private"));
        });
    def("checkIfMatchExist", "(Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
        auto r = j->requestNow("GET", "/v1/rooms/" + net::urlEncode(argText(a, 0)) + "/match");
        const bool exists = r.ok();
        if (exists) j->deliver(cb("isMatchExist"));
        return yesNo(exists);
    });
    def("checkRoomExpiry", "(Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
        auto r = j->requestNow("GET", "/v1/rooms/" + net::urlEncode(argText(a, 0)) + "/expired");
        return yesNo(r.ok() && net::flagOf(parse(r), "expired"));
    });
    def("getMyNameAndId", "()Ljava/lang/String;", [j](JNIEnv* env, Args) {
        const ServerProfile p = j->profile();
        return text(env, p.playerId.empty() ? std::string() : p.name + "^" + p.playerId);
    });
    def("getGCenterID", "()Ljava/lang/String;",
        [j](JNIEnv* env, Args) { return text(env, j->profile().serviceId); });
    def("getPlayerID", "()Ljava/lang/String;",
        [j](JNIEnv* env, Args) { return text(env, j->profile().playerId); });

    // Counters: the server credits what it witnessed; the rest is asked for in the game's
    // amounts and the server's answer (a profile push) sets the stored values.
    def("updateWinLose", "(Z)V", [j](JNIEnv*, Args a) {
        if (j->takeMatchResult()) return none();
        auto report = [j, won = argFlag(a, 0)] {
            if (won)
                j->request("POST", "/v1/coins/earn", R"({"what":"offline-win"})");
            else
                j->request("POST", "/v1/results/loss", "{}");
        };
        // A room match's result is the server's to credit, with its last record: a report
        // while a room's match is followed counts only when that match is not over (a match
        // played after leaving it unfinished). Asked after the requests before it, so a move
        // this device has just stored is in.
        const std::string room = followedRoom();
        if (room.empty()) {
            report();
            return none();
        }
        j->request("GET", "/v1/rooms/" + net::urlEncode(room) + "/match", {},
                   [report](const net::HttpReply& r) {
                       if (!r.ok() || !net::flagOf(parse(r), "ended")) report();
                   });
        return none();
    });
    def("updateCoins", "(I)V", [j](JNIEnv*, Args a) {
        const int delta = argInt(a, 0);
        if (delta >= 0) return none();  // earnings come with the win or the reward
        auto it = spendings().find(-delta);
        // Buying a voice message is its own request (saveSoundsOfPlayer).
        if (it == spendings().end() || (-delta == 50 && !j->inRealTimeMatch())) return none();
        j->request("POST", "/v1/coins/spend",
                   net::JsonText().object().key("what").str(it->second).endObject().text());
        return none();
    });
    def("updateXp", "(I)V", [](JNIEnv*, Args) { return none(); });
    def("updateAchievements", "()V", [](JNIEnv*, Args) { return none(); });
    def("getSoundsOfPlayer", "()V", [j](JNIEnv*, Args) {
        j->request("GET", "/v1/voice-messages", {}, [j](const net::HttpReply& r) {
            if (r.ok())
                j->deliver(cb("setPurchasedVoiceMessages"), one(net::textsOf(parse(r), "items")));
        });
        return none();
    });
    def("saveSoundsOfPlayer", "(Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        const auto owned = splitFollowed(argText(a, 0), '^');
        if (!owned.empty())
            j->request("POST", "/v1/voice-messages",
                       net::JsonText().object().key("item").str(owned.back()).endObject().text());
        return none();
    });
    // A voice message in a room match: the server charges it and plays it to the members
    // in the room's match; the recipients are the room's, so the list is not sent.
    def("sendSound", "(Ljava/lang/String;Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        const std::string room = followedRoom();
        if (room.empty()) return none();
        j->request("POST", "/v1/rooms/" + net::urlEncode(room) + "/voice",
                   net::JsonText().object().key("clip").str(argText(a, 0)).endObject().text());
        return none();
    });
    def("getLeaderboardData", "(I)V", [j](JNIEnv* env, Args) {
        int skip = 0;
        using SkipCount = jint (*)(JNIEnv*, jobject);
        if (void* fn = qe::jni::findNativeCallback(cb("getSkipCount")))
            skip = reinterpret_cast<SkipCount>(fn)(env, nullptr);
        j->request("GET", "/v1/leaderboard?offset=" + std::to_string(skip), {},
                   [j](const net::HttpReply& r) {
                       auto d = parse(r);
                       j->deliver(cb("setLeaderboardPlayersData"), one(net::textsOf(d, "records")));
                       j->deliver(cb(r.ok() ? "notifLeaderBoardData" : "hideLoading"));
                   });
        return none();
    });
    def("useRefererCode", "(Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        j->request("POST", "/v1/referrer",
                   net::JsonText().object().key("code").str(argText(a, 0)).endObject().text());
        return none();
    });
    def("setBGTrue", "()V", [j](JNIEnv*, Args) {
        j->deliver(cb("isBGTrue"));
        return none();
    });
    def("setBGFalse", "()V", [j](JNIEnv*, Args) {
        j->deliver(cb("isBGFalse"));
        return none();
    });
}

}  // namespace services
