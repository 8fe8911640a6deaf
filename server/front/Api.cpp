#include "front/Api.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <optional>
#include <vector>

#include "common/Json.h"
#include "domain/Messages.h"

namespace quintara::server {

namespace {

constexpr std::size_t kNameBytes = 64, kRecordBytes = 64;

// ---------------------------------------------------------------------------------------
// Answers

ApiResponse ok(const std::string& body) {
    // The content type is left at its default in ApiResponse, which is JSON.
    return {200, body};
}
ApiResponse okEmpty() {
    return ok("{}");
}
// Turns an Outcome of whatever type into an early answer: empty on success, the fault's answer
// otherwise. This allows the pattern "if (auto f = failed(x)) return *f;", which must come before
// x.value() is read.
template <class T>
std::optional<ApiResponse> failed(const Outcome<T>& outcome) {
    if (outcome) return std::nullopt;
    return faultResponse(outcome.fault());
}

// Answers with the caller's own row. The flag is true here and at sign-in, while room members and
// search results are written with false.
ApiResponse playerReply(const PlayerRow& p) {
    JsonOut out;
    out.begin().key("player");
    writePlayer(out, p, true);
    return ok(out.end().text());
}

// The player's own object and the prices and rewards the device shows and checks.
ApiResponse profileReply(const PlayerRow& p, const Settings& settings) {
    JsonOut out;
    out.begin().key("player");
    writePlayer(out, p, true);
    return ok(out.raw("prices", devicePricesJson(settings)).end().text());
}

// The room record the game reads: "title^id|name^serviceId^yes^invitationId^picture|...".
// A room nobody else is in (yet, or any more) is its header alone: the game opens the player
// picker for it.
std::string roomRecord(const RoomRow& r) {
    std::string text = r.title + "^" + std::to_string(r.id);
    // The creator and canceled members do not count as others. Room 12 titled Den with its creator
    // alone gives "Den^12"; once one more member is not canceled, the loop below lists the creator
    // too.
    const bool others = std::any_of(r.members.begin(), r.members.end(), [&](const MemberRow& m) {
        return m.player.id != r.creator && m.status != "canceled";
    });
    if (!others) return text;
    for (const MemberRow& m : r.members) {
        if (m.status == "canceled") continue;
        // Any status but "accepted" reads as "no", so a member who has not answered looks the same
        // as one who declined. The separators are not escaped in the names or the title.
        text += "|" + m.player.name + "^" + m.player.serviceId + "^" +
                (m.status == "accepted" ? "yes" : "no") + "^" + m.player.invitationId + "^" +
                m.player.picture;
    }
    return text;
}

// Writes one complete object, so it can follow a key or stand inside an array. Ids go out as
// strings, which keeps a reader that holds numbers as doubles from rounding large ones.
void writeRoom(JsonOut& out, const RoomRow& r) {
    out.begin()
        .field("roomId", std::to_string(r.id))
        .field("title", r.title)
        .field("creatorId", std::to_string(r.creator))
        .field("professional", r.professional)
        .field("expiresAt", r.expiresAt)
        .field("hasMatch", r.hasMatch)
        .field("record", roomRecord(r))
        .beginArray("members");
    for (const MemberRow& m : r.members) {
        out.begin().field("status", m.status).key("player");
        writePlayer(out, m.player, false);
        out.end();
    }
    out.endArray().end();
}

// Sends the rooms twice in the same order, as objects and as record texts, so records[i] describes
// rooms[i].
ApiResponse roomsReply(const std::vector<RoomRow>& rooms) {
    JsonOut out;
    out.begin().beginArray("rooms");
    for (const RoomRow& r : rooms) writeRoom(out, r);
    out.endArray().beginArray("records");
    for (const RoomRow& r : rooms) out.str(roomRecord(r));
    return ok(out.endArray().end().text());
}

// Writes a match as the caller sees it, with its records from index `after` on. recordCount is the
// full count whatever is skipped: with 5 records and after = 3, the answer holds records 3 and 4
// and a recordCount of 5, which serves as the next `after`.
ApiResponse matchReply(const RoomMatchView& v, std::size_t after) {
    JsonOut out;
    out.begin()
        .field("roomId", std::to_string(v.row.room))
        .field("players", v.row.players)
        .field("mySeat", v.mySeat)
        .field("toMove", v.toMove)
        .field("ended", v.over)
        .field("recordCount", static_cast<std::int64_t>(v.row.records.size()))
        .beginArray("records");
    for (std::size_t i = after; i < v.row.records.size(); ++i) out.str(v.row.records[i]);
    out.endArray().strings("hands", v.row.hands).beginArray("dealt");
    for (int p : v.row.dealt) out.num(p);
    out.endArray().beginArray("roster");
    for (Id p : v.row.roster) out.str(std::to_string(p));
    return ok(out.endArray().end().text());
}

// ---------------------------------------------------------------------------------------
// Routing

struct Call {
    // The first three members are references to values that handleApi holds, so a Call must not
    // outlive that function or be kept by a domain callback.
    const ApiRequest& req;
    const JsonIn& body;
    const PlayerRow& me;
    std::vector<std::string> parts;  // the path's segments after /v1
};

// Splits the path after its fixed prefix; the caller must have checked that it starts with "/v1/".
// "/v1/rooms/12" gives "rooms" and "12".
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 4;  // after "/v1/"
    // The test is <= so that a trailing slash yields an empty last segment: "/v1/rooms/" has two
    // parts and is routed as a room with an empty id, which roomIdOf refuses.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Reads a positive id that must fill the whole text. "12" passes; "", "12x", "+12", "0", "-3" and
// a number too large for Id are all refused as not found, the same answer as for a room that does
// not exist.
Outcome<Id> roomIdOf(const std::string& text) {
    Id id = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || p != text.data() + text.size() || id <= 0)
        return refuse(Refusal::NotFound, "No such room.");
    return id;
}

// True for the exact texts "true" and "1"; a missing key or any other spelling, such as "TRUE", is
// false.
bool queryFlag(const ApiRequest& req, const char* key) {
    auto it = req.query.find(key);
    return it != req.query.end() && (it->second == "true" || it->second == "1");
}
// Lenient, unlike roomIdOf: it never refuses. A missing, unreadable or overflowing value leaves 0,
// a negative one becomes 0, and "12x" counts as 12.
int queryInt(const ApiRequest& req, const char* key) {
    auto it = req.query.find(key);
    int v = 0;
    if (it != req.query.end())
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
    return v < 0 ? 0 : v;
}

// Needs at least two path segments, which signedInRoutes checks before calling. The room id is
// read before the route is chosen, so a bad id answers "No such room." even under an unknown path.
// A known path with an unsupported method falls through to the final 404.
ApiResponse roomRoutes(Domain& d, Call& c) {
    const std::string& m = c.req.method;
    auto id = roomIdOf(c.parts[1]);
    if (!id) return faultResponse(id.fault());
    const Id room = id.value();
    const std::size_t n = c.parts.size();
    if (n == 2 && m == "PUT") {
        auto title = c.body.text("title", kNameBytes);
        if (auto f = failed(title)) return *f;
        auto done = d.rooms.rename(c.me, room, title.value());
        // The fault's answer if there is one, otherwise an empty object; used where the domain
        // returns nothing to show.
        return failed(done).value_or(okEmpty());
    }
    if (n == 2 && m == "DELETE") {
        auto done = d.rooms.remove(c.me, room);
        return failed(done).value_or(okEmpty());
    }
    if (n == 3 && c.parts[2] == "invitations" && m == "POST") {
        auto ids = c.body.texts("invitationIds", 5, kNameBytes);
        if (auto f = failed(ids)) return *f;
        auto updated = d.rooms.invite(c.me, room, ids.value());
        if (auto f = failed(updated)) return *f;
        JsonOut out;
        out.begin().key("room");
        writeRoom(out, updated.value());
        return ok(out.end().text());
    }
    if (n == 3 && c.parts[2] == "voice" && m == "POST") {
        auto clip = c.body.text("clip", 128);
        if (auto f = failed(clip)) return *f;
        auto sent = d.rooms.sendVoice(c.me, room, clip.value());
        if (auto f = failed(sent)) return *f;
        return ok("{}");
    }
    if (n == 3 && c.parts[2] == "renew" && m == "POST") {
        auto renewed = d.rooms.renew(c.me, room);
        if (auto f = failed(renewed)) return *f;
        return ok(JsonOut()
                      .begin()
                      .field("renewed", true)
                      .field("expiresAt", renewed.value())
                      .end()
                      .text());
    }
    if (n == 3 && c.parts[2] == "finished" && m == "GET") {
        auto matches = d.rooms.finishedMatches(c.me, room);
        if (auto f = failed(matches)) return *f;
        JsonOut out;
        out.begin().beginArray("matches");
        // The moves count leaves out one record, so 5 records make 4 moves. The size is made
        // signed before the subtraction; an empty list would give -1 instead of wrapping to a huge
        // number.
        for (const FinishedMatchRow& f : matches.value())
            out.begin()
                .field("matchId", std::to_string(f.id))
                .field("endedAt", f.endedAt)
                .field("winnerChip", f.winnerChip)
                .field("moves", static_cast<std::int64_t>(f.records.size()) - 1)
                .strings("names", f.names)
                .end();
        return ok(out.endArray().end().text());
    }
    if (n == 4 && c.parts[2] == "finished" && m == "GET") {
        // Match ids follow the same rules as room ids, so the parser is shared, but its fault
        // speaks of a room and is replaced by one about the match.
        auto match = roomIdOf(c.parts[3]);
        if (!match)
            return faultResponse(refuse(Refusal::NotFound, "The room keeps no such match."));
        auto kept = d.rooms.finishedMatch(c.me, room, match.value());
        if (auto f = failed(kept)) return *f;
        // A reference into `kept`, which must stay alive until the answer is written.
        const FinishedMatchRow& k = kept.value();
        JsonOut out;
        out.begin()
            .field("matchId", std::to_string(k.id))
            .field("endedAt", k.endedAt)
            .field("winnerChip", k.winnerChip)
            .field("players", static_cast<std::int64_t>(k.names.size()))
            .strings("names", k.names)
            .strings("records", k.records)
            .strings("hands", k.hands)
            .beginArray("dealt");
        for (int p : k.dealt) out.num(p);
        return ok(out.endArray().end().text());
    }
    if (n == 3 && c.parts[2] == "expired" && m == "GET") {
        auto expired = d.rooms.expired(c.me, room);
        if (auto f = failed(expired)) return *f;
        return ok(JsonOut().begin().field("expired", expired.value()).end().text());
    }
    if (n == 3 && c.parts[2] == "match") {
        if (m == "GET") {
            auto view = d.rooms.match(c.me, room);
            if (auto f = failed(view)) return *f;
            // `after` is the number of records the device already holds. It is capped at the
            // record count, so a device that is ahead gets an empty list rather than an error;
            // without the key it gets all of them.
            const std::size_t after = static_cast<std::size_t>(queryInt(c.req, "after"));
            return matchReply(view.value(), std::min(after, view->row.records.size()));
        }
        if (m == "POST") {
            auto records = c.body.texts("records", 1, kRecordBytes);
            if (auto f = failed(records)) return *f;
            auto hands = c.body.texts("hands", 30, 8);
            if (auto f = failed(hands)) return *f;
            auto dealt = c.body.integers("dealt", 30);
            if (auto f = failed(dealt)) return *f;
            std::vector<int> positions;
            for (std::int64_t p : dealt.value()) {
                if (p < 0 || p > 200)
                    return faultResponse(
                        refuse(Refusal::BadRequest, "A deck position is 0 to 103."));
                positions.push_back(static_cast<int>(p));
            }
            auto view = d.rooms.createMatch(c.me, room, records.value(), hands.value(), positions);
            if (auto f = failed(view)) return *f;
            // A new match is sent from its first record, since the caller has seen none of it as
            // stored.
            return matchReply(view.value(), 0);
        }
        if (m == "DELETE") {
            auto done = d.rooms.deleteMatch(c.me, room);
            return failed(done).value_or(okEmpty());
        }
    }
    if (n == 4 && c.parts[2] == "match" && c.parts[3] == "records" && m == "POST") {
        auto record = c.body.text("record", kRecordBytes);
        if (auto f = failed(record)) return *f;
        auto played = c.body.text("played", 8, false);
        if (auto f = failed(played)) return *f;
        // An empty `played` becomes no card at all, so storeRecord never receives a card with an
        // empty text.
        std::optional<std::string> card;
        if (!played.value().empty()) card = played.value();
        // The mover's hand block, sent whole or not at all.
        std::optional<HandBlock> block;
        // One of the three keys is enough to enter, so a partial block goes through all three
        // readers instead of being silently dropped. Without any of them storeRecord gets no
        // block.
        if (c.body.has("handFirst") || c.body.has("handEnd") || c.body.has("hand")) {
            auto first = c.body.integer("handFirst", 0, 30);
            if (auto f = failed(first)) return *f;
            auto end = c.body.integer("handEnd", 0, 30);
            if (auto f = failed(end)) return *f;
            auto hand = c.body.texts("hand", 7, 8);
            if (auto f = failed(hand)) return *f;
            block = HandBlock{static_cast<int>(first.value()), static_cast<int>(end.value()),
                              hand.value()};
        }
        auto view = d.rooms.storeRecord(c.me, room, record.value(), card, block);
        if (auto f = failed(view)) return *f;
        // Sends back just the last record, the index being the count less one: with 7 records
        // stored, number 6. This counts on the returned match holding at least one record; on an
        // empty list the index would wrap and no record would be sent.
        return matchReply(view.value(), view->row.records.size() - 1);
    }
    return faultResponse(refuse(Refusal::NotFound, "No such path."));
}

ApiResponse signedInRoutes(Domain& d, Call& c) {
    const std::string& m = c.req.method;
    const std::string first = c.parts.empty() ? "" : c.parts[0];
    const std::size_t n = c.parts.size();
    if (first == "profile" && n == 1) {
        if (m == "GET") return profileReply(c.me, d.ctx.settings);
        if (m == "PUT") {
            std::optional<std::string> name;
            if (c.body.has("name")) {
                auto v = c.body.text("name", kNameBytes);
                if (auto f = failed(v)) return *f;
                name = v.value();
            }
            auto p = d.players.setProfile(c.me, name);
            if (auto f = failed(p)) return *f;
            return playerReply(p.value());
        }
    }
    if (first == "coins" && n == 2 && m == "POST") {
        auto what = c.body.text("what", 32);
        if (auto f = failed(what)) return *f;
        auto p = c.parts[1] == "spend" ? d.economy.spend(c.me, what.value())
                 : c.parts[1] == "earn"
                     ? d.economy.earn(c.me, what.value())
                     : Outcome<PlayerRow>(refuse(Refusal::NotFound, "No such path."));
        if (auto f = failed(p)) return *f;
        return playerReply(p.value());
    }
    if (first == "results" && n == 2 && c.parts[1] == "loss" && m == "POST") {
        auto p = d.economy.reportLoss(c.me);
        if (auto f = failed(p)) return *f;
        return playerReply(p.value());
    }
    if (first == "voice-messages" && n == 1) {
        if (m == "POST") {
            auto item = c.body.text("item", kNameBytes);
            if (auto f = failed(item)) return *f;
            auto p = d.economy.buyVoiceMessage(c.me, item.value());
            if (auto f = failed(p)) return *f;
        }
        if (m == "GET" || m == "POST") {
            auto items = d.ctx.storage.ownedVoiceMessages(c.me.id);
            if (auto f = failed(items)) return *f;
            return ok(JsonOut().begin().strings("items", items.value()).end().text());
        }
    }
    if (first == "achievements" && n == 1 && (m == "GET" || m == "POST")) {
        Steps reported;
        for (const char* name : kAchievementNames) {
            if (m == "GET" || !c.body.has(name)) continue;
            auto v = c.body.integer(name, 0, kMaxSteps);
            if (auto f = failed(v)) return *f;
            reported.emplace_back(name, v.value());
        }
        auto kept = d.achievements.raise(c.me, reported);
        if (auto f = failed(kept)) return *f;
        JsonOut out;
        out.begin().key("steps").begin();
        for (const auto& [name, value] : kept.value()) out.field(name, value);
        return ok(out.end().end().text());
    }
    if (first == "referrer" && n == 1 && m == "POST") {
        auto code = c.body.text("code", 32);
        if (auto f = failed(code)) return *f;
        auto p = d.economy.useReferrer(c.me, code.value());
        if (auto f = failed(p)) return *f;
        return playerReply(p.value());
    }
    if (first == "analytics" && n == 1 && m == "POST") {
        std::string fields[4];
        const char* keys[4] = {"screen", "platform", "type", "label"};
        for (int i = 0; i < 4; ++i) {
            auto v = c.body.text(keys[i], kNameBytes);
            if (auto f = failed(v)) return *f;
            fields[i] = v.value();
        }
        auto done = d.ctx.storage.analyticsEvent(c.me.id, fields[0], fields[1], fields[2],
                                                 fields[3], d.ctx.now());
        return failed(done).value_or(okEmpty());
    }
    if (first == "players" && n == 1 && m == "GET") {
        auto it = c.req.query.find("keyword");
        auto found = d.players.search(c.me, it == c.req.query.end() ? "" : it->second.substr(0, 64),
                                      queryFlag(c.req, "professional"));
        if (auto f = failed(found)) return *f;
        JsonOut out;
        out.begin().beginArray("players");
        for (const PlayerRow& p : found.value()) writePlayer(out, p, false);
        out.endArray().beginArray("records");
        for (const PlayerRow& p : found.value()) out.str(p.name + "|" + p.invitationId);
        return ok(out.endArray().end().text());
    }
    if (first == "leaderboard" && n == 1 && m == "GET") {
        auto rows = d.players.leaderboard(queryInt(c.req, "offset"));
        if (auto f = failed(rows)) return *f;
        JsonOut out;
        out.begin().beginArray("records");
        for (const PlayerRow& p : rows.value())
            out.str(p.name + "|" + std::to_string(p.xp) + "|" + p.serviceId + "|" + p.picture);
        return ok(out.endArray().end().text());
    }
    if (first == "rooms" && n == 1) {
        if (m == "GET") {
            auto rooms = d.rooms.list(c.me, queryFlag(c.req, "professional"));
            if (auto f = failed(rooms)) return *f;
            return roomsReply(rooms.value());
        }
        if (m == "POST") {
            auto title = c.body.text("title", kNameBytes);
            if (auto f = failed(title)) return *f;
            auto pro = c.body.flag("professional", false);
            if (auto f = failed(pro)) return *f;
            auto room = d.rooms.create(c.me, title.value(), pro.value());
            if (auto f = failed(room)) return *f;
            JsonOut out;
            out.begin().key("room");
            writeRoom(out, room.value());
            return ok(out.end().text());
        }
    }
    if (first == "rooms" && n >= 2) return roomRoutes(d, c);
    if (first == "invitations" && n == 1 && m == "GET") {
        auto rooms = d.rooms.invitations(c.me);
        if (auto f = failed(rooms)) return *f;
        JsonOut out;
        out.begin().beginArray("records");
        for (const RoomRow& r : rooms.value()) {
            const PlayerRow& inviter = r.members.front().player;
            out.str(inviter.name + "|" + std::to_string(r.id) + "|" + c.me.invitationId + "|" +
                    inviter.picture);
        }
        // The kind of each room, so that a device knows before it answers which rooms screen
        // the acceptance leads to.
        out.endArray().beginArray("invitations");
        for (const RoomRow& r : rooms.value())
            out.begin()
                .field("roomId", std::to_string(r.id))
                .field("professional", r.professional)
                .end();
        return ok(out.endArray().end().text());
    }
    if (first == "invitations" && n == 2 && m == "POST") {
        auto id = roomIdOf(c.parts[1]);
        if (auto f = failed(id)) return *f;
        auto status = c.body.text("status", 16);
        if (auto f = failed(status)) return *f;
        auto isPrivate = d.rooms.answer(c.me, id.value(), status.value());
        if (auto f = failed(isPrivate)) return *f;
        return ok(JsonOut().begin().field("private", isPrivate.value()).end().text());
    }
    return faultResponse(refuse(Refusal::NotFound, "No such path."));
}

// The pictures: uploaded as PNG bytes with the token, served to anyone as image/png.
constexpr const char* kUpload = "/v1/me/picture";

ApiResponse uploadPicture(Domain& d, const ApiRequest& req, const PlayerRow& me) {
    auto p = d.pictures.upload(me, req.body);
    if (auto f = failed(p)) return *f;
    return playerReply(p.value());
}

std::optional<ApiResponse> servedPicture(Domain& d, const ApiRequest& req) {
    static const std::string kServed = "/v1/pictures/";
    if (req.path.rfind(kServed, 0) != 0) return std::nullopt;
    const std::string id = req.path.substr(kServed.size());
    if (req.method != "GET" || id.empty() || id.size() > 64 || id.find('/') != std::string::npos)
        return faultResponse(refuse(Refusal::NotFound, "No such picture."));
    auto png = d.pictures.png(id);
    if (auto f = failed(png)) return *f;
    return ApiResponse{200, std::move(png.value()), "image/png"};
}

// ---------------------------------------------------------------------------------------
// Action ids

constexpr std::size_t kActionIdBytes = 64;

std::optional<ApiResponse> badActionId(const ApiRequest& req) {
    if (!req.actionId) return std::nullopt;
    const std::string& id = *req.actionId;
    const bool good = !id.empty() && id.size() <= kActionIdBytes &&
                      std::all_of(id.begin(), id.end(), [](unsigned char c) {
                          return std::isalnum(c) || c == '.' || c == '_' || c == '-';
                      });
    if (good) return std::nullopt;
    return faultResponse(
        refuse(Refusal::BadRequest, "An Action-Id is 1 to 64 letters, digits, '.', '_' or '-'."));
}

// Carries out a request that has an action id once for the player: the claim of the id, the
// change and the first answer (a refusal too) are kept in the request's own batch, so either
// all of them stay or none. The same id again answers that answer and changes nothing; with
// another method or path it is refused. An answer that says nothing was changed (503, the
// database failed) is not kept: the device may try the same id again.
ApiResponse once(Domain& d, const ApiRequest& req, const PlayerRow& me,
                 const std::function<ApiResponse()>& carryOut) {
    const std::string request = req.method + " " + req.path;
    auto claimed = d.ctx.storage.claimAction(me.id, *req.actionId, request, d.ctx.now());
    if (auto f = failed(claimed)) return *f;
    if (const std::optional<KeptAnswer>& kept = claimed.value()) {
        if (kept->request != request)
            return faultResponse(
                refuse(Refusal::Conflict, "This Action-Id was used for another request."));
        // Only outside a batch (a claim that never got its answer) is one still open.
        if (kept->status == 0)
            return faultResponse(
                refuse(Refusal::Conflict, "The action is being carried out; try again."));
        return {kept->status, kept->body};
    }
    ApiResponse answer = carryOut();
    auto settled = answer.status == 503
                       ? d.ctx.storage.dropAction(me.id, *req.actionId)
                       : d.ctx.storage.keepAnswer(me.id, *req.actionId, answer.status, answer.body);
    if (auto f = failed(settled)) return *f;
    return answer;
}

}  // namespace

