// com/vessik/ParseX over the server: each method is one request (or none) and its reply
// becomes the callbacks the game expects, with the list layouts the server already writes
// ("records"). Counters change only on the server: a coin change the game reports travels
// as its reason (setCounterReason, just before), never as its amount; a reward the server
// witnesses (a real-time win, a room match) is not asked for again, and the new counters come
// back as pushes. A refusal reaches the game as requestRefused with the server's code, after
// the counters and prices were read again. The methods that return a value never wait for
// the server: they answer from what the rooms lists, the invitations lists and the pushes
// told (RoomBook), and the request that follows puts things right. The room-match methods
// are RoomMatchMethods.cpp's.
#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "engine/base/Log.h"
#include "engine/jni/Jni.h"
#include "engine/platform/Platform.h"
#include "engine/storage/KeyValueStore.h"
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
    net::readJson(r.body, d);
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
        java.deliver(listCallback, one(java.withAddresses(net::textsOf(d, "records"))));
        for (const auto& n : then) java.deliver(n);
    };
}

// The invitations list for the invitation center, with the kind of each invitation's room kept.
void fetchInvitations(ServerJava& java) {
    java.request("GET", "/v1/invitations", {}, [&java](const net::HttpReply& r) {
        auto d = parse(r);
        if (r.ok() && d.HasMember("invitations")) java.rooms().takeInvitations(d["invitations"]);
        java.deliver(cb("setAllInvitersData"), one(java.withAddresses(net::textsOf(d, "records"))));
    });
}

