// Players and the economy: sign-in with a device id (a random 256-bit session token, kept
// only as its SHA-256 hash), authentication of a token, the profile, player search and the
// leaderboard; every coin, experience and result change goes through Economy, which asks the
// storage for one transaction with a ledger row per change and pushes the new counters.
// Earnings the server cannot witness are accepted only in the game's amounts and capped at
// an honest player's rate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/Context.h"

namespace quintara::server {

struct SignedIn {
    std::string token;  // given once, never stored
    PlayerRow player;
};

// Hex SHA-256 of a token: what the storage keeps.
std::string hashToken(const std::string& token);
// 2 x bytes hex characters from the system's cryptographic source.
std::string randomHex(int bytes);

class Players {
  public:
    explicit Players(Context& ctx) : ctx_(ctx) {}

    Outcome<SignedIn> signIn(const std::string& deviceId, const std::string& name);
    // The player of a bearer token; Unauthorized for a missing, unknown or malformed one.
    Outcome<PlayerRow> authenticate(const std::string& token);
    // The picture is the server's own (Pictures); a profile changes the name only.
    Outcome<PlayerRow> setProfile(const PlayerRow& me, const std::optional<std::string>& name);
    Outcome<std::vector<PlayerRow>> search(const PlayerRow& me, const std::string& keyword,
                                           bool professional);
    // Rows from the first up to offset + page size (the game reads the new rows at the
    // offset), never beyond the board's size.
    Outcome<std::vector<PlayerRow>> leaderboard(int offset);

  private:
    Context& ctx_;
};

class Economy {
  public:
    explicit Economy(Context& ctx) : ctx_(ctx) {}

    // Spends for what the game sells; `what` is "hint", "power-up" or "voice-send".
    Outcome<PlayerRow> spend(const PlayerRow& me, const std::string& what);
    // An earning the server cannot witness: "offline-win" or "video".
    Outcome<PlayerRow> earn(const PlayerRow& me, const std::string& what);
    // A loss the game reports (leaving early, losing offline): counted, never refused.
    Outcome<PlayerRow> reportLoss(const PlayerRow& me);
    Outcome<PlayerRow> buyVoiceMessage(const PlayerRow& me, const std::string& item);
    Outcome<PlayerRow> useReferrer(const PlayerRow& me, const std::string& code);
    // Credits a finished match once per `matchKey`: winners the online reward and a win,
    // the others a loss. Pushes the new counters.
    Outcome<Done> creditMatch(const std::string& matchKey, const std::vector<Id>& winners,
                              const std::vector<Id>& losers);
    // The changes creditMatch would make (room matches store them with the last record).
    std::vector<Change> matchChanges(const std::vector<Id>& winners,
                                     const std::vector<Id>& losers) const;

    // Pushes a player's counters to the player's sockets.
    void pushProfile(const PlayerRow& player);

  private:
    Outcome<PlayerRow> one(Change change);
    Context& ctx_;
};

}  // namespace quintara::server
