/*
 * Pairs waiting players into real-time matches, checks and relays their records, and stores live
 * matches so that a restart can take them up. join uses a queue shared through the fan-out; the
 * process that completes a group owns the match and puts its own id in front of the match id.
 * Other processes forward deals, records, state requests and departures to the owner. The maps
 * have no lock: storage jobs hand results back in callbacks on the event loop. finish and
 * leaveHere both go through end, which takes the match out of the live map.
 */
#include "domain/Matchmaking.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "common/Json.h"
#include "core/rules/dealing.h"
#include "core/rules/seating.h"
#include "domain/Background.h"
#include "domain/Messages.h"

namespace quintara::server {

namespace {

// The first answers kept per player: a device has few actions in flight at a time.
constexpr std::size_t kAnswersPerPlayer = 32;

// What one process tells another about a player: {"op","player","matchId","a","b","c","d"},
// "d" the action id.
std::string processMessage(const std::string& op, Id player, const std::string& matchId,
                           const std::string& a, const std::string& b, const std::string& c,
                           const std::string& action = {}) {
    // The player id travels as text and is read back with idOf; onForwarded reads the same keys
    // and sets a length limit for each, so both have to change together.
    JsonOut out;
    out.begin()
        .field("op", op)
        .field("player", std::to_string(player))
        .field("matchId", matchId)
        .field("a", a)
        .field("b", b)
        .field("c", c)
        .field("d", action)
        .end();
    return out.text();
}

// The bound is tested before each digit is added, so the sum cannot overflow: from
// 1,000,000,000,000 one more digit still fits and gives at most 10,000,000,000,009, and the digit
// after that is refused.
Outcome<Id> idOf(const std::string& text) {
    Id id = 0;
    if (text.empty()) return refuse(Refusal::BadRequest, "Bad player id.");
    for (char c : text) {
        if (c < '0' || c > '9' || id > 1'000'000'000'000LL)
            return refuse(Refusal::BadRequest, "Bad player id.");
        id = id * 10 + (c - '0');
    }
    return id;
}

// A refusal that says nothing of the action itself (the owner could not be reached, the
// database failed): the device sends the action again, so the refusal is not kept.
bool transient(const Fault& f) {
    return f.kind == Refusal::Storage;
}

// Builds the text a device ties to its action by `id`. An empty match id and a negative index are
// left out, so answers to join and cancel carry neither. A refusal adds its message and code,
// `retry` if it is transient, and the coins when the fault holds a balance.
std::string ackText(const std::string& request, const std::string& action,
                    const Outcome<Done>& done, const std::string& matchId, int index) {
    JsonOut out;
    out.begin()
        .field("type", "ack")
        .field("id", action)
        .field("request", request)
        .field("ok", done.ok());
    if (!matchId.empty()) out.field("matchId", matchId);
    if (index >= 0) out.field("index", index);
    if (!done) {
        out.field("error", done.fault().message).field("code", codeOf(done.fault()));
        if (transient(done.fault())) out.field("retry", true);
        if (done.fault().balance) out.field("coins", *done.fault().balance);
    }
    return out.end().text();
}

// The key only orders jobs while this process runs, so std::hash need not give the same value
// after a restart. Two matches with an equal hash merely wait for each other's writes.
std::uint64_t keyOf(const std::string& matchId) {
    return static_cast<std::uint64_t>(std::hash<std::string>{}(matchId));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Answers

bool Matchmaking::answerAgain(Id player, const std::string& action) {
    // True means that the kept answer was pushed once more and the caller must stop, or a repeated
    // move would be tried a second time. Without an action id a repeat cannot be recognised, so
    // the action simply runs.
    if (action.empty()) return false;
    // A device that sends an action again is there.
    if (auto at = matchOf_.find(player); at != matchOf_.end())
        if (auto m = matches_.find(at->second); m != matches_.end())
            for (Seat& s : m->second.seats)
                if (s.player == player) s.heard = true;
    auto it = answers_.find(player);
    if (it == answers_.end()) return false;
    for (const auto& [id, text] : it->second)
        if (id == action) {
            ctx_.fanout.push(player, text);
            return true;
        }
    return false;
}

void Matchmaking::remember(Id player, const std::string& action, const std::string& text) {
    // The first answer of a player creates the list. The oldest goes first: the 33rd pushes out
    // the 1st, and that action would count as new if it came again.
    auto& kept = answers_[player];
    kept.emplace_back(action, text);
    if (kept.size() > kAnswersPerPlayer) kept.pop_front();
}

// Closes one request. Without an action id the outcome goes back to the caller, who has to report
// it. With one, the text is pushed and Done is returned even for a refusal, so that the device is
// not told twice. Transient refusals are not remembered, so the same action is really tried again.
Outcome<Done> Matchmaking::answer(Id player, const std::string& request, const std::string& action,
                                  const Outcome<Done>& done, const std::string& matchId,
                                  int index) {
    if (action.empty()) return done;
    const std::string text = ackText(request, action, done, matchId, index);
    if (done || !transient(done.fault())) remember(player, action, text);
    ctx_.fanout.push(player, text);
    return Done{};
}

// Remembers the success at once but leaves the push to the returned function, which the caller
// runs or hands on with the match's write. Player and text are copied into it because the match
// may be gone by then. It is null without an action id, so whoever calls it has to test it first.
std::function<void()> Matchmaking::acceptLater(Id player, const std::string& request,
                                               const std::string& action,
                                               const std::string& matchId, int index) {
    if (action.empty()) return nullptr;
    const std::string text = ackText(request, action, Done{}, matchId, index);
    remember(player, action, text);
    return [this, player, text] { ctx_.fanout.push(player, text); };
}

// ---------------------------------------------------------------------------------------
// Queues

std::size_t Matchmaking::queued() const {
    return waiting_.size();
}

Outcome<Done> Matchmaking::join(const PlayerRow& me, int players, const std::string& action) {
    if (answerAgain(me.id, action)) return Done{};
    // A lambda called on the spot: every refusal falls through to the one answer after it, while
    // the success has already been answered inside and must not be answered again.
    auto joined = [&]() -> Outcome<Done> {
        if (rules::handSizeFor(players) == 0)
            return refuse(Refusal::BadRequest, "A real-time match has 2, 3, 4 or 6 players.");
        if (matchOf_.count(me.id)) return refuse(Refusal::Conflict, "You are in a match already.");
        if (waiting_.count(me.id))
            return refuse(Refusal::Conflict, "You are waiting for a match already.");
        const std::int64_t now = ctx_.now();
        JsonOut entry;
        // This exact text is what dequeue is given later to take the player out, which is why it
        // is kept in waiting_. The nonce makes a second entry of the same player a different text.
        entry.begin()
            .field("player", std::to_string(me.id))
            .field("name", me.name)
            .field("picture", me.picture)
            .field("process", ctx_.fanout.processId())
            .field("nonce", randomHex(8))
            .end();
        // Entered before the queue is told, because form removes the players of a full group from
        // waiting_. Entered after form, this player would be in a match and still count as
        // waiting.
        waiting_[me.id] = {players, entry.text(), now};
        auto full = ctx_.fanout.enqueue(players, entry.text());
        if (!full) {
            waiting_.erase(me.id);
            return refuse(Refusal::Storage, "Matchmaking cannot be reached right now; try again.");
        }
        // Answered before the match it completes is told, so the device knows it is queued.
        answer(me.id, "join", action, Done{});
        // The list is empty while players are still lacking. Otherwise it holds the entries of the
        // whole group, and this process becomes the owner of their match.
        if (!full->empty()) form(*full);
        return Done{};
    }();
    if (!joined) return answer(me.id, "join", action, joined);
    return Done{};
}

// Answers with success even when the player was not waiting. It does not leave a match that was
// formed in the meantime; quit does that.
Outcome<Done> Matchmaking::cancel(const PlayerRow& me, const std::string& action) {
    if (answerAgain(me.id, action)) return Done{};
    auto it = waiting_.find(me.id);
    if (it != waiting_.end()) {
        ctx_.fanout.dequeue(it->second.players, it->second.entry);
        waiting_.erase(it);
    }
    return answer(me.id, "cancel", action, Done{});
}

// The order of the entries gives the seats, and seat 0 becomes the master who deals. The seats are
// gathered first, then the other processes are told, then each player, and only at the end does
// the match enter matches_.
void Matchmaking::form(const std::vector<std::string>& entries) {
    Match m;
    m.id = ctx_.fanout.processId() + "." + randomHex(16);
    std::vector<std::string> processes;  // of each seat's socket
    for (const std::string& text : entries) {
        auto e = JsonIn::parse(text);
        if (!e) continue;
        auto field = [&](const char* key, std::size_t size) {
            // A field that cannot be read counts as empty. For the process this has an effect
            // further down: with no name to send to, the message goes to all other processes.
            auto v = e->text(key, size, false);
            return v ? v.value() : std::string();
        };
        auto player = idOf(field("player", 20));
        if (!player) continue;
        // Seats and processes grow in the same step, so processes[i] belongs to seat i in the loop
        // below.
        m.seats.push_back({player.value(), field("name", 64), field("picture", 256)});
        processes.push_back(field("process", 32));
        // The match now lives here, so the player may neither wait any longer nor be sent on to a
        // match elsewhere.
        waiting_.erase(player.value());
        remoteMatch_.erase(player.value());
    }
    for (std::size_t i = 0; i < m.seats.size(); ++i) {
        // The seat's own process stops waiting for it and knows where its match is.
        if (processes[i] == ctx_.fanout.processId()) continue;
        const std::string matched = processMessage("matched", m.seats[i].player, m.id, "", "", "");
        if (processes[i].empty())
            ctx_.fanout.toOthers(matched);
        else
            ctx_.fanout.toProcess(processes[i], matched);
    }
    ++started_;
    // Each seat gets its own text, in which only myTurn and master differ. matchOf_ is filled for
    // players connected to other processes too, since a forwarded departure is looked up here by
    // the player alone.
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
        matchOf_[m.seats[turn].player] = m.id;
    }
    JsonOut deal;
    // Pushed after the matchFound texts, so the master has heard of the match and its seat before
    // it is asked to deal.
    deal.begin().field("type", "distributeCards").field("matchId", m.id).end();
    ctx_.fanout.push(m.seats[0].player, deal.text());
    // The id is copied and the head handed to storage before std::move takes the contents of m.
    const std::string id = m.id;
    persistHead(m);
    matches_.emplace(id, std::move(m));
}

void Matchmaking::tick() {
    const std::int64_t now = ctx_.now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        // With a timeout of 20 an entry made at second 100 stays through 119 and goes at 120. The
        // loop advances by hand because erase hands back the next position itself.
        if (now - it->second.since < ctx_.settings.matchmakingTimeoutSeconds) {
            ++it;
            continue;
        }
        // Still in the queue (not matched meanwhile by another process): offer the auto-pilot.
        if (ctx_.fanout.dequeue(it->second.players, it->second.entry))
            ctx_.fanout.push(it->first, R"({"type":"autoPilot"})");
        it = waiting_.erase(it);
    }
    // The one move clock: a silent seat to move loses its turn.
    std::vector<std::string> due;
    // Both lists are filled first and worked off after the loop, since leaveHere erases matches
    // and would break the running iterator. Two silent seats of one match are both listed, but the
    // first departure clears matchOf_ for all its players, so the second call returns at once.
    std::vector<Id> unheard;
    for (auto& [id, m] : matches_) {
        // A deadline of 0 means that no clock runs, as restore sets it for a match that is not
        // dealt yet.
        if (m.state && !m.state->over() && m.deadline != 0 && now >= m.deadline) due.push_back(id);
        // A restored match's seat whose device never came back has left.
        if (m.restoredAt != 0 && now - m.restoredAt >= ctx_.settings.awaySeconds)
            for (const Seat& s : m.seats)
                if (s.present && !s.heard) unheard.push_back(s.player);
    }
    for (const std::string& id : due)
        if (auto it = matches_.find(id); it != matches_.end()) passForSeat(it->second);
    for (Id player : unheard) leaveHere(player);
    // Ended matches are kept for endedMatchSeconds, so that a late record hears that the match is
    // over and a late state request still gets the final board.
    for (auto it = ended_.begin(); it != ended_.end();)
        it = now - it->second.endedAt >= ctx_.settings.endedMatchSeconds ? ended_.erase(it)
                                                                         : std::next(it);
}

// ---------------------------------------------------------------------------------------
// Matches owned here, and forwarding to the owner

bool Matchmaking::ownedHere(const std::string& matchId) const {
    // The owner is the part before the first dot, compared in full, so a process id must not
    // contain a dot itself: for "a.b.12" only "a" would be compared and the match would belong to
    // nobody.
    const auto dot = matchId.find('.');
    return dot != std::string::npos && matchId.compare(0, dot, ctx_.fanout.processId()) == 0;
}

// False only if the processes share a link and it is down. True means the message was handed over,
// not that the owner has acted on it; the owner pushes its answer to the player itself, so the
// caller has nothing more to report.
bool Matchmaking::forward(const std::string& op, const PlayerRow& me, const std::string& matchId,
                          const std::string& a, const std::string& b, const std::string& c,
                          const std::string& action) {
    const Fanout::Health link = ctx_.fanout.health();
    if (link.shared && !link.connected) return false;
    ctx_.fanout.toProcess(matchId.substr(0, matchId.find('.')),
                          processMessage(op, me.id, matchId, a, b, c, action));
    return true;
}

// Takes what another process sent with forward or form. Unusable messages are dropped without an
// answer. The others are queued behind the player's held ones, settled on the spot (leave,
// matched) or passed to carryOut.
void Matchmaking::onForwarded(const std::string& message) {
    auto in = JsonIn::parse(message);
    if (!in) return;
    auto op = in->text("op", 16), player = in->text("player", 20), match = in->text("matchId", 64);
    auto a = in->text("a", 512, false), b = in->text("b", 512, false),
         c = in->text("c", 512, false), d = in->text("d", 64, false);
    if (!op || !player || !match || !a || !b || !c || !d) return;
    auto id = idOf(player.value());
    if (!id) return;
    // Behind a message of the same player that waits for its stored row: in order.
    if (auto held = held_.find(id.value()); held != held_.end()) {
        // Departures wait here as well; handled at once, a leave could overtake the move sent
        // before it and end the match too early.
        held->second.push_back(message);
        return;
    }
    if (op.value() == "leave") return leaveHere(id.value());
    if (op.value() == "matched") {
        waiting_.erase(id.value());
        // No entry is made for a match owned here, because quit and leave would forward a
        // departure to this very process.
        if (!ownedHere(match.value())) remoteMatch_[id.value()] = match.value();
        return;
    }
    Forwarded f{op.value(), id.value(), match.value(), a.value(), b.value(), c.value(), d.value()};
    if (f.op == "relay" && !f.c.empty()) {
        // A converted move needs the stored row (the paid power-ups).
        if (!ctx_.background) {
            auto me = ctx_.storage.player(f.player);
            if (me && me.value()) carryOut(f, *me.value());
            return;
        }
        // Creates the empty queue whose mere presence marks the player as waiting. Until release
        // removes it, further messages of this player line up behind this one.
        held_[f.player];
        // The key is the player, so a power-up use queued earlier is already counted in the row.
        // The worker only fetches the row; the match is touched in the callback on the event loop.
        // release is called even when the row could not be read, or the player's queue would stay
        // blocked.
        ctx_.background->read(static_cast<std::uint64_t>(f.player), [this, f](Storage& storage) {
            auto me = storage.player(f.player);
            return Background::Then([this, f, me = std::move(me)](const Fault* failed) {
                if (!failed && me && me.value()) carryOut(f, *me.value());
                release(f.player);
            });
        });
        return;
    }
    // Only the id is filled in. That is enough, because the paid power-ups matter just for a
    // converted move, and such a move took the branch above.
    PlayerRow me;
    me.id = f.player;
    carryOut(f, me);
}

// A forwarded message is carried out here only: one for a match this process does not own
// is refused, never forwarded again.
void Matchmaking::carryOut(const Forwarded& f, const PlayerRow& me) {
    // Answers to forwarded actions are remembered by the owner, so a repeat is recognised here and
    // not in the process the device is connected to.
    if (!f.action.empty() && answerAgain(me.id, f.action)) return;
    if (f.op == "state") {
        if (ownedHere(f.matchId)) stateHere(me, f.matchId);
        return;
    }
    Outcome<Done> done = Done{};
    if (!ownedHere(f.matchId))
        done =
            answer(me.id, f.op, f.action, refuse(Refusal::NotFound, "No such match."), f.matchId);
    else if (f.op == "deal")
        done = dealHere(me, f.matchId, f.a, f.action);
    else if (f.op == "relay")
        done = relayHere(me, f.matchId, f.a, f.b,
                         f.c.empty() ? std::nullopt : std::optional<std::string>(f.c), f.action);
    // A fault gets this far only when the message had no action id, since answer returns Done once
    // it has pushed a refusal. The device then gets a plain error text.
    if (!done) {
        JsonOut out;
        out.begin()
            .field("type", "error")
            .field("request", f.op)
            .field("error", done.fault().message)
            .end();
        ctx_.fanout.push(me.id, out.text());
    }
}

// Lets the player's held messages go on once the stored row has been dealt with.
void Matchmaking::release(Id player) {
    auto it = held_.find(player);
    if (it == held_.end()) return;
    // The queue leaves held_ before anything is replayed. While its entry existed, onForwarded
    // would just append each message to it again.
    std::deque<std::string> rest = std::move(it->second);
    held_.erase(it);
    while (!rest.empty()) {
        const std::string next = std::move(rest.front());
        rest.pop_front();
        onForwarded(next);
        // With A, B and C held and B needing the stored row, A is carried out, B opens a new
        // queue, and C is put into it to wait for the next release.
        if (auto again = held_.find(player); again != held_.end()) {
            // Waiting again: what is left stays behind it.
            again->second.insert(again->second.end(), rest.begin(), rest.end());
            return;
        }
    }
}

// The entrance check of dealHere and relayHere. `seat` is set only on success. The pointer leads
// into matches_ and holds until end erases the match. A player who has left is refused although
// the seat still exists.
Outcome<Matchmaking::Match*> Matchmaking::participant(const PlayerRow& me,
                                                      const std::string& matchId, int& seat) {
    auto it = matches_.find(matchId);
    if (it == matches_.end()) {
        if (ended_.count(matchId)) return refuse(Refusal::Conflict, "The match is over.");
        return refuse(Refusal::NotFound, "No such match.");
    }
    Match& m = it->second;
    for (std::size_t i = 0; i < m.seats.size(); ++i)
        if (m.seats[i].player == me.id && m.seats[i].present) {
            seat = static_cast<int>(i);
            m.seats[i].heard = true;
            return &m;
        }
    return refuse(Refusal::Forbidden, "You are not a participant of this match.");
}

// Passing 0 as `except` leaves nobody out; finish and the server's own passes use it so.
void Matchmaking::pushAll(const Match& m, const std::string& message, Id except) {
    for (const Seat& s : m.seats)
        if (s.present && s.player != except) ctx_.fanout.push(s.player, message);
}

// ---------------------------------------------------------------------------------------
// The deal and the records

Outcome<Done> Matchmaking::deal(const PlayerRow& me, const std::string& matchId,
                                const std::string& list, const std::string& action) {
    if (answerAgain(me.id, action)) return Done{};
    if (!ownedHere(matchId)) {
        // This refusal is of the Storage kind, so it carries `retry` and is not remembered: the
        // device can send the same action again and have it tried afresh.
        if (!forward("deal", me, matchId, list, "", "", action))
            return answer(me.id, "deal", action,
                          refuse(Refusal::Storage, "The match cannot be reached right now."),
                          matchId);
        return Done{};
    }
    return dealHere(me, matchId, list, action);
}

// Builds the state apart from the match and assigns it only when the whole list held, so a refused
// list leaves the match undealt. The refusal is remembered, so another try needs a new action id.
Outcome<Done> Matchmaking::dealHere(const PlayerRow& me, const std::string& matchId,
                                    const std::string& list, const std::string& action) {
    int seat = 0;
    auto m = participant(me, matchId, seat);
    if (!m) return answer(me.id, "deal", action, m.fault(), matchId);
    Match& match = *m.value();
    if (seat != 0)
        return answer(me.id, "deal", action, refuse(Refusal::Forbidden, "Only the master deals."),
                      matchId);
    if (match.state)
        return answer(me.id, "deal", action,
                      refuse(Refusal::Conflict, "The cards are dealt already."), matchId);
    auto positions = parsePositionList(list, '|');
    if (!positions) return answer(me.id, "deal", action, positions.fault(), matchId);
    auto state = MatchState::fromDealList(ctx_.layout, static_cast<int>(match.seats.size()),
                                          positions.value());
    if (!state) return answer(me.id, "deal", action, state.fault(), matchId);
    match.state = std::move(state.value());
    // The positions are kept beside the state because headText stores them and rebuild deals from
    // them again.
    match.dealt = positions.value();
    // The clock of the first turn starts with the deal. Before that the match has no state, and
    // tick passes for nobody.
    match.deadline = ctx_.now() + ctx_.settings.turnSeconds;
    JsonOut out;
    out.begin().field("type", "deal").field("matchId", matchId).beginArray("positions");
    for (int p : positions.value()) out.num(p);
    out.endArray().end();
    pushAll(match, out.text(), me.id);
    // Writes the head a second time, now with the positions. Until this is stored, a restart would
    // find the match undealt. The index -1 keeps `index` out of the answer.
    persistHead(match, acceptLater(me.id, "deal", action, matchId, -1));
    return Done{};
}

Outcome<Done> Matchmaking::relay(const PlayerRow& me, const std::string& matchId,
                                 const std::string& kind, const std::string& payload,
                                 const std::optional<std::string>& played,
                                 const std::string& action) {
    if (answerAgain(me.id, action)) return Done{};
    if (!ownedHere(matchId)) {
        // No card and an empty card become the same empty field on the way; carryOut turns it back
        // into "no card".
        if (!forward("relay", me, matchId, kind, payload, played.value_or(""), action))
            return answer(me.id, "relay", action,
                          refuse(Refusal::Storage,
                                 "The match cannot be reached right now; the move is sent again."),
                          matchId);
        return Done{};
    }
    return relayHere(me, matchId, kind, payload, played, action);
}

// To be called after the record was applied, when toMove already names the next seat: with two
// players a move of seat 0 goes out with from 0 and currentPlayerTurn 1.
void Matchmaking::tellRecord(const Match& m, const Logged& r, int index) {
    JsonOut out;
    out.begin()
        .field("type", "relay")
        .field("matchId", m.id)
        .field("kind", r.kind)
        .field("payload", r.payload)
        .field("from", r.seat)
        .field("index", index)
        .field("currentPlayerTurn", m.state->toMove());
    if (r.byServer) out.field("byServer", true);
    out.end();
    // The server's own pass is news to the seat it passes too.
    pushAll(m, out.text(), r.byServer ? 0 : m.seats[static_cast<std::size_t>(r.seat)].player);
}

// Moves and passes change the state and get an index. A voice clip leaves the state alone, has no
// index and is answered by sendVoice once it is paid for.
Outcome<Done> Matchmaking::relayHere(const PlayerRow& me, const std::string& matchId,
                                     const std::string& kind, const std::string& payload,
                                     const std::optional<std::string>& played,
                                     const std::string& action) {
    int seat = 0;
    auto m = participant(me, matchId, seat);
    if (!m) return answer(me.id, "relay", action, m.fault(), matchId);
    Match& match = *m.value();
    if (kind == "PLAYER_MOVE" || kind == "PASS_TURN") {
        if (!match.state)
            return answer(me.id, "relay", action,
                          refuse(Refusal::Conflict, "The cards have not been dealt yet."), matchId);
        std::optional<std::string_view> card;
        if (played && !played->empty()) card = *played;
        auto applied = kind == "PASS_TURN"
                           ? match.state->applyPass(seat, payload)
                           : match.state->applyRecord(seat, payload, card, me.powerUps > 0);
        if (!applied) return answer(me.id, "relay", action, applied.fault(), matchId);
        // Taken only after the record was accepted, so a refused conversion costs nothing.
        if (applied->converted) usePowerUp(me.id);
        Logged r{action, seat, kind, payload, played.value_or(""), false};
        // One entry for each applied record keeps log[i] the record with index i, on which restore
        // relies. After the first record records() is 1, so its index is 0.
        match.log.push_back(r);
        const int index = match.state->records() - 1;
        tellRecord(match, r, index);
        ++relayed_;
        match.deadline = ctx_.now() + ctx_.settings.turnSeconds;
        // The mover hears that its record holds once it is durable.
        std::function<void()> acked = acceptLater(me.id, "relay", action, matchId, index);
        // The last record is not written, because finish has the stored match deleted. finish also
        // moves the match out of matches_, so `match` must not be used after it; the answer was
        // prepared before for this reason.
        if (applied->over) {
            finish(match, applied->winnerChip);
            if (acked) acked();
        } else {
            persistRecord(match, index, std::move(acked));
        }
        return Done{};
    }
    if (kind == "VOICE_MSG") {
        if (!isVoiceClipPath(payload))
            return answer(
                me.id, "relay", action,
                refuse(Refusal::BadRequest, "A voice message is a clip path sounds/....mp3."),
                matchId);
        sendVoice(me, matchId, payload, action);
        return Done{};
    }
    return answer(
        me.id, "relay", action,
        refuse(Refusal::BadRequest, "\"kind\" must be PLAYER_MOVE, PASS_TURN or VOICE_MSG."),
        matchId);
}

// A voice message is paid first (voiceSendPrice, one ledger row "voice-send"), then heard by
// the others: a sender who cannot pay is refused, and nobody hears it.
void Matchmaking::sendVoice(const PlayerRow& me, const std::string& matchId,
                            const std::string& payload, const std::string& action) {
    const std::vector<Change> paid{
        {me.id, -ctx_.settings.voiceSendPrice, 0, 0, 0, 0, "voice-send"}};
    // With a worker this runs long after sendVoice has returned, so it holds copies of all it
    // needs. The match is looked up again by id, since it may have ended or the sender may have
    // left meanwhile; `seat` then stays -1 and nothing is relayed.
    auto heard = [this, player = me.id, matchId, payload,
                  action](const Outcome<std::vector<PlayerRow>>& charged) {
        if (!charged) {
            answer(player, "relay", action, charged.fault(), matchId);
            return;
        }
        if (!charged.value().empty()) ctx_.fanout.push(player, profilePush(charged.value()[0]));
        auto it = matches_.find(matchId);
        int seat = -1;
        if (it != matches_.end())
            for (std::size_t i = 0; i < it->second.seats.size(); ++i)
                if (it->second.seats[i].player == player && it->second.seats[i].present)
                    seat = static_cast<int>(i);
        if (seat >= 0) {
            JsonOut out;
            out.begin()
                .field("type", "relay")
                .field("matchId", matchId)
                .field("kind", "VOICE_MSG")
                .field("payload", payload)
                .field("from", seat)
                .end();
            pushAll(it->second, out.text(), player);
            ++relayed_;
        }
        answer(player, "relay", action, Done{}, matchId);
    };
    const std::int64_t now = ctx_.now();
    if (!ctx_.background) {
        heard(ctx_.storage.applyChanges(paid, "", now));
        return;
    }
    // Keyed by the player, so that the charges and power-up uses of one player run one after the
    // other.
    ctx_.background->add(static_cast<std::uint64_t>(me.id), [paid, now, heard](Storage& storage) {
        auto charged = storage.applyChanges(paid, "", now);
        return Background::Then([heard, charged = std::move(charged)](const Fault* failed) {
            // The job's own result counts only if its batch was committed. A charge that went
            // through inside the job but was rolled back with the batch is answered with the
            // batch's fault, and nobody hears the clip.
            if (failed)
                heard(Outcome<std::vector<PlayerRow>>(*failed));
            else
                heard(charged);
        });
    });
}

// Needs a dealt match, which tick has checked. Seat 2 gets the payload "3", just what its device
// would send. The empty action keeps the record out of the remembered answers, and the new
// deadline gives the next seat a full turn.
void Matchmaking::passForSeat(Match& m) {
    const int seat = m.state->toMove();
    const std::string payload = std::to_string(seat + 1);
    if (!m.state->applyPass(seat, payload)) return;
    Logged r{"", seat, "PASS_TURN", payload, "", true};
    m.log.push_back(r);
    tellRecord(m, r, m.state->records() - 1);
    m.deadline = ctx_.now() + ctx_.settings.turnSeconds;
    persistRecord(m, m.state->records() - 1);
}

// Lowers the stored count by one for an accepted conversion. Nothing waits for this write: the
// callback it returns is empty.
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

// ---------------------------------------------------------------------------------------
// The match as the server holds it

Outcome<Done> Matchmaking::state(const PlayerRow& me, const std::string& matchId) {
    if (!ownedHere(matchId)) {
        // Unreachable owner: nothing is told; the device asks again.
        forward("state", me, matchId, "", "", "", "");
        return Done{};
    }
    stateHere(me, matchId);
    return Done{};
}

void Matchmaking::stateHere(const PlayerRow& me, const std::string& matchId) {
    // Live matches come first, then the ended ones, so a device that was away still learns how its
    // match ended. Unlike participant this does not ask whether the seat is present, so a player
    // who left may look too. Someone without a seat gets the same `gone` as for an unknown id.
    const Match* m = nullptr;
    if (auto it = matches_.find(matchId); it != matches_.end()) m = &it->second;
    if (auto it = ended_.find(matchId); !m && it != ended_.end()) m = &it->second;
    int seat = -1;
    if (m)
        for (std::size_t i = 0; i < m->seats.size(); ++i)
            if (m->seats[i].player == me.id) seat = static_cast<int>(i);
    if (seat < 0) {
        JsonOut out;
        out.begin().field("type", "matchState").field("matchId", matchId).field("gone", true).end();
        ctx_.fanout.push(me.id, out.text());
        return;
    }
    // Asking for the state shows that the device is back, which keeps tick from removing a
    // restored seat as silent. Ended matches need no such mark.
    if (auto it = matches_.find(matchId); it != matches_.end())
        it->second.seats[static_cast<std::size_t>(seat)].heard = true;
    ctx_.fanout.push(me.id, stateText(*m, seat));
}

// What `seat` may know: the board, its own hand, the pile as it stands (the devices draw by
// its positions), the face-up card, whose turn and the time left on it, the sequences.
std::string Matchmaking::stateText(const Match& m, int seat) const {
    JsonOut out;
    const int players = static_cast<int>(m.seats.size());
    out.begin()
        .field("type", "matchState")
        .field("matchId", m.id)
        .field("myTurn", seat)
        .field("players", players)
        .field("dealt", m.state.has_value());
    out.beginArray("seats");
    for (const Seat& s : m.seats)
        out.begin().field("name", s.name).field("present", s.present).end();
    out.endArray();
    if (m.state) {
        const MatchState& st = *m.state;
        const bool over = st.over() || m.endedAt != 0;
        // The devices' own timer is 30 s; the server's margin is past it.
        const std::int64_t margin = std::max<std::int64_t>(0, ctx_.settings.turnSeconds - 30);
        // With turnSeconds 45 the margin is 15: 40 seconds before the deadline the device is told
        // 25, and during the last 15 it is told 0. Below 30 seconds a turn has no margin.
        const std::int64_t left =
            over || m.deadline == 0
                ? 0
                : std::clamp<std::int64_t>(m.deadline - ctx_.now() - margin, 0, 30);
        out.field("records", st.records())
            .field("toMove", st.toMove())
            .field("secondsLeft", left)
            .field("over", over)
            .field("winnerChip", st.winnerChip())
            .field("reason", m.endReason)
            .field("leaver", m.leaver);
        out.beginArray("chips");
        for (int i = 0; i < rules::kCellCount; ++i) out.num(st.board().atIndex(i).chipOwner);
        out.endArray().beginArray("sequenceCells");
        // Sends cell indexes, not a flag for each cell, so the list is empty until a sequence
        // stands.
        for (int i = 0; i < rules::kCellCount; ++i)
            if (st.board().atIndex(i).inSequence && st.board().atIndex(i).hasChip()) out.num(i);
        out.endArray().beginArray("sequences");
        // Chip numbers run from 1 to 3 and index the counts directly.
        for (int chip = 1; chip <= 3; ++chip)
            out.num(st.sequences()[static_cast<std::size_t>(chip)]);
        out.endArray().beginArray("hand");
        // Only this seat's cards are listed; of the other hands the device learns just the sizes.
        for (const rules::HandCard& c : st.hand(seat)) out.num(c.cardId);
        out.endArray().beginArray("handSizes");
        for (int s = 0; s < players; ++s) out.num(static_cast<std::int64_t>(st.hand(s).size()));
        out.endArray().beginArray("deck");
        // Sent in deck order, because field 6 of a move record is a position in this very list. A
        // different order would make the device name another card than the one drawn here.
        for (const rules::HandCard& c : st.deckCards()) out.num(c.cardId);
        out.endArray().field("nextCard", st.nextCard() ? st.nextCard()->cardId : 0);
        // The deal as the devices exchange it, for one that never had it.
        out.beginArray("positions");
        for (int p : m.dealt) out.num(p);
        out.endArray();
    }
    return out.end().text();
}

// ---------------------------------------------------------------------------------------
// Ends and departures

void Matchmaking::finish(Match& m, int winnerChip) {
    JsonOut out;
    out.begin()
        .field("type", "matchOver")
        .field("matchId", m.id)
        .field("winnerChip", winnerChip)
        .end();
    pushAll(m, out.text(), 0);
    // Chip 0 is a draw and credits nobody. Otherwise every seat playing the winning chip wins, so
    // seats that share a chip win together, and all the others lose.
    if (!m.credited && winnerChip != 0) {
        std::vector<Id> winners, losers;
        const int players = static_cast<int>(m.seats.size());
        for (int seat = 0; seat < players; ++seat)
            (rules::chipForTurn(players, seat) == winnerChip ? winners : losers)
                .push_back(m.seats[static_cast<std::size_t>(seat)].player);
        economy_.creditMatch("realtime:" + m.id, winners, losers);
    }
    // Set for a draw too: the question of credit is settled either way, and leaveHere asks this
    // mark before it credits anyone.
    m.credited = true;
    m.endReason = m.state && m.state->deckSize() == 0 ? "deck" : "sequences";
    end(m);
}

// Over: every participant is free to queue again; late texts find it ended.
void Matchmaking::end(Match& m) {
    m.endedAt = ctx_.now();
    m.deadline = 0;
    // The id is compared as well, so a player who is already listed for another match keeps that
    // entry.
    for (const Seat& s : m.seats)
        if (auto at = matchOf_.find(s.player); at != matchOf_.end() && at->second == m.id)
            matchOf_.erase(at);
    // Copied because m is, as a rule, the very element moved from and erased below, while the id
    // is still needed. The caller must not use m afterwards.
    const std::string id = m.id;
    // Queued under the match's key, so the delete runs after the match's earlier writes and none
    // of them can bring it back.
    forget(id);
    auto it = matches_.find(id);
    if (it == matches_.end()) return;
    ended_.insert_or_assign(id, std::move(it->second));
    matches_.erase(it);
}

// Leaves the queue, the match held here and the one held elsewhere, and reports success even if
// there was none of them. The remembered answers stay, so a repeated quit is only answered again
// and does not leave a match joined since.
void Matchmaking::quit(const PlayerRow& me, const std::string& action) {
    if (answerAgain(me.id, action)) return;
    if (auto it = waiting_.find(me.id); it != waiting_.end()) {
        ctx_.fanout.dequeue(it->second.players, it->second.entry);
        waiting_.erase(it);
    }
    leaveHere(me.id);
    if (auto remote = remoteMatch_.find(me.id); remote != remoteMatch_.end()) {
        forward("leave", me, remote->second, "", "", "", "");
        remoteMatch_.erase(remote);
    }
    answer(me.id, "quit", action, Done{});
}

// Does what quit does, but has no action to answer, and drops the player's remembered answers so
// that they do not pile up for players who are gone.
void Matchmaking::leave(Id player) {
    if (auto it = waiting_.find(player); it != waiting_.end()) {
        ctx_.fanout.dequeue(it->second.players, it->second.entry);
        waiting_.erase(it);
    }
    leaveHere(player);
    answers_.erase(player);
    // A match on another process hears of it there.
    auto remote = remoteMatch_.find(player);
    if (remote == remoteMatch_.end()) return;
    // forward takes nothing but the id from the row, so an otherwise empty one will do.
    PlayerRow me;
    me.id = player;
    forward("leave", me, remote->second, "", "", "", "");
    remoteMatch_.erase(remote);
}

// Also used for forwarded departures and for restored seats that stayed silent. The entry in
// matchOf_ goes first, so a second call for the same player finds nothing and cannot end or credit
// a match twice.
void Matchmaking::leaveHere(Id player) {
    auto at = matchOf_.find(player);
    if (at == matchOf_.end()) return;
    const std::string id = at->second;
    matchOf_.erase(at);
    auto it = matches_.find(id);
    if (it == matches_.end()) return;
    Match& m = it->second;
    std::string name;
    int seat = -1;
    for (std::size_t i = 0; i < m.seats.size(); ++i)
        if (m.seats[i].player == player) {
            // Marked absent before the winners are gathered, so the leaver is not among them.
            m.seats[i].present = false;
            name = m.seats[i].name;
            seat = static_cast<int>(i);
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
        // Gives the state an end and a winning chip, which stateText reports to those who ask
        // later.
        m.state->endByDeparture(seat);
    }
    m.credited = true;
    m.endReason = "left";
    m.leaver = seat;
    end(m);
}

// ---------------------------------------------------------------------------------------
// Live matches in storage

std::string Matchmaking::headText(const Match& m) const {
    // Holds what seldom changes: the seats, the deal and the credit mark. The records are stored
    // singly beside it, so a move does not rewrite the head. rebuild reads the same keys.
    JsonOut out;
    out.begin().field("credited", m.credited).beginArray("seats");
    for (const Seat& s : m.seats)
        out.begin()
            .field("player", std::to_string(s.player))
            .field("name", s.name)
            .field("picture", s.picture)
            .field("present", s.present)
            .end();
    out.endArray().beginArray("dealt");
    for (int p : m.dealt) out.num(p);
    out.endArray();
    return out.end().text();
}

namespace {
// rebuild reads a, s, k, t, c and x back by the same letters, so writer and reader have to change
// together.
std::string recordText(const std::string& action, int seat, const std::string& kind,
                       const std::string& payload, const std::string& played, bool byServer) {
    JsonOut out;
    out.begin()
        .field("a", action)
        .field("s", seat)
        .field("k", kind)
        .field("t", payload)
        .field("c", played)
        .field("x", byServer)
        .end();
    return out.text();
}

// Runs `work` on the match's storage key (after the match's earlier writes), then `then`
// on the event loop once durable; at once without workers.
void store(Context& ctx, const std::string& id, std::function<Outcome<Done>(Storage&)> work,
           std::function<void()> then) {
    if (!ctx.background) {
        // Without workers the write and `then` are both done before store returns, so the caller
        // must have finished its own changes to the match by then.
        auto done = work(ctx.storage);
        if (!done)
            std::fprintf(stderr, "live match %s not kept: %s\n", id.c_str(),
                         done.fault().message.c_str());
        if (then) then();
        return;
    }
    // The job runs after this function has returned, so it owns the id, the work and the callback.
    // An empty `then` becomes an empty callback and the event loop has nothing to do.
    ctx.background->add(keyOf(id),
                        [id, work = std::move(work), then = std::move(then)](Storage& storage) {
                            auto done = work(storage);
                            if (!done)
                                std::fprintf(stderr, "live match %s not kept: %s\n", id.c_str(),
                                             done.fault().message.c_str());
                            if (!then) return Background::Then();
                            return Background::Then([then](const Fault*) { then(); });
                        });
}
}  // namespace

// The text is made here on the event loop and only the finished string goes to the worker. A job
// that read the match itself would race with later moves or meet a match already moved away.
void Matchmaking::persistHead(const Match& m, std::function<void()> then) {
    const std::int64_t now = ctx_.now();
    store(
        ctx_, m.id,
        [id = m.id, head = headText(m), now](Storage& s) { return s.putLiveMatch(id, head, now); },
        std::move(then));
}

// Writes the newest log entry, so it has to be called right after that entry was added and with
// its index.
void Matchmaking::persistRecord(const Match& m, int index, std::function<void()> then) {
    const Logged& r = m.log.back();
    store(
        ctx_, m.id,
        [id = m.id, index,
         text = recordText(r.action, r.seat, r.kind, r.payload, r.played, r.byServer)](Storage& s) {
            return s.appendLiveRecord(id, index, text);
        },
        std::move(then));
}

// Needs the id alone, since the match may have been moved while the delete is still queued.
void Matchmaking::forget(const std::string& matchId) {
    store(
        ctx_, matchId, [matchId](Storage& s) { return s.deleteLiveMatch(matchId); }, nullptr);
}

// The match `text` describes, its records applied again in order; nothing when they no longer
// hold (a board other than the one it was played on).
std::optional<Matchmaking::Match> Matchmaking::rebuild(const Storage::LiveMatchRow& row) const {
    // Works on a match of its own and gives up at the first part it cannot read or apply, so no
    // half-restored match can come out.
    const std::string& id = row.id;
    rapidjson::Document d;
    d.Parse(row.head.c_str(), row.head.size());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("seats") || !d["seats"].IsArray() ||
        !d.HasMember("dealt") || !d["dealt"].IsArray())
        return std::nullopt;
    // A missing or non-text value reads as empty. idOf then refuses an empty player id, while an
    // empty name or picture is accepted.
    auto str = [](const rapidjson::Value& v, const char* key) {
        return v.IsObject() && v.HasMember(key) && v[key].IsString()
                   ? std::string(v[key].GetString())
                   : std::string();
    };
    Match m;
    m.id = id;
    m.credited = d.HasMember("credited") && d["credited"].IsBool() && d["credited"].GetBool();
    for (const auto& s : d["seats"].GetArray()) {
        auto player = idOf(str(s, "player"));
        if (!player) return std::nullopt;
        Seat seat{player.value(), str(s, "name"), str(s, "picture")};
        // A seat counts as present unless the head clearly says false.
        seat.present = !s.HasMember("present") || !s["present"].IsBool() || s["present"].GetBool();
        m.seats.push_back(seat);
    }
    for (const auto& p : d["dealt"].GetArray()) {
        if (!p.IsInt()) return std::nullopt;
        m.dealt.push_back(p.GetInt());
    }
    const int players = static_cast<int>(m.seats.size());
    if (rules::handSizeFor(players) == 0) return std::nullopt;
    // Stored before the deal: a valid match without a state. Records are accepted only after the
    // deal, so there are none to apply.
    if (m.dealt.empty()) return m;
    // Deals from the same positions again. Together with the records applied in order this gives
    // back the hands, the deck and the board, which is why none of these is stored.
    auto state = MatchState::fromDealList(ctx_.layout, players, m.dealt);
    if (!state) return std::nullopt;
    m.state = std::move(state.value());
    for (const std::string& text : row.records) {
        rapidjson::Document r;
        r.Parse(text.c_str(), text.size());
        if (r.HasParseError() || !r.IsObject()) return std::nullopt;
        Logged l{str(r, "a"), 0, str(r, "k"), str(r, "t"), str(r, "c"), false};
        if (!r.HasMember("s") || !r["s"].IsInt()) return std::nullopt;
        l.seat = r["s"].GetInt();
        l.byServer = r.HasMember("x") && r["x"].IsBool() && r["x"].GetBool();
        if (l.seat < 0 || l.seat >= players) return std::nullopt;
        std::optional<std::string_view> card;
        if (!l.played.empty()) card = l.played;
        // The conversion is passed as paid, because it was settled when the record was first
        // accepted. Checking the player's power-ups again could refuse a move that was valid then.
        auto applied = l.kind == "PASS_TURN" ? m.state->applyPass(l.seat, l.payload)
                                             : m.state->applyRecord(l.seat, l.payload, card, true);
        if (!applied) return std::nullopt;
        // Moved only after the record was applied, because `card` is a view of the text inside l.
        m.log.push_back(std::move(l));
    }
    return m;
}