// Main thread: the sentence for an invitation the server would not take, in the player's
// language.
std::string invitationRefused() {
    return qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE")
               ? "\u062a\u0639\u0630\u0651\u0631 \u0627\u0644\u0631\u062f \u0639\u0644\u0649 "
                 "\u0627\u0644\u062f\u0639\u0648\u0629\u060c \u0641\u0647\u064a \u0644\u0645 "
                 "\u062a\u0639\u062f \u0645\u0641\u062a\u0648\u062d\u0629"
               : "The invitation could not be answered: it is no longer open";
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The achievement counters in the key-value store and the callbacks that read them; the
// fifth has none, and is read from the store as the Java side would read its preferences.
struct Counter {
    const char* key;
    const char* getter;
};
constexpr Counter kCounters[] = {{"TEN_SEQ_MATCH_VS_COMP", "getseqWinsVsComputer"},
                                 {"TEN_SEQ_MATCH_VS_OPO", "getseqWinsVsPlayer"},
                                 {"TWENTY_OFFLINE_MATCHES", "getplayVscomputer"},
                                 {"TWENTY_ONLINE_MATCHES", "getplayVshuman"},
                                 {"FIFTY_EXP_POINTS", nullptr}};

// Main thread.
std::int64_t storedCounter(JNIEnv* env, const Counter& c) {
    using Getter = jint (*)(JNIEnv*, jobject);
    if (!c.getter) return qe::KeyValueStore::getInstance().getIntegerForKey(c.key);
    void* fn = qe::jni::findNativeCallback(cb(c.getter));
    return fn ? reinterpret_cast<Getter>(fn)(env, nullptr) : 0;
}

// Main thread: the device's counters go to the server, which keeps the higher of its own and
// these; a kept value above the device's comes back through setSteps (a new device of the
// player catches up), and never lowers one.
void syncAchievements(ServerJava& java) {
    JNIEnv* env = qe::jni::JavaVM::getInstance().getEnv();
    net::JsonText body;
    body.object();
    for (const Counter& c : kCounters)
        body.key(c.key).num(std::clamp<std::int64_t>(storedCounter(env, c), 0, 1'000'000));
    java.request("POST", "/v1/achievements", body.endObject().text(),
                 [&java](const net::HttpReply& r) {
                     if (!r.ok()) return;
                     auto d = parse(r);
                     if (!d.HasMember("steps") || !d["steps"].IsObject()) return;
                     std::vector<std::pair<std::string, std::int64_t>> kept;
                     for (const Counter& c : kCounters)
                         kept.emplace_back(c.key, net::intOf(d["steps"], c.key));
                     java.onMain([kept] {
                         JNIEnv* e = qe::jni::JavaVM::getInstance().getEnv();
                         bool raised = false;
                         for (std::size_t i = 0; i < kept.size(); ++i) {
                             if (kept[i].second <= storedCounter(e, kCounters[i])) continue;
                             deliverNow(cb("setSteps"), net::JsonText()
                                                            .array()
                                                            .num(kept[i].second)
                                                            .str(kept[i].first)
                                                            .endArray()
                                                            .text());
                             raised = true;
                         }
                         if (raised) deliverNow(cb("getAchieveDataNotif"));
                     });
                 });
}

// What a coin change the game reports is for, and the spend the server is asked for; the
// others are charged or credited by a request of their own (or by the server itself), so
// updateCoins sends nothing for them.
struct CounterReason {
    const char* reason;
    const char* spend;  // the "what" of POST /v1/coins/spend; nullptr: none
};
constexpr CounterReason kReasons[] = {
    {"hint", "hint"},
    {"power-up", "power-up"},
    {"voice-send", "voice-send"},  // the auto-pilot match
    {"match-voice", nullptr},      // a real-time match: the server charges the relay
    {"room-voice", nullptr},       // POST /v1/rooms/{id}/voice (sendSound) charges it
    {"voice-buy", nullptr},        // POST /v1/voice-messages (saveSoundsOfPlayer)
    {"room", nullptr},             // POST /v1/rooms (createRoom)
    {"online-win", nullptr},       // the server credits the match it saw end
    {"offline-win", nullptr},      // the earn "offline-win" of updateWinLose(true)
};

const CounterReason* reasonNamed(const std::string& name) {
    for (const CounterReason& r : kReasons)
        if (name == r.reason) return &r;
    return nullptr;
}

// Main thread: the reason the game gave for its next updateCoins or updateXp, taken by it.
std::string gReason;
// Main thread: the rooms list last asked for, asked again after a refused rename.
bool gProfessionalRooms = false;

// Worker thread: tells the game that `request` was refused, with the server's code and
// sentence (code "unreachable" when no answer came). The profile is read first: the refusal may
// come from a balance or a price the device did not know, and the game shows both as the
// server has them before the message.
void refused(ServerJava& java, const std::string& request, const net::HttpReply& r) {
    auto d = parse(r);
    const bool answered = r.status != 0;
    std::string code = answered ? net::textOf(d, "code") : "unreachable";
    std::string error = answered ? net::textOf(d, "error") : r.error;
    auto tell = [&java, request, code, error] {
        java.deliver(cb("requestRefused"),
                     net::JsonText().array().str(request).str(code).str(error).endArray().text());
    };
    if (!answered) {
        tell();
        return;
    }
    java.request("GET", "/v1/profile", {}, [&java, tell](const net::HttpReply& p) {
        if (p.ok()) deliverPrices(java, parse(p));
        tell();
    });
}

// A reply handler that reports a refusal of `request` (and nothing on success).
ServerJava::ReplyHandler refusalsOf(ServerJava& java, std::string request) {
    return [&java, request](const net::HttpReply& r) {
        if (!r.ok()) refused(java, request, r);
    };
}

}  // namespace

void deliverPrices(ServerJava& java, const rapidjson::Value& answer) {
    if (!answer.IsObject() || !answer.HasMember("prices") || !answer["prices"].IsObject()) return;
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    answer["prices"].Accept(writer);
    java.deliver(cb("setPrices"), net::JsonText()
                                      .array()
                                      .str(std::string(text.GetString(), text.GetSize()))
                                      .endArray()
                                      .text());
}

