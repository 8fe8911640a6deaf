#include "front/SocketApi.h"

#include "common/Json.h"

namespace quintara::server {

namespace {
std::string errorMessage(const std::string& type, const Fault& fault) {
    JsonOut out;
    out.begin().field("type", "error").field("request", type).field("error", fault.message);
    if (fault.balance) out.field("coins", *fault.balance);
    return out.end().text();
}
}  // namespace

std::string handleSocketMessage(Domain& d, Id player, std::string_view text) {
    auto in = JsonIn::parse(text);
    if (!in) return errorMessage("", in.fault());
    auto type = in->text("type", 16);
    if (!type) return errorMessage("", type.fault());
    const std::string& t = type.value();
    if (t == "ping") return R"({"type":"pong"})";
    // The stored row only where its fields matter (name and picture to queue, the paid
    // power-ups for a converted move); the relay's hot path reads nothing.
    PlayerRow p;
    p.id = player;
    if (t == "join" || (t == "relay" && in->has("played"))) {
        auto me = d.ctx.storage.player(player);
        if (!me) return errorMessage(t, me.fault());
        if (!me.value()) return errorMessage(t, refuse(Refusal::Unauthorized, "Sign in first."));
        p = *me.value();
    }
    Outcome<Done> done = Done{};
    if (t == "join") {
        auto players = in->integer("players", 2, 6, 2);
        if (!players) return errorMessage(t, players.fault());
        done = d.matchmaking.join(p, static_cast<int>(players.value()));
    } else if (t == "cancel") {
        done = d.matchmaking.cancel(p);
    } else if (t == "quit") {
        d.matchmaking.leave(p.id);
    } else if (t == "deal" || t == "relay") {
        auto match = in->text("matchId", 64);
        if (!match) return errorMessage(t, match.fault());
        if (t == "deal") {
            auto list = in->text("list", 512);
            if (!list) return errorMessage(t, list.fault());
            done = d.matchmaking.deal(p, match.value(), list.value());
        } else {
            auto kind = in->text("kind", 16);
            if (!kind) return errorMessage(t, kind.fault());
            auto payload = in->text("payload", 128);
            if (!payload) return errorMessage(t, payload.fault());
            auto played = in->text("played", 8, false);
            if (!played) return errorMessage(t, played.fault());
            std::optional<std::string> card;
            if (!played.value().empty()) card = played.value();
            done = d.matchmaking.relay(p, match.value(), kind.value(), payload.value(), card);
        }
    } else {
        return errorMessage(t, refuse(Refusal::BadRequest,
                                      "\"type\" must be join, cancel, deal, relay, quit or ping."));
    }
    if (!done) return errorMessage(t, done.fault());
    return {};
}

}  // namespace quintara::server