// Takes up the matches this process owned before it stopped. They are found by the id prefix, so
// the process has to return under the same process id. The rows are read directly through
// ctx_.storage, without a worker.
void Matchmaking::restore() {
    auto rows = ctx_.storage.liveMatches(ctx_.fanout.processId() + ".");
    if (!rows) {
        std::fprintf(stderr, "live matches not read: %s\n", rows.fault().message.c_str());
        return;
    }
    const std::int64_t now = ctx_.now();
    for (const Storage::LiveMatchRow& row : rows.value()) {
        const std::string& id = row.id;
        auto m = rebuild(row);
        // Matches that cannot be rebuilt or are already decided are deleted, or the next start
        // would find them again.
        if (!m || (m->state && m->state->over())) {
            std::fprintf(stderr, "live match %s cannot be taken up again; dropped\n", id.c_str());
            ctx_.storage.deleteLiveMatch(id);
            continue;
        }
        m->restoredAt = now;
        // The time the server was down is not held against the seat to move: it gets a whole new
        // turn. An undealt match has no clock.
        m->deadline = m->state ? now + ctx_.settings.turnSeconds : 0;
        for (Seat& s : m->seats) {
            // Nobody has been heard since the start. tick removes the seats still silent
            // awaySeconds after restoredAt. The entry in matchOf_ lets a departure find the match
            // and keeps the player from joining another.
            s.heard = false;
            if (s.present) matchOf_[s.player] = id;
        }
        // The first answers of its records, for devices that send one again.
        for (std::size_t i = 0; i < m->log.size(); ++i) {
            const Logged& l = m->log[i];
            // Passes made by the server have no action id, and no device waits for an answer to
            // them. The position i serves as the record's index, since log and records run in
            // step.
            if (l.action.empty() || l.byServer) continue;
            remember(m->seats[static_cast<std::size_t>(l.seat)].player, l.action,
                     ackText("relay", l.action, Done{}, id, static_cast<int>(i)));
        }
        std::fprintf(stderr, "live match %s taken up again at record %zu\n", id.c_str(),
                     m->log.size());
        matches_.insert_or_assign(id, std::move(*m));
    }
}

}  // namespace quintara::server
