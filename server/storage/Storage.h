// The storage interface: every operation is one atomic transaction on the backend, so a
// request that writes makes exactly one transaction and either all of it happens or none.
// Operations can be grouped in a batch (group commit): each is then a savepoint of one outer
// transaction, and the whole batch becomes durable with one commit.
// Coins, experience and results change only through applyChanges, which refuses a balance
// below zero and writes one ledger row per change with its reason. Backends live in their
// own folders (sqlite/, postgres/); nothing above this header knows which one runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Outcome.h"

namespace quintara::server {

using Id = std::int64_t;

struct PlayerRow {
    Id id = 0;
    std::string deviceId, name, serviceId, invitationId, picture;
    std::int64_t coins = 0, xp = 0, wins = 0, losses = 0, powerUps = 0;
    bool referred = false;
};

// A change of a player's counters with its reason ("hint", "online-win", ...).
struct Change {
    Id player = 0;
    std::int64_t coins = 0, xp = 0, wins = 0, losses = 0, powerUps = 0;
    std::string reason;
};

struct MemberRow {
    PlayerRow player;
    std::string status;  // "invited", "accepted", "canceled"; the creator is "accepted"
};

struct RoomRow {
    Id id = 0;
    std::string title;
    Id creator = 0;
    bool professional = false;
    std::int64_t createdAt = 0, expiresAt = 0;
    std::vector<MemberRow> members;  // the creator first, then by invitation order
    bool hasMatch = false;
};

struct RoomMatchRow {
    Id room = 0;
    int players = 0;
    std::vector<Id> roster;  // player ids by turn index
    std::vector<int> dealt;
    std::vector<std::string> records;
    std::vector<std::string> played;  // per record: the real card when the power-up converted it
    std::vector<std::string> hands;
    bool ended = false;
};

// A room match kept after its end, so that the room's members can watch it again.
struct FinishedMatchRow {
    Id id = 0;
    Id room = 0;
    std::int64_t endedAt = 0;
    int winnerChip = 0;              // 0: a draw
    std::vector<std::string> names;  // the seats' names by turn index
    std::vector<int> dealt;
    std::vector<std::string> hands;  // as the match ended
    std::vector<std::string> records;
};

// What is kept for an action id: the request it came with ("POST /v1/coins/spend") and its
// first answer.
struct KeptAnswer {
    std::string request;
    int status = 0;  // 0: claimed, its answer not kept yet
    std::string body;
};

class Storage {
  public:
    virtual ~Storage() = default;

    // Brings the schema to the newest version (versioned migrations, each in a transaction).
    virtual Outcome<int> migrate() = 0;

    // Group commit. Between beginBatch() and endBatch() every operation runs as a savepoint
    // of one transaction: a refusal still undoes its own operation only, but a failed
    // statement spoils the batch (the operations after it are refused with the same fault).
    // endBatch() commits the batch durably, or rolls all of it back and answers the fault
    // that spoiled it or the commit's own failure: then nothing of the batch was kept, and a
    // `transient` fault (a deadlock with another writer) means the same batch may run again.
    virtual Outcome<Done> beginBatch() = 0;
    virtual Outcome<Done> endBatch() = 0;

    // Players and sessions.
    // Creates the player of `deviceId` if new (with the ids and the starting balance given),
    // renames an existing one, and adds a session with the token's hash.
    virtual Outcome<PlayerRow> signIn(const std::string& deviceId, const std::string& name,
                                      const std::string& tokenHash, const PlayerRow& fresh,
                                      std::int64_t now) = 0;
    virtual Outcome<std::optional<PlayerRow>> playerBySession(const std::string& tokenHash) = 0;
    virtual Outcome<std::optional<PlayerRow>> player(Id id) = 0;
    virtual Outcome<std::optional<PlayerRow>> playerByInvitationId(const std::string& id) = 0;
    virtual Outcome<PlayerRow> setName(Id player, const std::string& name) = 0;
    virtual Outcome<std::vector<PlayerRow>> searchPlayers(const std::string& keyword, Id except,
                                                          std::int64_t minXp, int limit) = 0;
    virtual Outcome<std::vector<PlayerRow>> leaderboard(int offset, int limit) = 0;

    // The economy. All changes at once; `onceKey`, when given, makes the whole set happen at
    // most once (a second call changes nothing and answers the current rows).
    virtual Outcome<std::vector<PlayerRow>> applyChanges(const std::vector<Change>& changes,
                                                         const std::string& onceKey,
                                                         std::int64_t now) = 0;
    // Ledger rows of `reason` for the player since `since` (earning caps).
    virtual Outcome<std::int64_t> countLedger(Id player, const std::string& reason,
                                              std::int64_t since) = 0;
    virtual Outcome<std::vector<std::string>> ownedVoiceMessages(Id player) = 0;
    // Spends the price and records the message as owned, or refuses a second purchase.
    virtual Outcome<PlayerRow> buyVoiceMessage(Id player, const std::string& item,
                                               std::int64_t price, std::int64_t now) = 0;
    // Credits the referrer reward once per player.
    virtual Outcome<PlayerRow> useReferrer(Id player, Id referrer, std::int64_t coins,
                                           std::int64_t now) = 0;

