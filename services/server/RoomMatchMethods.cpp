// The room-match methods of com/vessik/ParseX over the server, and the "roomRecord" push.
// The device follows one room's match: the one it last asked for (getMatch) or dealt
// (createMatch), until the lists are cleared or a real-time match starts; once the game says
// the match has ended, its lists stay but no record is delivered any more.
// Records of the followed match reach the game once each, in order, whichever brings them
// first (the push, the 5-second poll, or this device's own stored move): a count of the
// records delivered, kept on the main thread, decides. The lists of a match are always
// followed by notifMatchReady, true when they are complete, so the game never guesses.
#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "services/net/JsonText.h"
#include "services/server/JavaArgs.h"
#include "services/server/ServerJava.h"

namespace services {
namespace {

constexpr const char* kClass = "com/vessik/ParseX";

using Args = const std::vector<jvalue>&;

std::string cb(const char* name) {
    return std::string("Java_com_vessik_ParseX_") + name;
}

// The followed match; main thread only.
struct Followed {
    std::string room;        // empty: none
    std::int64_t seen = -1;  // records delivered; -1 until the match's lists came
    std::string playedCard;  // the real card of the next record (the one-eyed power-up)
    bool ended = false;      // matchEnded came
};
Followed& followed() {
    static Followed f;
    return f;
}

void follow(const std::string& room) {
    followed() = Followed{room, -1, {}, false};
}

void endFollowed(const std::string& room) {
    if (followed().room == room) followed().ended = true;
}

std::string path(const std::string& room, const char* tail = "") {
    return "/v1/rooms/" + net::urlEncode(room) + tail;
}

rapidjson::Document parse(const net::HttpReply& r) {
    rapidjson::Document d;
    if (!net::readJson(r.body, d) || !d.IsObject()) d.SetObject();
    return d;
}

std::string one(const std::string& text) {
    return net::JsonText().array().str(text).endArray().text();
}
std::string list(const std::vector<std::string>& items) {
    return net::JsonText().array().strs(items).endArray().text();
}

// Calls a callback now; on the main thread, so that a run of them is never split by a frame.
// The lists of a match reply, then the completion signal (main thread).
void deliverMatch(const rapidjson::Document& d) {
    deliverNow(cb("setboardData"), list(net::textsOf(d, "records")));
    deliverNow(cb("setallPlayerCards"), list(net::textsOf(d, "hands")));
    deliverNow(cb("setremoverdFullHandCards"),
               net::JsonText().array().nums(net::intsOf(d, "dealt")).endArray().text());
    deliverNow(cb("setCurrentTurnInRoom"),
               net::JsonText().array().num(net::intOf(d, "toMove")).endArray().text());
    deliverNow(cb("settotalPlayersInRoom"));
    deliverNow(cb("notifMatchReady"), "[true]");
}

// Records `first`, `first` + 1, ... of `room` as another seat stored them: each one not
// delivered yet goes to the list and to the game as a received move.
void deliverRecords(ServerJava& j, const std::string& room, std::int64_t first,
                    const std::vector<std::string>& records);

// Asks for what follows the records delivered (a poll, or a push that skipped some).
void fetchNew(ServerJava& j, const std::string& room) {
    const std::int64_t after = followed().seen;
    j.request("GET", path(room, "/match?after=") + std::to_string(after), {},
              [&j, room](const net::HttpReply& r) {
                  if (!r.ok()) return;
                  auto d = parse(r);
                  const auto fresh = net::textsOf(d, "records");
                  const std::int64_t first =
                      net::intOf(d, "recordCount") - static_cast<std::int64_t>(fresh.size());
                  j.onMain([&j, room, first, fresh] { deliverRecords(j, room, first, fresh); });
              });
}

void deliverRecords(ServerJava& j, const std::string& room, std::int64_t first,
                    const std::vector<std::string>& records) {
    Followed& f = followed();
    if (f.room != room || f.seen < 0 || f.ended) return;
    if (first > f.seen) {
        fetchNew(j, room);  // some came to nobody: fetch from the first missing one
        return;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int64_t index = first + static_cast<std::int64_t>(i);
        if (index < f.seen) continue;
        deliverNow(cb("setboardDataUpdate"), one(records[i]));
        deliverNow("Java_com_vessik_KXMultiplayerBridge_getMsg", one(records[i]));
        f.seen = index + 1;
    }
}

// The followed match as the server holds it replaces the table's: the game is told as for a
// match just created, and builds its table anew from the match it asks for then.
void resyncFollowed(ServerJava& j, const std::string& room) {
    if (followed().room != room || followed().ended) return;
    j.deliver(cb("notifCreateMatch"));
}

}  // namespace

std::string followedRoom() {
    return followed().ended ? std::string() : followed().room;
}
void unfollowRoom() {
    follow({});
}

void registerRoomMatches(ServerJava& java) {
    auto def = methodsOf(kClass);
    ServerJava* j = &java;
    follow({});

    def("createMatch",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
        [j](JNIEnv*, Args a) {
            const std::string room = argText(a, 0);
            std::vector<int> dealt;
            for (const auto& p : splitFollowed(argText(a, 3), ','))
                dealt.push_back(std::atoi(p.c_str()));
            const std::string body = net::JsonText()
                                         .object()
                                         .key("records")
                                         .strs(splitFollowed(argText(a, 1), '^'))
                                         .key("hands")
                                         .strs(splitFollowed(argText(a, 2), '^'))
                                         .key("dealt")
                                         .nums(dealt)
                                         .endObject()
                                         .text();
            follow(room);
            j->request("POST", path(room, "/match"), body, [j, room](const net::HttpReply& r) {
                if (r.ok()) j->rooms().setMatch(room, true);
                j->onMain([room, ok = r.ok(), body = r.body] {
                    rapidjson::Document d;
                    const bool read = net::readJson(body, d);
                    if (!ok || !read || !d.IsObject()) {
                        deliverNow(cb("notifMatchReady"), "[false]");
                        deliverNow(cb("notifMatchNotCreated"));
                        return;
                    }
                    // Delivered as an existing match, so that the rebuilt scene resumes it.
                    if (followed().room == room) followed().seen = net::intOf(d, "recordCount");
                    deliverNow(cb("isMatchExist"));
                    deliverMatch(d);
                    deliverNow(cb("notifCreateMatch"));
                });
            });
            return none();
        });
    def("getMatch", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        follow(room);
        j->request("GET", path(room, "/match"), {}, [j, room](const net::HttpReply& r) {
            j->onMain([room, ok = r.ok(), body = r.body] {
                if (followed().room != room) return;  // another room was opened since
                rapidjson::Document d;
                const bool read = net::readJson(body, d);
                if (!ok || !read || !d.IsObject()) {
                    deliverNow(cb("notifMatchReady"), "[false]");
                    return;
                }
                followed().seen = net::intOf(d, "recordCount");
                deliverMatch(d);
            });
        });
        return none();
    });
    def("getUpdatedMatch", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        if (followed().room != room || followed().seen < 0 || followed().ended) {
            qe::log("getUpdatedMatch for a match the device does not follow; skipped");
            return none();
        }
        fetchNew(*j, room);
        return none();
    });
    def("setPlayedCard", "(Ljava/lang/String;)V", [](JNIEnv*, Args a) {
        followed().playedCard = argText(a, 0);
        return none();
    });
    def("updateMatch",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
        "String;Ljava/lang/String;Ljava/lang/String;)V",
        [j](JNIEnv*, Args a) {
            const std::string room = argText(a, 0), record = argText(a, 1);
            // The recipients (argument 3) are the server's to know: it tells the room's players.
            net::JsonText body;
            body.object().key("record").str(record);
            if (!followed().playedCard.empty())
                body.key("played").str(std::exchange(followed().playedCard, {}));
            body.key("handFirst")
                .num(std::atoi(argText(a, 5).c_str()))
                .key("handEnd")
                .num(std::atoi(argText(a, 6).c_str()))
                .key("hand")
                .strs(splitFollowed(argText(a, 2), '^'))
                .endObject();
            j->request(
                "POST", path(room, "/match/records"), body.text(),
                [j, room, record](const net::HttpReply& r) {
                    auto d = parse(r);
                    j->onMain([j, room, record, status = r.status, error = net::textOf(d, "error"),
                               code = net::textOf(d, "code"),
                               count = net::intOf(d, "recordCount")] {
                        if (status < 200 || status >= 300) {
                            // The move did not reach the match: the player must know, and
                            // the table goes back to the match as the server holds it.
                            if (status != 0) {
                                deliverNow(cb("requestRefused"), net::JsonText()
                                                                     .array()
                                                                     .str("room-record")
                                                                     .str(code)
                                                                     .str(error)
                                                                     .endArray()
                                                                     .text());
                                resyncFollowed(*j, room);
                            }
                            return;
                        }
                        if (followed().room != room) return;
                        deliverNow(cb("setboardDataUpdate"), one(record));
                        followed().seen = count;
                    });
                });
            return none();
        });
    def("matchEnded", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        // The server ended the match with its last record; it is only asked whether it agrees.
        const std::string room = argText(a, 0);
        endFollowed(room);
        j->request("GET", path(room, "/match"), {}, [room](const net::HttpReply& r) {
            if (r.ok() && !net::flagOf(parse(r), "ended"))
                qe::log("The game ended room %s's match; the server holds it as not over",
                        room.c_str());
        });
        return none();
    });
    def("deleteMatchDataAfterMatchEnd", "(Ljava/lang/String;I)V", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        endFollowed(room);
        j->request("DELETE", path(room, "/match"), {}, [j, room](const net::HttpReply& r) {
            if (r.ok()) j->rooms().setMatch(room, false);
        });
        return none();
    });
    def("clearArrays", "()V", [](JNIEnv*, Args) {
        unfollowRoom();
        return none();
    });
    // Answers at once that the renewal is on its way; the rooms list that follows the server's
    // answer tells the game, through checkRoomExpiry, whether it took.
    def("renewRoom", "(Ljava/lang/String;I)Z", [j](JNIEnv*, Args a) {
        const std::string room = argText(a, 0);
        j->request("POST", path(room, "/renew"), {}, [j, room](const net::HttpReply& r) {
            auto d = parse(r);
            if (r.ok() && net::flagOf(d, "renewed"))
                j->rooms().setExpiry(room, net::intOf(d, "expiresAt"));
            refreshRoomsList(*j);
        });
        return yesNo(true);
    });

    // Finished matches, for the replay viewer. Names lose the list separators.
    auto plain = [](std::string name) {
        for (char& c : name)
            if (c == '^' || c == '|' || c == ',') c = ' ';
        return name;
    };
    def("getFinishedMatches", "(Ljava/lang/String;)V", [j, plain](JNIEnv*, Args a) {
        j->request("GET", path(argText(a, 0), "/finished"), {},
                   [j, plain](const net::HttpReply& r) {
                       auto d = parse(r);
                       std::vector<std::string> rows;
                       if (r.ok() && d.HasMember("matches") && d["matches"].IsArray()) {
                           for (const auto& m : d["matches"].GetArray()) {
                               std::string names;
                               for (const auto& n : net::textsOf(m, "names"))
                                   names += plain(n) + "^";
                               rows.push_back(net::textOf(m, "matchId") + "|" +
                                              std::to_string(net::intOf(m, "endedAt")) + "|" +
                                              std::to_string(net::intOf(m, "winnerChip")) + "|" +
                                              std::to_string(net::intOf(m, "moves")) + "|" + names);
                           }
                       }
                       j->deliver(cb("setFinishedMatches"), list(rows));
                   });
        return none();
    });
    def("getFinishedMatch", "(Ljava/lang/String;Ljava/lang/String;)V", [j, plain](JNIEnv*, Args a) {
        j->request("GET", path(argText(a, 0), "/finished/") + net::urlEncode(argText(a, 1)), {},
                   [j, plain](const net::HttpReply& r) {
                       auto d = parse(r);
                       std::vector<std::string> match;
                       if (r.ok()) {
                           std::string names, dealt, hands;
                           for (const auto& n : net::textsOf(d, "names")) names += plain(n) + "^";
                           for (int p : net::intsOf(d, "dealt")) dealt += std::to_string(p) + ",";
                           for (const auto& h : net::textsOf(d, "hands")) hands += h + "^";
                           match = {net::textOf(d, "matchId") + "|" +
                                        std::to_string(net::intOf(d, "endedAt")) + "|" +
                                        std::to_string(net::intOf(d, "winnerChip")),
                                    names, dealt, hands};
                           for (const auto& rec : net::textsOf(d, "records")) match.push_back(rec);
                       }
                       j->deliver(cb("setFinishedMatch"), list(match));
                   });
        return none();
    });
}

// Socket thread: a record another seat stored in a room of this player.
bool handleRoomPush(ServerJava& java, const std::string& type, const rapidjson::Value& m) {
    if (type == "roomVoice") {
        // Heard only in the room's match.
        java.onMain([room = net::textOf(m, "roomId"), clip = net::textOf(m, "clip")] {
            if (!room.empty() && room == followedRoom()) playVoiceClip(clip);
        });
        return true;
    }
    if (type != "roomRecord") return false;
    java.onMain(
        [&java, room = net::textOf(m, "roomId"), index = net::intOf(m, "index"),
         record = net::textOf(m, "record")] { deliverRecords(java, room, index, {record}); });
    return true;
}

}  // namespace services
