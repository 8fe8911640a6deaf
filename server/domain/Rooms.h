// Rooms, invitations and room matches. Every operation is authorized here: only the
// creator renames, deletes, invites or deals a match; only accepted members read the match;
// only the seat to move stores a record, after MatchState has checked it against the
// stored deal and every earlier record. A finished match credits its winners in the same
// transaction as its last record. Changes are pushed to the members concerned.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/Context.h"
#include "domain/Players.h"

namespace quintara::server {

// The mover's hand block as the device sends it with a record: [first, end) of the hands list
// and the names it holds after the move.
struct HandBlock {
    int first = 0, end = 0;
    std::vector<std::string> hand;
};

struct RoomMatchView {
    RoomMatchRow row;
    int mySeat = -1;
    int toMove = 0;
    bool over = false;
};

class Rooms {
  public:
    Rooms(Context& ctx, Economy& economy) : ctx_(ctx), economy_(economy) {}

    Outcome<std::vector<RoomRow>> list(const PlayerRow& me, bool professional);
    Outcome<RoomRow> create(const PlayerRow& me, const std::string& title, bool professional);
    Outcome<Done> rename(const PlayerRow& me, Id room, const std::string& title);
    Outcome<Done> remove(const PlayerRow& me, Id room);
    Outcome<RoomRow> invite(const PlayerRow& me, Id room,
                            const std::vector<std::string>& invitationIds);
    Outcome<std::vector<RoomRow>> invitations(const PlayerRow& me);
    // "accepted" or "canceled"; answers whether the room is private.
    Outcome<bool> answer(const PlayerRow& me, Id room, const std::string& status);
    Outcome<bool> expired(const PlayerRow& me, Id room);
    // A member (or the creator) renews the room for free: roomExpiryDays more from the later of
    // now and its expiry; members and match stay. Answers the new expiry.
    Outcome<std::int64_t> renew(const PlayerRow& me, Id room);

    Outcome<RoomMatchView> createMatch(const PlayerRow& me, Id room,
                                       const std::vector<std::string>& records,
                                       const std::vector<std::string>& hands,
                                       const std::vector<int>& dealt);
    Outcome<RoomMatchView> match(const PlayerRow& me, Id room);
    // `block`, when sent, must be the mover's seat's block and hold the hand the server's own
    // copy of the match gives it after the record; the server stores its own hands either way.
    Outcome<RoomMatchView> storeRecord(const PlayerRow& me, Id room, const std::string& record,
                                       const std::optional<std::string>& played,
                                       const std::optional<HandBlock>& block = std::nullopt);
    Outcome<Done> deleteMatch(const PlayerRow& me, Id room);
    // A voice message to the room's other accepted members during its match, for the price
    // of sending one.
    Outcome<Done> sendVoice(const PlayerRow& me, Id room, const std::string& clip);

    // The room's finished matches (kept finishedMatchDays), for its members.
    Outcome<std::vector<FinishedMatchRow>> finishedMatches(const PlayerRow& me, Id room);
    Outcome<FinishedMatchRow> finishedMatch(const PlayerRow& me, Id room, Id match);
    // Background work: forgets the finished matches that ended before finishedBefore(), the
    // time finishedMatchDays ago.
    Outcome<std::int64_t> purgeFinished();
    std::int64_t finishedBefore() const;
    static constexpr int kFinishedListed = 50;

  private:
    Outcome<RoomRow> memberRoom(const PlayerRow& me, Id room, bool creatorOnly);
    // A member room that has not expired (new matches and records need one).
    Outcome<RoomRow> openRoom(const PlayerRow& me, Id room, bool creatorOnly);
    Outcome<MatchState> replay(const RoomMatchRow& row);
    void pushRoom(const RoomRow& room, const std::string& type, Id except);

    Context& ctx_;
    Economy& economy_;
};

}  // namespace quintara::server