    // Pictures. Replaces the player's PNG (its id `newId` when it is the first), raises its
    // version and sets the player's picture address to it.
    virtual Outcome<PlayerRow> setPicture(Id player, const std::string& newId,
                                          const std::string& png, std::int64_t now) = 0;
    // The PNG bytes of picture `id`.
    virtual Outcome<std::optional<std::string>> picture(const std::string& id) = 0;

    // Achievement steps by name: each kept value rises to the one given when that is higher,
    // never falls. Answers every kept value of the player.
    virtual Outcome<std::vector<std::pair<std::string, std::int64_t>>> raiseSteps(
        Id player, const std::vector<std::pair<std::string, std::int64_t>>& steps) = 0;

    // Rooms and invitations.
    virtual Outcome<Id> createRoom(Id creator, const std::string& title, bool professional,
                                   std::int64_t price, std::int64_t now,
                                   std::int64_t expiresAt) = 0;
    virtual Outcome<std::vector<RoomRow>> roomsOf(Id player, bool professional) = 0;
    virtual Outcome<std::optional<RoomRow>> room(Id room) = 0;
    virtual Outcome<Done> renameRoom(Id room, const std::string& title) = 0;
    virtual Outcome<Done> renewRoom(Id room, std::int64_t expiresAt) = 0;
    virtual Outcome<Done> deleteRoom(Id room) = 0;
    virtual Outcome<Done> invite(Id room, const std::vector<Id>& players) = 0;
    // Rooms not expired at `now` where the player has an open invitation.
    virtual Outcome<std::vector<RoomRow>> invitationsOf(Id player, std::int64_t now) = 0;
    virtual Outcome<Done> answerInvitation(Id room, Id player, const std::string& status) = 0;

    // Room matches.
    virtual Outcome<Done> createMatch(const RoomMatchRow& match) = 0;
    virtual Outcome<std::optional<RoomMatchRow>> match(Id room) = 0;
    // Appends record number `index` (refused when another was stored first), replaces the
    // hands, marks the end, credits `changes` once and keeps `finished` (the match that this
    // record ended), all in one transaction.
    virtual Outcome<Done> appendRecord(Id room, std::size_t index, const std::string& record,
                                       const std::string& played,
                                       const std::vector<std::string>& hands, bool ended,
                                       const std::vector<Change>& changes, std::int64_t now,
                                       const FinishedMatchRow* finished = nullptr) = 0;
    virtual Outcome<Done> deleteMatch(Id room) = 0;
    // The room's kept matches, the latest first, at most `limit`.
    virtual Outcome<std::vector<FinishedMatchRow>> finishedMatches(Id room, int limit) = 0;
    virtual Outcome<std::optional<FinishedMatchRow>> finishedMatch(Id room, Id match) = 0;
    // Forgets the matches that ended before `before`; answers how many.
    virtual Outcome<std::int64_t> purgeFinishedMatches(std::int64_t before) = 0;

    // Live real-time matches, so that a restarted process takes its matches up again: `head`
    // is the owner's account of one (seats, deal), replaced when it changes; its records are
    // appended one by one, each a text of the owner's, numbered from 0.
    virtual Outcome<Done> putLiveMatch(const std::string& id, const std::string& head,
                                       std::int64_t now) = 0;
    virtual Outcome<Done> appendLiveRecord(const std::string& id, int index,
                                           const std::string& record) = 0;
    virtual Outcome<Done> deleteLiveMatch(const std::string& id) = 0;
    struct LiveMatchRow {
        std::string id, head;
        std::vector<std::string> records;  // in order
    };
    // The live matches whose id starts with `prefix`.
    virtual Outcome<std::vector<LiveMatchRow>> liveMatches(const std::string& prefix) = 0;

    // Action ids: a device's request that may come again, carried out once per player. The
    // claim, the change and the answer are meant for one batch, so that a batch rolled back
    // keeps none of them. claimAction claims `id` for `request` when it is new (nothing
    // answered), else answers what is kept for it; on PostgreSQL a claim of the same id in a
    // batch not yet committed waits for that batch.
    virtual Outcome<std::optional<KeptAnswer>> claimAction(Id player, const std::string& id,
                                                           const std::string& request,
                                                           std::int64_t now) = 0;
    virtual Outcome<Done> keepAnswer(Id player, const std::string& id, int status,
                                     const std::string& body) = 0;
    // Gives a claim up: nothing was changed, and the same id may be carried out later.
    virtual Outcome<Done> dropAction(Id player, const std::string& id) = 0;
    // Forgets the actions claimed before `before`; answers how many.
    virtual Outcome<std::int64_t> purgeActions(std::int64_t before) = 0;

    virtual Outcome<Done> analyticsEvent(Id player, const std::string& screen,
                                         const std::string& platform, const std::string& type,
                                         const std::string& label, std::int64_t now) = 0;

    // Failed operations since the start (the metrics' storage errors).
    virtual std::int64_t errorCount() const = 0;
};

// "sqlite:PATH" or "postgresql://..."; a sentence for anything else.
Outcome<std::unique_ptr<Storage>> openStorage(const std::string& url);

}  // namespace quintara::server
