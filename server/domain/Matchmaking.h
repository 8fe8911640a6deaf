// Real-time matches: the queues by player count, the matches they form and the relay. The
// first player queued is the master (turn index 0); the others follow in queue order. Every
// participant gets its turn index, the master flag and the roster in turn order, then the
// master is asked to deal; its deal list, checked and kept as a MatchState, goes to the
// others. Moves and passes are checked against that state before they are relayed; every
// text reaches every other participant once, in the order received, numbered by its index
// among the match's records. A finished match, or one a participant leaves, is credited
// once.
//
// The server is the truth. A device's action may carry an id of the device's: it is applied
// once and answered with an "ack" push (ok, or the refusal), and the same id seen again gets
// that first answer again and changes nothing. A device may ask for its match as the server
// holds it ("state": the board, its own hand, the pile as it stands, whose turn, the time
// left, the sequences), and does so whenever its view is in doubt. The server keeps the one
// move clock: a seat to move that has sent nothing for turnSeconds loses its turn, passed by
// the server and told to every seat. Every live match is written to storage on each change,
// so a restarted process takes its matches up again (`restore`); an ended one is still told
// for endedMatchSeconds to a device that comes back.
//
// Single-threaded: the front calls it on its domain's lock, and `tick` once a second; what it
// stores goes to the context's background workers when there are some. Across processes the
// queues are shared through the fan-out; the process that completes a queue owns the match
// (its id starts with the process id), tells each seat's process, and the other processes
// forward that match's messages (and their players' departures) to it; an action that cannot
// be forwarded (the fan-out is away) is refused to its sender, who may send it again.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/Context.h"
#include "domain/Players.h"

namespace quintara::server {

class Matchmaking {
  public:
    Matchmaking(Context& ctx, Economy& economy) : ctx_(ctx), economy_(economy) {}

    // `action`: the device's id of the action; empty for a client that sends none (then only
    // a refusal is answered, as the returned fault).
    Outcome<Done> join(const PlayerRow& me, int players, const std::string& action = {});
    Outcome<Done> cancel(const PlayerRow& me, const std::string& action = {});
    Outcome<Done> deal(const PlayerRow& me, const std::string& matchId, const std::string& list,
                       const std::string& action = {});
    // kind "PLAYER_MOVE" (a move record; `played` names the real card of a power-up move),
    // "PASS_TURN" (a pass notice) or "VOICE_MSG" (a voice clip path).
    Outcome<Done> relay(const PlayerRow& me, const std::string& matchId, const std::string& kind,
                        const std::string& payload, const std::optional<std::string>& played,
                        const std::string& action = {});
    // The player quits: out of the queue and of its match.
    void quit(const PlayerRow& me, const std::string& action = {});
    // Pushes the match `matchId` as the server holds it to `me` ("matchState").
    Outcome<Done> state(const PlayerRow& me, const std::string& matchId);
    // The player's last socket closed long ago: out of the queue and of its match.
    void leave(Id player);
    void tick();
    // A message forwarded by another process (deal, relay or leave of one of its players).
    void onForwarded(const std::string& message);
    // Takes up the live matches this process kept in storage before it stopped.
    void restore();

    std::size_t openMatches() const { return matches_.size(); }
    std::size_t queued() const;
    std::int64_t relayed() const { return relayed_; }
    std::int64_t matchesStarted() const { return started_; }

  private:
    struct Seat {
        Id player;
        std::string name, picture;
        bool present = true;
        bool heard = true;  // false for a restored match until the seat's device speaks
    };
    // A record as it was applied, so that the match can be rebuilt.
    struct Logged {
        std::string action;
        int seat = 0;
        std::string kind, payload, played;
        bool byServer = false;
    };
    struct Match {
        std::string id;
        std::vector<Seat> seats;
        std::vector<int> dealt;
        std::optional<MatchState> state;
        std::vector<Logged> log;
        bool credited = false;
        std::int64_t deadline = 0;  // the seat to move loses its turn then (0: no clock)
        std::int64_t restoredAt = 0;
        std::int64_t endedAt = 0;
        std::string endReason;  // "sequences", "deck", "left"
        int leaver = -1;        // the seat that left
    };
    struct Waiting {
        int players;
        std::string entry;
        std::int64_t since;
    };

    // A deal or move another process forwarded here.
    struct Forwarded {
        std::string op;
        Id player;
        std::string matchId, a, b, c, action;
    };

    void form(const std::vector<std::string>& entries);
    void carryOut(const Forwarded& f, const PlayerRow& me);
    void release(Id player);
    void usePowerUp(Id player);
    void leaveHere(Id player);
    bool ownedHere(const std::string& matchId) const;
    // False (and the action refused to its sender) when the owner cannot be reached.
    bool forward(const std::string& op, const PlayerRow& me, const std::string& matchId,
                 const std::string& a, const std::string& b, const std::string& c,
                 const std::string& action);
    void pushAll(const Match& m, const std::string& message, Id except);
    void finish(Match& m, int winnerChip);
    void end(Match& m);
    Outcome<Match*> participant(const PlayerRow& me, const std::string& matchId, int& seat);
    Outcome<Done> dealHere(const PlayerRow& me, const std::string& matchId, const std::string& list,
                           const std::string& action);
    Outcome<Done> relayHere(const PlayerRow& me, const std::string& matchId,
                            const std::string& kind, const std::string& payload,
                            const std::optional<std::string>& played, const std::string& action);
    void stateHere(const PlayerRow& me, const std::string& matchId);
    // Pushes the record just applied to `m` to the seats (all of them for the server's own).
    void tellRecord(const Match& m, const Logged& r, int index);
    // A voice message of `me`: charged, then relayed.
    void sendVoice(const PlayerRow& me, const std::string& matchId, const std::string& payload,
                   const std::string& action);
    // The server's pass for the seat to move, its time being up.
    void passForSeat(Match& m);

    // Answers: the first answer of each action, by player, so that a repeat gets it again.
    bool answerAgain(Id player, const std::string& action);
    Outcome<Done> answer(Id player, const std::string& request, const std::string& action,
                         const Outcome<Done>& done, const std::string& matchId = {},
                         int index = -1);
    // An accepted action whose ack waits (until its record is durable): kept as its first
    // answer now, pushed by the function returned (none when the action has no id).
    std::function<void()> acceptLater(Id player, const std::string& request,
                                      const std::string& action, const std::string& matchId,
                                      int index);
    void remember(Id player, const std::string& action, const std::string& text);

    // Storage of live matches: the head (seats, deal) when it changes, each record appended.
    std::string headText(const Match& m) const;
    void persistHead(const Match& m, std::function<void()> then = nullptr);
    // The match's last record, number `index`.
    void persistRecord(const Match& m, int index, std::function<void()> then = nullptr);
    void forget(const std::string& matchId);
    std::optional<Match> rebuild(const Storage::LiveMatchRow& row) const;
    std::string stateText(const Match& m, int seat) const;

    Context& ctx_;
    Economy& economy_;
    std::map<Id, Waiting> waiting_;  // players of this process in a queue
    std::map<std::string, Match> matches_;
    std::map<std::string, Match> ended_;  // told to devices that come back, for a while
    std::map<Id, std::string> matchOf_;
    // Players of this process in a match another process owns: where a departure is told.
    std::map<Id, std::string> remoteMatch_;
    // Forwarded messages behind one that waits for its sender's stored row, by player.
    std::map<Id, std::deque<std::string>> held_;
    std::unordered_map<Id, std::deque<std::pair<std::string, std::string>>> answers_;
    std::int64_t relayed_ = 0, started_ = 0;
};

}  // namespace quintara::server
