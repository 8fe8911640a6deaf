/*
 * Queues players for real-time matches, keeps the matches formed on this process in memory, and
 * checks and relays their messages. join puts an entry into the fan-out's queue; when that
 * completes a group, form creates the match here under an id that begins with this process's id.
 * Deals, moves and departures of players on other processes are forwarded to that owner and arrive
 * in onForwarded. The first seat must deal before moves are taken, and finish or leaveHere settles
 * the result. waiting_, matchOf_ and remoteMatch_ track whether a player waits, plays here or
 * plays in a match owned elsewhere.
 */
#include "domain/Matchmaking.h"

#include <algorithm>

#include "common/Json.h"
#include "core/rules/dealing.h"
#include "core/rules/seating.h"
#include "domain/Background.h"
#include "domain/Messages.h"

namespace quintara::server {

namespace {
// What one process tells another about a player: {"op","player","matchId","a","b","c"}.
std::string processMessage(const std::string& op, Id player, const std::string& matchId,
                           const std::string& a, const std::string& b, const std::string& c) {
    // What a, b and c hold depends on op: a deal has its position list in a; a relay has the kind
    // in a, the payload in b and the really played card, or nothing, in c. "matched" and "leave"
    // leave all three empty.
    JsonOut out;
    out.begin()
        .field("op", op)
        .field("player", std::to_string(player))
        .field("matchId", matchId)
        .field("a", a)
        .field("b", b)
        .field("c", c)
        .end();
    return out.text();
}

Outcome<Id> idOf(const std::string& text) {
    Id id = 0;
    for (char c : text) {
        // The bound is tested before the multiplication, so the largest result is
        // 10,000,000,000,009 and a long run of digits cannot overflow 64 bits. "42" gives 4, then
        // 4 x 10 + 2 = 42.
        if (c < '0' || c > '9' || id > 1'000'000'000'000LL)
            return refuse(Refusal::BadRequest, "Bad player id.");
        id = id * 10 + (c - '0');
    }
    return id;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Queues

std::size_t Matchmaking::queued() const {
    return waiting_.size();
}

Outcome<Done> Matchmaking::join(const PlayerRow& me, int players) {
    if (rules::handSizeFor(players) == 0)
        return refuse(Refusal::BadRequest, "A real-time match has 2, 3, 4 or 6 players.");
    if (matchOf_.count(me.id)) return refuse(Refusal::Conflict, "You are in a match already.");
    if (waiting_.count(me.id))
        return refuse(Refusal::Conflict, "You are waiting for a match already.");
    const std::int64_t now = ctx_.now();
    JsonOut entry;
    entry.begin()
        .field("player", std::to_string(me.id))
        .field("name", me.name)
        .field("picture", me.picture)
        .field("process", ctx_.fanout.processId())
        .field("nonce", randomHex(8))
        .end();
    // Noted before the entry is queued, because enqueue may complete a group at once and form then
    // erases this note; the other way round, a matched player would still count as waiting. The
    // exact entry text is kept, since dequeue is given that same text later.
    waiting_[me.id] = {players, entry.text(), now};
    auto full = ctx_.fanout.enqueue(players, entry.text());
    if (!full.empty()) form(full);
    return Done{};
}

Outcome<Done> Matchmaking::cancel(const PlayerRow& me) {
    // Cancelling while not waiting is no error: the answer is Done either way.
    auto it = waiting_.find(me.id);
    if (it != waiting_.end()) {
        ctx_.fanout.dequeue(it->second.players, it->second.entry);
        waiting_.erase(it);
    }
    return Done{};
}

void Matchmaking::form(const std::vector<std::string>& entries) {
    Match m;
    // The part before the dot tells every process who owns the match, as ownedHere and forward
    // read it, so a process id must not contain a dot itself.
    m.id = ctx_.fanout.processId() + "." + randomHex(16);
    std::vector<std::string> processes;  // of each seat's socket
    for (const std::string& text : entries) {
        auto e = JsonIn::parse(text);
        // An entry that cannot be read, or whose player id is malformed, is left out, so the match
        // may have fewer seats than entries. seats and processes are filled together and must keep
        // the same indexes.
        if (!e) continue;
        auto field = [&](const char* key, std::size_t size) {
            auto v = e->text(key, size, false);
            return v ? v.value() : std::string();
        };
        auto player = idOf(field("player", 20));
        if (!player) continue;
        m.seats.push_back({player.value(), field("name", 64), field("picture", 256)});
        processes.push_back(field("process", 32));
        waiting_.erase(player.value());
        // A match noted on another process is forgotten, or a later leave would be sent to that
        // old owner.
        remoteMatch_.erase(player.value());
    }
    for (std::size_t i = 0; i < m.seats.size(); ++i) {
        // The seat's own process stops waiting for it and knows where its match is.
        if (processes[i] == ctx_.fanout.processId()) continue;
        const std::string matched = processMessage("matched", m.seats[i].player, m.id, "", "", "");
        // An entry that names no process is announced to all the others, as it is not known which
        // one holds the player's socket.
        if (processes[i].empty())
            ctx_.fanout.toOthers(matched);
        else
            ctx_.fanout.toProcess(processes[i], matched);
    }
    ++started_;
    for (std::size_t turn = 0; turn < m.seats.size(); ++turn) {
        JsonOut out;
        out.begin()
            .field("type", "matchFound")
            .field("matchId", m.id)
            .field("myTurn", static_cast<int>(turn))
            .field("master", turn == 0)
            .field("currentPlayerTurn", 0)
            .beginArray("players");
        for (const Seat& s : m.seats)
            out.begin()
                .field("playerId", std::to_string(s.player))
                .field("name", s.name)
                .field("picture", s.picture)
                .end();
        out.endArray().end();
        ctx_.fanout.push(m.seats[turn].player, out.text());
        // Noted for every seat, those on other processes too, since the owner needs it to find the
        // match when a forwarded leave arrives.
        matchOf_[m.seats[turn].player] = m.id;
    }
    JsonOut deal;
    deal.begin().field("type", "distributeCards").field("matchId", m.id).end();
    ctx_.fanout.push(m.seats[0].player, deal.text());
    // The key is copied out first, because m is moved from in the same call.
    const std::string id = m.id;
    matches_.emplace(id, std::move(m));
}

void Matchmaking::tick() {
    const std::int64_t now = ctx_.now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        // With a timeout of 30, a player who joined 29 seconds ago still waits and one who joined
        // 30 seconds ago is dropped.
        if (now - it->second.since < ctx_.settings.matchmakingTimeoutSeconds) {
            ++it;
            continue;
        }
        // Still in the queue (not matched meanwhile by another process): offer the auto-pilot.
        if (ctx_.fanout.dequeue(it->second.players, it->second.entry))
            ctx_.fanout.push(it->first, R"({"type":"autoPilot"})");
        it = waiting_.erase(it);
    }
}

// ---------------------------------------------------------------------------------------
// Matches owned here, and forwarding to the owner

bool Matchmaking::ownedHere(const std::string& matchId) const {
    // For "p1.ab" the dot is at 2 and "p1" is compared with this process's id. The whole part
    // before the dot must match, so a match of "p10" is not taken for one of "p1".
    const auto dot = matchId.find('.');
    return dot != std::string::npos && matchId.compare(0, dot, ctx_.fanout.processId()) == 0;
}

void Matchmaking::forward(const std::string& op, const PlayerRow& me, const std::string& matchId,
                          const std::string& a, const std::string& b, const std::string& c) {
    ctx_.fanout.toProcess(matchId.substr(0, matchId.find('.')),
                          processMessage(op, me.id, matchId, a, b, c));
}

void Matchmaking::onForwarded(const std::string& message) {
    auto in = JsonIn::parse(message);
    if (!in) return;
    auto op = in->text("op", 16), player = in->text("player", 20), match = in->text("matchId", 64);
    auto a = in->text("a", 512, false), b = in->text("b", 512, false),
         c = in->text("c", 512, false);
    if (!op || !player || !match || !a || !b || !c) return;
    auto id = idOf(player.value());
    if (!id) return;
    // Behind a message of the same player that waits for its stored row: in order.
    if (auto held = held_.find(id.value()); held != held_.end()) {
        held->second.push_back(message);
        return;
    }
    if (op.value() == "leave") return leaveHere(id.value());
    if (op.value() == "matched") {
        waiting_.erase(id.value());
        // Kept so that leave knows which process to tell. A match owned here is already in
        // matchOf_.
        if (!ownedHere(match.value())) remoteMatch_[id.value()] = match.value();
        return;
    }
    Forwarded f{op.value(), id.value(), match.value(), a.value(), b.value(), c.value()};
    if (f.op == "relay" && !f.c.empty()) {
        // A converted move needs the stored row (the paid power-ups).
        if (!ctx_.background) {
            auto me = ctx_.storage.player(f.player);
            if (me && me.value()) carryOut(f, *me.value());
            return;
        }
        // Creates an empty queue for the player before the read starts. From now until release,
        // further forwarded messages of this player line up in it, so a later move or leave cannot
        // overtake this one.
        held_[f.player];
        ctx_.background->read(static_cast<std::uint64_t>(f.player), [this, f](Storage& storage) {
            auto me = storage.player(f.player);
            return Background::Then([this, f, me = std::move(me)](const Fault* failed) {
                if (!failed && me && me.value()) carryOut(f, *me.value());
                // Runs even if the read failed or found no player; otherwise the player's later
                // messages would stay held.
                release(f.player);
            });
        });
        return;
    }
    // The id is enough here: deal and relay identify the sender by it, and the count of paid
    // power-ups matters only for a converted move, which took the path above.
    PlayerRow me;
    me.id = f.player;
    carryOut(f, me);
}

void Matchmaking::carryOut(const Forwarded& f, const PlayerRow& me) {
    Outcome<Done> done = f.op == "deal"
                             ? deal(me, f.matchId, f.a)
                             : relay(me, f.matchId, f.a, f.b,
                                     f.c.empty() ? std::nullopt : std::optional<std::string>(f.c));
    if (!done) {
        // The caller on the other process was already answered Done when it forwarded the request,
        // so a refusal reaches the player as a pushed error.
        JsonOut out;
        out.begin()
            .field("type", "error")
            .field("request", f.op)
            .field("error", done.fault().message)
            .end();
        ctx_.fanout.push(me.id, out.text());
    }
}

void Matchmaking::release(Id player) {
    auto it = held_.find(player);
    if (it == held_.end()) return;
    std::deque<std::string> rest = std::move(it->second);
    // The queue must be gone before the messages are replayed, or onForwarded would find it and
    // put each one back. If a replayed message starts another read, a new queue appears and the
    // rest is appended to it in the old order.
    held_.erase(it);
    while (!rest.empty()) {
        const std::string next = std::move(rest.front());
        rest.pop_front();
        onForwarded(next);
        if (auto again = held_.find(player); again != held_.end()) {
            // Waiting again: what is left stays behind it.
            again->second.insert(again->second.end(), rest.begin(), rest.end());
            return;
        }
    }
}

Outcome<Matchmaking::Match*> Matchmaking::participant(const PlayerRow& me,
                                                      const std::string& matchId, int& seat) {
    auto it = matches_.find(matchId);
    if (it == matches_.end()) return refuse(Refusal::NotFound, "No such match.");
    Match& m = it->second;
    // A seat whose player has left no longer counts, so late messages from that player are refused
    // while the others remain.
    for (std::size_t i = 0; i < m.seats.size(); ++i)
        if (m.seats[i].player == me.id && m.seats[i].present) {
            seat = static_cast<int>(i);
            return &m;
        }
    return refuse(Refusal::Forbidden, "You are not a participant of this match.");
}

void Matchmaking::pushAll(const Match& m, const std::string& message, Id except) {
    for (const Seat& s : m.seats)
        if (s.present && s.player != except) ctx_.fanout.push(s.player, message);
}

Outcome<Done> Matchmaking::deal(const PlayerRow& me, const std::string& matchId,
                                const std::string& list) {
    if (!ownedHere(matchId)) {
        forward("deal", me, matchId, list, "", "");
        return Done{};
    }
    int seat = 0;
    auto m = participant(me, matchId, seat);
    if (!m) return m.fault();
    Match& match = *m.value();
    if (seat != 0) return refuse(Refusal::Forbidden, "Only the master deals.");
    // One deal per match. The state is set only after the list has passed every check, so a
    // refused deal leaves the master free to send another.
    if (match.state) return refuse(Refusal::Conflict, "The cards are dealt already.");
    auto positions = parsePositionList(list, '|');
    if (!positions) return positions.fault();
    auto state = MatchState::fromDealList(ctx_.layout, static_cast<int>(match.seats.size()),
                                          positions.value());
    if (!state) return state.fault();
    match.state = std::move(state.value());
    JsonOut out;
    out.begin().field("type", "deal").field("matchId", matchId).beginArray("positions");
    for (int p : positions.value()) out.num(p);
    out.endArray().end();
    pushAll(match, out.text(), me.id);
    return Done{};
}

Outcome<Done> Matchmaking::relay(const PlayerRow& me, const std::string& matchId,
                                 const std::string& kind, const std::string& payload,
                                 const std::optional<std::string>& played) {
    // Done here means handed on, not accepted: the owner does the checking.
    if (!ownedHere(matchId)) {
        forward("relay", me, matchId, kind, payload, played.value_or(""));
        return Done{};
    }
    int seat = 0;
    auto m = participant(me, matchId, seat);
    if (!m) return m.fault();
    Match& match = *m.value();
    if (kind == "PLAYER_MOVE" || kind == "PASS_TURN") {
        if (!match.state) return refuse(Refusal::Conflict, "The cards have not been dealt yet.");
        std::optional<std::string_view> card;
        // An empty card text counts as none, because the forwarded form uses the empty string for
        // "no other card".
        if (played && !played->empty()) card = *played;
        auto applied = kind == "PASS_TURN"
                           ? match.state->applyPass(seat, payload)
                           : match.state->applyRecord(seat, payload, card, me.powerUps > 0);
        if (!applied) return applied.fault();
        // Spent only after the record was accepted, so a refused move costs nothing.
        if (applied->converted) usePowerUp(me.id);
        JsonOut out;
        out.begin()
            .field("type", "relay")
            .field("matchId", matchId)
            .field("kind", kind)
            .field("payload", payload)
            .field("from", seat)
            .field("currentPlayerTurn", match.state->toMove())
            .end();
        pushAll(match, out.text(), me.id);
        ++relayed_;
        // finish erases the match, so match must not be used after this call; the relay above is
        // pushed first and players see the last move before the result.
        if (applied->over) finish(match, applied->winnerChip);
        return Done{};
    }
    if (kind == "VOICE_MSG") {
        if (!isVoiceClipPath(payload))
            return refuse(Refusal::BadRequest, "A voice message is a clip path sounds/....mp3.");
        JsonOut out;
        out.begin()
            .field("type", "relay")
            .field("matchId", matchId)
            .field("kind", kind)
            .field("payload", payload)
            .field("from", seat)
            .end();
        pushAll(match, out.text(), me.id);
        ++relayed_;
        return Done{};
    }
    return refuse(Refusal::BadRequest, "\"kind\" must be PLAYER_MOVE, PASS_TURN or VOICE_MSG.");
}

void Matchmaking::usePowerUp(Id player) {
    const std::vector<Change> used{{player, 0, 0, 0, 0, -1, "power-up-used"}};
    const std::int64_t now = ctx_.now();
    if (!ctx_.background) {
        ctx_.storage.applyChanges(used, "", now);
        return;
    }
    // Keyed by the player: its next stored row is read after this.
    ctx_.background->add(static_cast<std::uint64_t>(player), [used, now](Storage& storage) {
        storage.applyChanges(used, "", now);
        return Background::Then();
    });
}

void Matchmaking::finish(Match& m, int winnerChip) {
    JsonOut out;
    out.begin()
        .field("type", "matchOver")
        .field("matchId", m.id)
        .field("winnerChip", winnerChip)
        .end();
    // No seat is left out here as long as no player has the id 0.
    pushAll(m, out.text(), 0);
    // A draw, chip 0, credits nobody, and neither does a match that a departure has settled
    // already. Otherwise every seat with the winning chip wins, so seats sharing a chip win
    // together.
    if (!m.credited && winnerChip != 0) {
        std::vector<Id> winners, losers;
        const int players = static_cast<int>(m.seats.size());
        for (int seat = 0; seat < players; ++seat)
            (rules::chipForTurn(players, seat) == winnerChip ? winners : losers)
                .push_back(m.seats[static_cast<std::size_t>(seat)].player);
        economy_.creditMatch("realtime:" + m.id, winners, losers);
    }
    // Over: every participant is free to queue again; late texts find no match.
    for (const Seat& s : m.seats) matchOf_.erase(s.player);
    // m lives inside matches_, so its id is copied before the erase destroys it.
    const std::string id = m.id;
    matches_.erase(id);
}

void Matchmaking::leave(Id player) {
    if (auto it = waiting_.find(player); it != waiting_.end()) {
        ctx_.fanout.dequeue(it->second.players, it->second.entry);
        waiting_.erase(it);
    }
    leaveHere(player);
    // A match on another process hears of it there.
    auto remote = remoteMatch_.find(player);
    if (remote == remoteMatch_.end()) return;
    PlayerRow me;
    me.id = player;
    forward("leave", me, remote->second, "", "", "");
    remoteMatch_.erase(remote);
}

void Matchmaking::leaveHere(Id player) {
    auto at = matchOf_.find(player);
    if (at == matchOf_.end()) return;
    // Copied before the erase, since the text belongs to the entry being removed.
    const std::string id = at->second;
    matchOf_.erase(at);
    auto it = matches_.find(id);
    if (it == matches_.end()) return;
    Match& m = it->second;
    std::string name;
    for (Seat& s : m.seats)
        if (s.player == player) {
            // Cleared before the pushes and the crediting below, which both go by present.
            s.present = false;
            name = s.name;
        }
    JsonOut out;
    out.begin().field("type", "playerLeft").field("matchId", id).field("name", name).end();
    pushAll(m, out.text(), player);
    // A departure ends the match: the ones who stay win, once, if the cards were dealt.
    if (m.state && !m.state->over() && !m.credited) {
        std::vector<Id> winners;
        for (const Seat& s : m.seats)
            if (s.present) winners.push_back(s.player);
        economy_.creditMatch("realtime:" + m.id, winners, {player});
    }
    // Set even if no cards were dealt and nothing was credited: after the first departure, neither
    // a later one nor a finished game credits this match.
    m.credited = true;
    // The match stays while someone is still present. Those players remain in matchOf_ and cannot
    // queue again until they leave too or the match finishes.
    if (std::none_of(m.seats.begin(), m.seats.end(), [](const Seat& s) { return s.present; }))
        matches_.erase(it);
}

}  // namespace quintara::server