void registerParseX(ServerJava& java) {
    auto def = methodsOf(kClass);
    ServerJava* j = &java;

    def("getInvitationsOfPlayer", "()V", [j](JNIEnv*, Args) {
        fetchInvitations(*j);
        return none();
    });
    auto rooms = [j](bool pro) {
        noteRoomsAsked(pro);
        auto deliverList = records(*j, cb("setRoomNameAndIds"));
        gProfessionalRooms = pro;
        j->request("GET", std::string("/v1/rooms?professional=") + (pro ? "true" : "false"), {},
                   [j, pro, deliverList](const net::HttpReply& r) {
                       auto d = parse(r);
                       if (r.ok() && d.HasMember("rooms")) j->rooms().takeList(pro, d["rooms"]);
                       deliverList(r);
                   });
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
        j->request("POST", "/v1/rooms", body, refusalsOf(*j, "room"));
        rooms(argFlag(a, 1));
        return none();
    });
    // The game renamed its copy at once: a refusal brings the server's titles back.
    def("updateRoomOfPlayer", "(Ljava/lang/String;Ljava/lang/String;I)V",
        [j, rooms](JNIEnv*, Args a) {
            j->request("PUT", "/v1/rooms/" + net::urlEncode(argText(a, 0)),
                       net::JsonText().object().key("title").str(argText(a, 1)).endObject().text(),
                       [j, rooms](const net::HttpReply& r) {
                           if (r.ok()) return;
                           refused(*j, "rename", r);
                           j->onMain([rooms] { rooms(gProfessionalRooms); });
                       });
            return none();
        });
    def("deleteRoomOfPlayer", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        j->request("DELETE", "/v1/rooms/" + net::urlEncode(room), {},
                   [j, room](const net::HttpReply& r) {
                       if (r.ok()) j->rooms().forget(room);
                   });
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
                       if (r.ok() && d.HasMember("room")) j->rooms().takeRoom(d["room"]);
                       if (r.ok() && d.HasMember("room"))
                           j->deliver(
                               cb("setRoomNameAndIdsAtIndex"),
                               net::JsonText()
                                   .array()
                                   .str(wholePictureAddresses(net::textOf(d["room"], "record"),
                                                              j->endpoint().url()))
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

    // The yes/no questions, answered at once from what is held. A question about a room that
    // no list has named yet answers no and goes to the server, whose answer is kept (and a
    // match it holds is delivered through isMatchExist).
    def("updateInvitaionsOfPlayerAndIsPrivateRoom",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
            const std::string room = argText(a, 0);
            // The invitations list named each room's kind; an invitation it did not name is
            // taken for a private room, the kind nearly every room is.
            const bool professional = j->rooms().invitationProfessional(room).value_or(false);
            j->request("POST", "/v1/invitations/" + net::urlEncode(room),
                       net::JsonText().object().key("status").str(argText(a, 2)).endObject().text(),
                       [j, room, professional](const net::HttpReply& r) {
                           if (r.ok()) {
                               if (net::flagOf(parse(r), "private") == professional)
                                   qe::log("Room %s is of the other kind than its invitation said",
                                           room.c_str());
                               return;
                           }
                           // Refused (a deleted room, an invitation answered elsewhere) or not
                           // answered: the player is told, and the open invitations come again.
                           if (r.status != 0)
                               j->onMain([] { qe::messageBox(invitationRefused(), "Quintara"); });
                           fetchInvitations(*j);
                       });
            return yesNo(!professional);
        });
    def("checkIfMatchExist", "(Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        const auto facts = j->rooms().find(room);
        if (facts && facts->hasMatch) return yesNo(*facts->hasMatch);
        j->request("GET", "/v1/rooms/" + net::urlEncode(room) + "/match", {},
                   [j, room](const net::HttpReply& r) {
                       if (r.status == 404) j->rooms().setMatch(room, false);
                       if (!r.ok()) return;
                       j->rooms().setMatch(room, true);
                       j->deliver(cb("isMatchExist"));
                   });
        return yesNo(false);
    });
    def("checkRoomExpiry", "(Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        const auto facts = j->rooms().find(room);
        // The device's clock against the server's expiry: rooms last days, clocks agree to
        // seconds.
        if (facts && facts->expiresAt) return yesNo(*facts->expiresAt <= nowSeconds());
        j->request("GET", "/v1/rooms/" + net::urlEncode(room) + "/expired", {},
                   [j, room](const net::HttpReply& r) {
                       if (r.ok() && net::flagOf(parse(r), "expired"))
                           j->rooms().setExpiry(room, 0);
                   });
        return yesNo(false);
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
                j->request("POST", "/v1/coins/earn", R"({"what":"offline-win"})",
                           refusalsOf(*j, "offline-win"));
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
    def("setCounterReason", "(Ljava/lang/String;)V", [](JNIEnv*, Args a) {
        gReason = argText(a, 0);
        return none();
    });
    // The server charges its own price for the reason: the amount is the game's to show.
    def("updateCoins", "(I)V", [j](JNIEnv*, Args a) {
        const std::string reason = std::exchange(gReason, {});
        const CounterReason* why = reasonNamed(reason);
        if (!why) {
            qe::log("updateCoins(%d) names no reason the server knows (\"%s\"); not sent",
                    argInt(a, 0), reason.c_str());
            return none();
        }
        if (!why->spend) return none();
        if (argInt(a, 0) >= 0) {
            qe::log("updateCoins(%d) for \"%s\" is no spend; not sent", argInt(a, 0),
                    reason.c_str());
            return none();
        }
        j->request("POST", "/v1/coins/spend",
                   net::JsonText().object().key("what").str(why->spend).endObject().text(),
                   refusalsOf(*j, reason));
        return none();
    });
    // Experience comes only with what the server credits (a win).
    def("updateXp", "(I)V", [](JNIEnv*, Args) {
        gReason.clear();
        return none();
    });
    def("updateAchievements", "()V", [j](JNIEnv*, Args) {
        syncAchievements(*j);
        return none();
    });
    def("getSoundsOfPlayer", "()V", [j](JNIEnv*, Args) {
        j->request("GET", "/v1/voice-messages", {}, [j](const net::HttpReply& r) {
            if (r.ok())
                j->deliver(cb("setPurchasedVoiceMessages"), one(net::textsOf(parse(r), "items")));
        });
        return none();
    });
    // The game lists a purchase at once: a refusal brings the server's list back.
    def("saveSoundsOfPlayer", "(Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        const auto owned = splitFollowed(argText(a, 0), '^');
        if (owned.empty()) return none();
        j->request("POST", "/v1/voice-messages",
                   net::JsonText().object().key("item").str(owned.back()).endObject().text(),
                   [j](const net::HttpReply& r) {
                       if (r.ok()) return;
                       j->request("GET", "/v1/voice-messages", {}, [j](const net::HttpReply& list) {
                           if (list.ok())
                               j->deliver(cb("setPurchasedVoiceMessages"),
                                          one(net::textsOf(parse(list), "items")));
                       });
                       refused(*j, "voice-buy", r);
                   });
        return none();
    });
    // A voice message in a room match: the server charges it and plays it to the members
    // in the room's match; the recipients are the room's, so the list is not sent.
    def("sendSound", "(Ljava/lang/String;Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        const std::string room = followedRoom();
        if (room.empty()) return none();
        j->request("POST", "/v1/rooms/" + net::urlEncode(room) + "/voice",
                   net::JsonText().object().key("clip").str(argText(a, 0)).endObject().text(),
                   refusalsOf(*j, "room-voice"));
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
                       j->deliver(cb("setLeaderboardPlayersData"),
                                  one(j->withAddresses(net::textsOf(d, "records"))));
                       j->deliver(cb(r.ok() ? "notifLeaderBoardData" : "hideLoading"));
                   });
        return none();
    });
    // The referrer screen waits for the answer.
    def("useRefererCode", "(Ljava/lang/String;)V", [j](JNIEnv*, Args a) {
        j->request("POST", "/v1/referrer",
                   net::JsonText().object().key("code").str(argText(a, 0)).endObject().text(),
                   [j](const net::HttpReply& r) {
                       if (r.ok())
                           j->deliver(cb("requestAccepted"), one({"referrer"}));
                       else
                           refused(*j, "referrer", r);
                   });
        return none();
    });
    def("setBGTrue", "()V", [j](JNIEnv*, Args) {
        j->deliver(cb("isBGTrue"));
        return none();
    });
    // Coming back: the player may have changed the picture meanwhile, and the prices may
    // have changed on the server.
    def("setBGFalse", "()V", [j](JNIEnv*, Args) {
        j->deliver(cb("isBGFalse"));
        uploadPlayerPicture(*j);
        j->request("GET", "/v1/profile", {}, [j](const net::HttpReply& r) {
            if (r.ok()) deliverPrices(*j, parse(r));
        });
        return none();
    });
    java.whenSignedIn([j] {
        uploadPlayerPicture(*j);
        syncAchievements(*j);
    });
}

}  // namespace services
