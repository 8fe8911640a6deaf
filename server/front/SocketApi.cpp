/*
 * Turns one JSON text from a device's socket into a call on the domain's matchmaking and gives
 * back the text to answer with. Reading and carrying out are separate steps: readSocketMessage
 * checks the shape and decides whether the sender's stored row is needed, and
 * carryOutSocketMessage then expects that row from its caller. handleSocketMessage runs both in
 * one go and fetches the row itself. An empty answer means that there is nothing to send back.
 */
#include "front/SocketApi.h"

#include <cctype>

namespace quintara::server {

// The unsigned char in the loop matters: std::isalnum is undefined for negative values, which a
// plain char can give for bytes above 127. An id of 64 characters passes and one of 65 does not.
bool isActionId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

namespace {
// Lets JsonOut do the escaping, then cuts the value out of the object. For hi the whole is
// {"v":"hi"}, 10 characters: skipping the 5 of {"v": and dropping the closing brace leaves 4, "hi"
// with its quotes. The numbers hold only while JsonOut writes no spaces.
std::string jsonQuoted(const std::string& text) {
    JsonOut out;
    out.begin().field("v", text).end();
    const std::string whole = out.text();  // {"v":"..."}
    return whole.substr(5, whole.size() - 6);
}
}  // namespace

std::string socketError(const std::string& type, const Fault& fault) {
    JsonOut out;
    out.begin()
        .field("type", "error")
        .field("request", type)
        .field("error", fault.message)
        .field("code", codeOf(fault));
    // "coins" is there only when the fault carries a balance.
    if (fault.balance) out.field("coins", *fault.balance);
    return out.end().text();
}

Outcome<SocketMessage> readSocketMessage(std::string_view text) {
    auto in = JsonIn::parse(text);
    if (!in) return in.fault();
    auto type = in->text("type", 16);
    if (!type) return type.fault();
    // The parsed object moves into the message here, so the next line has to ask m.in, not in,
    // about "played".
    SocketMessage m{type.value(), std::move(in.value()), false};
    m.needsRow = m.type == "join" || (m.type == "relay" && m.in.has("played"));
    return m;
}

std::string carryOutSocketMessage(Domain& d, Id player, const SocketMessage& m,
                                  const PlayerRow* row) {
    const std::string& t = m.type;
    const JsonIn& in = m.in;
    if (t == "ping") return R"({"type":"pong"})";
    // Without a row the matchmaking gets a player with nothing but the id filled in, so a message
    // type that comes to use more of the row must also set needsRow.
    PlayerRow p;
    p.id = player;
    if (m.needsRow) {
        if (!row) return socketError(t, refuse(Refusal::Unauthorized, "Sign in first."));
        p = *row;
    }
    // The device's id of the action: answered with an ack push, applied once.
    auto action = in.text("id", 64, false);
    if (!action) return socketError(t, action.fault());
    const std::string& id = action.value();
    // An absent id is allowed and means an action without an ack, but isActionId refuses the empty
    // string, hence the test before it.
    if (!id.empty() && !isActionId(id))
        return socketError(
            t, refuse(Refusal::BadRequest, "\"id\" is 1 to 64 letters, digits, '.', '_' or '-'."));
    Outcome<Done> done = Done{};
    if (t == "join") {
        auto players = in.integer("players", 2, 6, 2);
        if (!players) return socketError(t, players.fault());
        auto board = in.text("board", 32, false);
        if (!board) return socketError(t, board.fault());
        // A device that sends no board skips this check; one that does must match the server's
        // layout digest exactly.
        if (!board.value().empty() && board.value() != d.ctx.layout.digest)
            done = refuse(Refusal::Conflict,
                          "This game's board is not the server's: update the game, or play on a "
                          "server that uses its board.");
        else
            done = d.matchmaking.join(p, static_cast<int>(players.value()), id);
        // Covers both the board refusal and one returned by join. With the id a1 the answer starts
        // {"type":"ack","id":"a1","request":"join","ok":false; without an id the refusal falls
        // through to the plain error at the end.
        if (!done && !id.empty()) {
            // A refusal found here is answered like the matchmaking's own.
            return std::string(R"({"type":"ack","id":)") + jsonQuoted(id) +
                   R"(,"request":"join","ok":false,"error":)" + jsonQuoted(done.fault().message) +
                   "}";
        }
    } else if (t == "cancel") {
        done = d.matchmaking.cancel(p, id);
    } else if (t == "quit") {
        // The result of quit is not looked at, so done keeps its initial success and the answer is
        // empty.
        d.matchmaking.quit(p, id);
    } else if (t == "deal" || t == "relay" || t == "state") {
        auto match = in.text("matchId", 64);
        if (!match) return socketError(t, match.fault());
        if (t == "state") {
            done = d.matchmaking.state(p, match.value());
        } else if (t == "deal") {
            auto list = in.text("list", 512);
            if (!list) return socketError(t, list.fault());
            done = d.matchmaking.deal(p, match.value(), list.value(), id);
        } else {
            auto kind = in.text("kind", 16);
            if (!kind) return socketError(t, kind.fault());
            auto payload = in.text("payload", 128);
            if (!payload) return socketError(t, payload.fault());
            auto played = in.text("played", 8, false);
            if (!played) return socketError(t, played.fault());
            std::optional<std::string> card;
            // An empty "played" counts as no card, the same as leaving it out.
            if (!played.value().empty()) card = played.value();
            done = d.matchmaking.relay(p, match.value(), kind.value(), payload.value(), card, id);
        }
    } else {
        return socketError(
            t, refuse(Refusal::BadRequest,
                      "\"type\" must be join, cancel, deal, relay, state, quit or ping."));
    }
    if (!done) return socketError(t, done.fault());
    return {};
}

std::string handleSocketMessage(Domain& d, Id player, std::string_view text) {
    auto m = readSocketMessage(text);
    // The type could not be read, so the error names an empty request.
    if (!m) return socketError("", m.fault());
    if (!m->needsRow) return carryOutSocketMessage(d, player, m.value(), nullptr);
    auto me = d.ctx.storage.player(player);
    if (!me) return socketError(m->type, me.fault());
    // The pointer leads into me, which lives until the call has returned. A player no longer
    // stored gives null, which is answered as Unauthorized.
    return carryOutSocketMessage(d, player, m.value(), me.value() ? &*me.value() : nullptr);
}

}  // namespace quintara::server