int statusOf(Refusal kind) {
    switch (kind) {
        case Refusal::BadRequest:
            return 400;
        case Refusal::Unauthorized:
            return 401;
        case Refusal::Forbidden:
            return 403;
        case Refusal::NotFound:
            return 404;
        case Refusal::Conflict:
            return 409;
        case Refusal::Overdrawn:
            return 402;
        case Refusal::TooMany:
            return 429;
        case Refusal::TooLarge:
            return 413;
        case Refusal::Storage:
            return 503;
    }
    return 500;
}

// Also used by the HTTP session when a commit fails after a route has already built its answer.
ApiResponse faultResponse(const Fault& fault) {
    return {statusOf(fault.kind), errorJson(fault)};
}

// The path is copied as it stands, without decoding; keys and values of the query are both
// decoded. The map is not cleared first, and a repeated key keeps its last value: "?a=1&a=2"
// leaves a = 2.
void splitTarget(const std::string& target, std::string& path,
                 std::map<std::string, std::string>& query) {
    const std::size_t q = target.find('?');
    path = target.substr(0, q);
    if (q == std::string::npos) return;
    auto decode = [](std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') {
                out += ' ';
            } else if (s[i] == '%' && i + 2 < s.size()) {
                // Both characters after the percent sign must be used by the parse, or the sign is
                // kept as plain text and the rest is read normally: "%41" gives "A", "%4g" stays
                // "%4g". "%2B" gives a real plus, because decoded characters are not looked at
                // again.
                int v = 0;
                auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
                if (ec == std::errc() && p == s.data() + i + 3) {
                    out += static_cast<char>(v);
                    i += 2;
                } else {
                    out += s[i];
                }
            } else {
                out += s[i];
            }
        }
        return out;
    };
    // A view into `target`, cut from the front as pairs are read, so nothing is copied until a key
    // or value is decoded.
    std::string_view rest(target);
    rest.remove_prefix(q + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // The first equals sign splits the pair, so "k=a=b" gives k the value "a=b", and a bare
        // "k" gets an empty value. Splitting before decoding keeps an encoded "&" or "=" inside
        // its value.
        query[decode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
        // Needed to end the loop: npos + 1 wraps to 0, so removing that many characters would
        // leave the last pair in place forever.
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
}

ApiResponse handleApi(Domain& d, const ApiRequest& req) {
    if (req.path.rfind("/v1/", 0) != 0)
        return faultResponse(refuse(Refusal::NotFound, "No such path."));
    if (auto picture = servedPicture(d, req)) return *picture;
    if (auto bad = badActionId(req)) return *bad;
    const bool upload = req.path == kUpload;
    if (upload && req.method != "PUT")
        return faultResponse(refuse(Refusal::NotFound, "Send the picture with PUT."));
    auto body = JsonIn::parse(upload ? std::string() : req.body);
    if (auto f = failed(body)) return *f;
    if (req.path == "/v1/sign-in") {
        if (req.method != "POST")
            return faultResponse(refuse(Refusal::NotFound, "Sign in with POST."));
        auto device = body->text("deviceId", kNameBytes);
        if (auto f = failed(device)) return *f;
        auto name = body->text("name", kNameBytes);
        if (auto f = failed(name)) return *f;
        auto in = d.players.signIn(device.value(), name.value());
        if (auto f = failed(in)) return *f;
        JsonOut out;
        out.begin().field("token", in->token).key("player");
        writePlayer(out, in->player, true);
        return ok(out.raw("prices", devicePricesJson(d.ctx.settings)).end().text());
    }
    auto me = d.players.authenticate(req.token);
    if (auto f = failed(me)) return *f;
    Call call{req, body.value(), me.value(), segments(req.path)};
    auto carryOut = [&] {
        return upload ? uploadPicture(d, req, me.value()) : signedInRoutes(d, call);
    };
    // A GET changes nothing: its action id, if any, means nothing.
    if (!req.actionId || req.method == "GET") return carryOut();
    return once(d, req, me.value(), carryOut);
}

}  // namespace quintara::server
