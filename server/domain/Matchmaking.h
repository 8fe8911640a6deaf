// Real-time matches: the queues by player count, the matches they form and the relay. The
// first player queued is the master (turn index 0); the others follow in queue order. Every
// participant gets its turn index, the master flag and the roster in turn order, then the
// master is asked to deal; its deal list, checked and kept as a MatchState, goes to the
// others. Moves and passes are checked against that state before they are relayed; every
// text reaches every other participant once, in the order received. A finished match, or
// one a participant leaves, is credited once. A player left alone in a queue past the
// time-out is offered the auto-pilot match. Single-threaded: the front calls it on its
// domain's lock, and `tick` once a second; what it stores (a match credit, a power-up's use)
// or must read (the row of a forwarded converted move) goes to the context's background
// workers when there are some. Across processes the queues are shared through the fan-out;
// the process that completes a queue owns the match (its id starts with the process id),
// tells each seat's process, and the other processes forward that match's messages (and
// their players' departures) to it.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/Context.h"
#include "domain/Players.h"

namespace quintara::server {

class Matchmaking {
  public:
    Matchmaking(Context& ctx, Economy& economy) : ctx_(ctx), economy_(economy) {}

    Outcome<Done> join(const PlayerRow& me, int players);
    Outcome<Done> cancel(const PlayerRow& me);
    Outcome<Done> deal(const PlayerRow& me, const std::string& matchId, const std::string& list);
    // kind "PLAYER_MOVE" (a move record; `played` names the real card of a power-up move),
    // "PASS_TURN" (a pass notice) or "VOICE_MSG" (a voice clip path).
    Outcome<Done> relay(const PlayerRow& me, const std::string& matchId, const std::string& kind,
                        const std::string& payload, const std::optional<std::string>& played);
    // The player quits, or its last socket closed: out of the queue and of its match.
    void leave(Id player);
    void tick();
    // A message forwarded by another process (deal, relay or leave of one of its players).
    void onForwarded(const std::string& message);

    std::size_t openMatches() const { return matches_.size(); }
    std::size_t queued() const;
    std::int64_t relayed() const { return relayed_; }
    std::int64_t matchesStarted() const { return started_; }

  private:
    struct Seat {
        Id player;
        std::string name, picture;
        bool present = true;
    };
    struct Match {
        std::string id;
        std::vector<Seat> seats;
        std::optional<MatchState> state;
        bool credited = false;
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
        std::string matchId, a, b, c;
    };

    void form(const std::vector<std::string>& entries);
    void carryOut(const Forwarded& f, const PlayerRow& me);
    void release(Id player);
    void usePowerUp(Id player);
    void leaveHere(Id player);
    bool ownedHere(const std::string& matchId) const;
    void forward(const std::string& op, const PlayerRow& me, const std::string& matchId,
                 const std::string& a, const std::string& b, const std::string& c);
    void pushAll(const Match& m, const std::string& message, Id except);
    void finish(Match& m, int winnerChip);
    Outcome<Match*> participant(const PlayerRow& me, const std::string& matchId, int& seat);

    Context& ctx_;
    Economy& economy_;
    std::map<Id, Waiting> waiting_;  // players of this process in a queue
    std::map<std::string, Match> matches_;
    std::map<Id, std::string> matchOf_;
    // Players of this process in a match another process owns: where a departure is told.
    std::map<Id, std::string> remoteMatch_;
    // Forwarded messages behind one that waits for its sender's stored row, by player.
    std::map<Id, std::deque<std::string>> held_;
    std::int64_t relayed_ = 0, started_ = 0;
};

}  // namespace quintara::server
