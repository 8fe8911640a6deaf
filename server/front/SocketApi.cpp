#include "front/SocketApi.h"

namespace quintara::server {

std::string socketError(const std::string& type, const Fault& fault) {
    JsonOut out;
    out.begin()
        .field("type", "error")
        .field("request", type)
        .field("error", fault.message)
        .field("code", codeOf(fault));
    if (fault.balance) out.field("coins", *fault.balance);
    return out.end().text();
}

Outcome<SocketMessage> readSocketMessage(std::string_view text) {
    auto in = JsonIn::parse(text);
    if (!in) return in.fault();
    auto type = in->text("type", 16);
    if (!type) return type.fault();
    SocketMessage m{type.value(), std::move(in.value()), false};
    m.needsRow = m.type == "join" || (m.type == "relay" && m.in.has("played"));
    return m;
}

std::string carryOutSocketMessage(Domain& d, Id player, const SocketMessage& m,
                                  const PlayerRow* row) {
    const std::string& t = m.type;
    const JsonIn& in = m.in;
    if (t == "ping") return R"({"type":"pong"})";
    PlayerRow p;
    p.id = player;
    if (m.needsRow) {
        if (!row) return socketError(t, refuse(Refusal::Unauthorized, "Sign in first."));
        p = *row;
    }
    Outcome<Done> done = Done{};
    if (t == "join") {
        auto players = in.integer("players", 2, 6, 2);
        if (!players) return socketError(t, players.fault());
        done = d.matchmaking.join(p, static_cast<int>(players.value()));
    } else if (t == "cancel") {
        done = d.matchmaking.cancel(p);
    } else if (t == "quit") {
        d.matchmaking.leave(p.id);
    } else if (t == "deal" || t == "relay") {
        auto match = in.text("matchId", 64);
        if (!match) return socketError(t, match.fault());
        if (t == "deal") {
            auto list = in.text("list", 512);
            if (!list) return socketError(t, list.fault());
            done = d.matchmaking.deal(p, match.value(), list.value());
        } else {
            auto kind = in.text("kind", 16);
            if (!kind) return socketError(t, kind.fault());
            auto payload = in.text("payload", 128);
            if (!payload) return socketError(t, payload.fault());
            auto played = in.text("played", 8, false);
            if (!played) return socketError(t, played.fault());
            std::optional<std::string> card;
            if (!played.value().empty()) card = played.value();
            done = d.matchmaking.relay(p, match.value(), kind.value(), payload.value(), card);
        }
    } else {
        return socketError(t, refuse(Refusal::BadRequest,
                                     "\"type\" must be join, cancel, deal, relay, quit or ping."));
    }
    if (!done) return socketError(t, done.fault());
    return {};
}

std::string handleSocketMessage(Domain& d, Id player, std::string_view text) {
    auto m = readSocketMessage(text);
    if (!m) return socketError("", m.fault());
    if (!m->needsRow) return carryOutSocketMessage(d, player, m.value(), nullptr);
    auto me = d.ctx.storage.player(player);
    if (!me) return socketError(m->type, me.fault());
    return carryOutSocketMessage(d, player, m.value(), me.value() ? &*me.value() : nullptr);
}

}  // namespace quintara::server
