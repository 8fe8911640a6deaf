/*
 * Runs the rooms: who may act in them, their invitations and expiry, the match played in each and
 * the finished matches kept afterwards. Nearly every call first passes memberRoom, or openRoom
 * where the room must not have expired, and then changes the storage before anything is pushed to
 * the others. A match is stored as its dealt positions and a list of text records; replay rebuilds
 * the game from them, so match and storeRecord take the turn and the result from the rules, not
 * from stored flags. Coins and counters go through the shared economy_.
 */
#include "domain/Rooms.h"

#include <algorithm>

#include "common/Json.h"
#include "core/rules/seating.h"
#include "domain/Messages.h"
#include "storage/ListText.h"

namespace quintara::server {

namespace {

// Counts bytes, not characters: 33 two-byte letters make 66 bytes and are refused.
bool validTitle(const std::string& title) {
    return !title.empty() && title.size() <= 64;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Authorization

Outcome<RoomRow> Rooms::memberRoom(const PlayerRow& me, Id id, bool creatorOnly) {
    auto room = ctx_.storage.room(id);
    if (!room) return room.fault();
    if (!room.value()) return refuse(Refusal::NotFound, "no-room", "No such room.");
    const RoomRow& r = *room.value();
    if (creatorOnly && r.creator != me.id)
        return refuse(Refusal::Forbidden, "not-creator", "Only the room's creator may do this.");
    const bool member = std::any_of(r.members.begin(), r.members.end(), [&](const MemberRow& m) {
        return m.player.id == me.id && m.status == "accepted";
    });
    if (!member)
        return refuse(Refusal::Forbidden, "not-member", "You are not a member of this room.");
    return r;
}

Outcome<RoomRow> Rooms::openRoom(const PlayerRow& me, Id id, bool creatorOnly) {
    auto room = memberRoom(me, id, creatorOnly);
    if (!room) return room.fault();
    // A room whose expiry equals the current second has already expired; expired() uses the same
    // comparison, so the two agree.
    if (room->expiresAt <= ctx_.now())
        return refuse(Refusal::Conflict, "The room has expired; renew it first.");
    return room;
}

// Reaches pending invitees as well as accepted members, leaving out canceled ones and `except`,
// which callers set to the acting player. The message carries only the type and the room id, so a
// client has to fetch the room to see what changed.
void Rooms::pushRoom(const RoomRow& room, const std::string& type, Id except) {
    JsonOut out;
    out.begin().field("type", type).field("roomId", std::to_string(room.id)).end();
    for (const MemberRow& m : room.members)
        if (m.player.id != except && m.status != "canceled")
            ctx_.fanout.push(m.player.id, out.text());
}

// ---------------------------------------------------------------------------------------
// Rooms and invitations

Outcome<std::vector<RoomRow>> Rooms::list(const PlayerRow& me, bool professional) {
    if (professional && me.xp < ctx_.settings.professionalRoomMinXp)
        return refuse(Refusal::Forbidden, "Professional rooms need " +
                                              std::to_string(ctx_.settings.professionalRoomMinXp) +
                                              " experience points.");
    return ctx_.storage.roomsOf(me.id, professional);
}

Outcome<RoomRow> Rooms::create(const PlayerRow& me, const std::string& title, bool professional) {
    if (!validTitle(title))
        return refuse(Refusal::BadRequest, "bad-title", "A room title is 1 to 64 bytes.");
    if (professional && me.xp < ctx_.settings.professionalRoomMinXp)
        return refuse(Refusal::Forbidden, "professional-xp",
                      "Professional rooms need " +
                          std::to_string(ctx_.settings.professionalRoomMinXp) +
                          " experience points.");
    // Read once, so the expiry lies exactly `roomExpiryDays` days of 86400 seconds after the
    // creation time.
    const std::int64_t now = ctx_.now();
    auto id = ctx_.storage.createRoom(me.id, title, professional, ctx_.settings.roomPrice, now,
                                      now + ctx_.settings.roomExpiryDays * 86400);
    if (!id) {
        if (id.fault().kind == Refusal::Overdrawn) economy_.pushProfile(me);
        return id.fault();
    }
    // `me` was read before the purchase, so the player is fetched again for the new balance. If
    // that read fails only the push is lost, for the room already exists.
    if (auto p = ctx_.storage.player(me.id); p && p.value()) economy_.pushProfile(*p.value());
    auto room = ctx_.storage.room(id.value());
    if (!room) return room.fault();
    return *room.value();
}

Outcome<Done> Rooms::rename(const PlayerRow& me, Id id, const std::string& title) {
    if (!validTitle(title))
        return refuse(Refusal::BadRequest, "bad-title", "A room title is 1 to 64 bytes.");
    auto room = memberRoom(me, id, true);
    if (!room) return room.fault();
    auto done = ctx_.storage.renameRoom(id, title);
    if (done) pushRoom(room.value(), "room", me.id);
    return done;
}

Outcome<Done> Rooms::remove(const PlayerRow& me, Id id) {
    // The room must be read before it is deleted: its member list is what pushRoom uses to tell
    // the others.
    auto room = memberRoom(me, id, true);
    if (!room) return room.fault();
    auto done = ctx_.storage.deleteRoom(id);
    if (done) pushRoom(room.value(), "roomDeleted", me.id);
    return done;
}

Outcome<RoomRow> Rooms::invite(const PlayerRow& me, Id id,
                               const std::vector<std::string>& invitationIds) {
    auto room = openRoom(me, id, true);
    if (!room) return room.fault();
    if (room->hasMatch)
        return refuse(Refusal::Conflict, "You can't add more invites in existing match");
    // Every invitation id is resolved and checked before anything is stored, so one unknown or
    // unfit player refuses the whole list.
    std::vector<Id> players;
    for (const std::string& inv : invitationIds) {
        auto p = ctx_.storage.playerByInvitationId(inv);
        if (!p) return p.fault();
        if (!p.value())
            return refuse(Refusal::NotFound, "No player has the invitation id " + inv + ".");
        if (p.value()->id == me.id)
            return refuse(Refusal::BadRequest, "You cannot invite yourself.");
        if (room->professional && p.value()->xp < ctx_.settings.professionalRoomMinXp)
            return refuse(Refusal::Forbidden,
                          p.value()->name + " lacks the experience for professional rooms.");
        players.push_back(p.value()->id);
    }
    // Counts the creator and pending invitees too. With 3 open members, inviting 2 of them again
    // plus 3 newcomers gives 3 + 3 = 6 and passes; 4 newcomers give 7 and are refused.
    const auto open = std::count_if(room->members.begin(), room->members.end(),
                                    [](const MemberRow& m) { return m.status != "canceled"; });
    // The creator invites the members again after a finished match: they are counted once.
    const auto added = std::count_if(players.begin(), players.end(), [&](Id p) {
        return std::none_of(room->members.begin(), room->members.end(), [p](const MemberRow& m) {
            return m.player.id == p && m.status != "canceled";
        });
    });
    if (players.empty() || open + added > 6)
        return refuse(Refusal::BadRequest, "A room holds its creator and 1 to 5 invitees.");
    auto done = ctx_.storage.invite(id, players);
    if (!done) return done.fault();
    auto updated = ctx_.storage.room(id);
    if (!updated) return updated.fault();
    JsonOut push;
    push.begin().field("type", "invitation").field("roomId", std::to_string(id)).end();
    // Goes to everyone named in the call, including members who were already in the room.
    for (Id p : players) ctx_.fanout.push(p, push.text());
    return *updated.value();
}

Outcome<std::vector<RoomRow>> Rooms::invitations(const PlayerRow& me) {
    return ctx_.storage.invitationsOf(me.id, ctx_.now());
}

Outcome<bool> Rooms::answer(const PlayerRow& me, Id id, const std::string& status) {
    if (status != "accepted" && status != "canceled")
        return refuse(Refusal::BadRequest, "\"status\" must be accepted or canceled.");
    // memberRoom cannot be used here, because an invitee who has yet to answer is not an accepted
    // member.
    auto room = ctx_.storage.room(id);
    if (!room) return room.fault();
    if (!room.value()) return refuse(Refusal::NotFound, "No such room.");
    auto done = ctx_.storage.answerInvitation(id, me.id, status);
    if (!done) return done.fault();
    pushRoom(*room.value(), status == "accepted" ? "inviteAccepted" : "room", me.id);
    // The value tells the kind of room, not whether the answer was stored: true for an ordinary
    // room, false for a professional one.
    return !room.value()->professional;
}

Outcome<bool> Rooms::expired(const PlayerRow& me, Id id) {
    auto room = memberRoom(me, id, false);
    if (!room) return room.fault();
    return room->expiresAt <= ctx_.now();
}

Outcome<std::int64_t> Rooms::renew(const PlayerRow& me, Id id) {
    auto room = memberRoom(me, id, false);
    if (!room) return room.fault();
    // Renewing early keeps the time left: with a 30-day term, 5 days left become 35. A room that
    // expired 10 days ago gets 30 days from now, not 20.
    const std::int64_t expiresAt =
        std::max(room->expiresAt, ctx_.now()) + ctx_.settings.roomExpiryDays * 86400;
    auto done = ctx_.storage.renewRoom(id, expiresAt);
    if (!done) return done.fault();
    pushRoom(room.value(), "room", me.id);
    return expiresAt;
}

// ---------------------------------------------------------------------------------------
// Room matches

Outcome<MatchState> Rooms::replay(const RoomMatchRow& row) {
    if (row.records.empty()) return refuse(Refusal::Storage, "The stored match has no records.");
    auto opening = rules::parseMoveRecord(row.records[0]);
    if (!opening) return refuse(Refusal::Storage, "The stored opening record is unreadable.");
    auto state =
        MatchState::fromRoomDeal(ctx_.layout, row.players, row.dealt, opening->nextCardIndex);
    if (!state) return state.fault();
    for (std::size_t i = 1; i < row.records.size(); ++i) {
        std::optional<std::string_view> played;
        // A card is stored only for moves that used a power-up; an empty entry means there was
        // none.
        if (i < row.played.size() && !row.played[i].empty()) played = row.played[i];
        // The last argument is true because the power-up was paid for when the record was first
        // stored; the player may own none by now.
        auto applied = state->applyRecord(state->toMove(), row.records[i], played, true);
        if (!applied) return refuse(Refusal::Storage, "A stored record no longer checks.");
    }
    return state;
}

Outcome<RoomMatchView> Rooms::createMatch(const PlayerRow& me, Id id,
                                          const std::vector<std::string>& records,
                                          const std::vector<std::string>& hands,
                                          const std::vector<int>& dealt) {
    auto room = openRoom(me, id, true);
    if (!room) return room.fault();
    if (room->hasMatch) return refuse(Refusal::Conflict, "The room has a match already.");
    RoomMatchRow row;
    row.room = id;
    // The order of this roster fixes the seats for the whole match: a player's index in it is the
    // seat number.
    for (const MemberRow& m : room->members)
        if (m.status == "accepted") row.roster.push_back(m.player.id);
    row.players = static_cast<int>(row.roster.size());
    if (rules::handSizeFor(row.players) == 0)
        return refuse(Refusal::Conflict, "A room match needs 2, 3, 4 or 6 accepted members.");
    if (records.size() != 1)
        return refuse(Refusal::BadRequest, "A new match holds only the opening record.");
    auto opening = rules::parseMoveRecord(records[0]);
    // Only the next card index is taken from the client's record. The opening is formatted again
    // from that index and must equal the sent text, so a change in any other field is refused.
    if (!opening ||
        rules::formatMoveRecord(rules::roomOpeningRecord(opening->nextCardIndex)) != records[0])
        return refuse(Refusal::BadRequest,
                      "The opening record is \"0,-9,-9,-9,-9,POSITION,0,-9\".");
    auto state = MatchState::fromRoomDeal(ctx_.layout, row.players, dealt, opening->nextCardIndex);
    if (!state) return state.fault();
    // The hands are worked out from the dealt positions, and the client's list must match them in
    // order too.
    if (state->handNames() != hands)
        return refuse(Refusal::BadRequest, "The hands do not match the dealt positions.");
    row.dealt = dealt;
    row.records = records;
    // `played` runs parallel to `records`, so the opening needs its empty entry to keep later
    // indexes in line.
    row.played = {""};
    row.hands = hands;
    auto stored = ctx_.storage.createMatch(row);
    if (!stored) return stored.fault();
    pushRoom(room.value(), "match", me.id);
    return RoomMatchView{row, 0, 0, false};
}

Outcome<RoomMatchView> Rooms::match(const PlayerRow& me, Id id) {
    auto room = memberRoom(me, id, false);
    if (!room) return room.fault();
    auto row = ctx_.storage.match(id);
    if (!row) return row.fault();
    if (!row.value()) return refuse(Refusal::NotFound, "The room has no match.");
    RoomMatchView view{*row.value()};
    // Someone who joined the room after the match began is a member but has no seat, and is
    // refused here.
    auto seat = std::find(view.row.roster.begin(), view.row.roster.end(), me.id);
    if (seat == view.row.roster.end())
        return refuse(Refusal::Forbidden, "You are not a player of this match.");
    view.mySeat = static_cast<int>(seat - view.row.roster.begin());
    auto state = replay(view.row);
    if (!state) return state.fault();
    view.toMove = state->toMove();
    view.over = state->over();
    return view;
}

// Checks one move against the replayed game, stores it with all its consequences, and only then
// tells the others. The match is replayed once inside match(), which gives the seat, and again
// here, because the move needs the state itself.
Outcome<RoomMatchView> Rooms::storeRecord(const PlayerRow& me, Id id, const std::string& record,
                                          const std::optional<std::string>& played,
                                          const std::optional<HandBlock>& block) {
    auto room = openRoom(me, id, false);
    if (!room) return room.fault();
    auto view = match(me, id);
    if (!view) return view.fault();
    auto state = replay(view->row);
    if (!state) return state.fault();
    const int size = rules::handSizeFor(view->row.players);
    // The block must cover exactly the player's own seat: if hands held 6 cards, seat 2 would be
    // [12, 18).
    if (block && (block->first != size * view->mySeat || block->end != block->first + size))
        return refuse(Refusal::BadRequest,
                      "The hand block is [" + std::to_string(size * view->mySeat) + ", " +
                          std::to_string(size * (view->mySeat + 1)) + ") for your seat.");
    std::optional<std::string_view> card;
    if (played && !played->empty()) card = *played;
    // A move that needs a power-up can pass only if the player owns one now. The state changes
    // here, so the hands read below are those after the move.
    auto applied = state->applyRecord(view->mySeat, record, card, me.powerUps > 0);
    if (!applied) return applied.fault();
    if (block) {
        // Compared as sorted lists, since the client may hold the same cards in another order. A
        // mismatch is refused before anything is stored.
        std::vector<std::string> sent = block->hand, held;
        for (const auto& c : state->hand(view->mySeat))
            held.push_back(rules::formatCardName(c.name));
        std::sort(sent.begin(), sent.end());
        std::sort(held.begin(), held.end());
        if (sent != held)
            return refuse(Refusal::Conflict,
                          "Your hand differs from the match's; reload the match.");
    }
    const bool usedPowerUp = applied->converted;
    std::vector<Change> changes;
    if (usedPowerUp) changes.push_back({me.id, 0, 0, 0, 0, -1, "power-up-used"});
    // A match can end with winner chip 0, meaning nobody won; then no win or loss is credited.
    if (applied->over && applied->winnerChip != 0) {
        std::vector<Id> winners, losers;
        for (int seat = 0; seat < view->row.players; ++seat) {
            const Id p = view->row.roster[static_cast<std::size_t>(seat)];
            (rules::chipForTurn(view->row.players, seat) == applied->winnerChip ? winners : losers)
                .push_back(p);
        }
        auto credit = economy_.matchChanges(winners, losers);
        changes.insert(changes.end(), credit.begin(), credit.end());
    }
    // Taken before the new record is added: with records 0 to 4 stored, the new one gets index 5.
    const std::size_t index = view->row.records.size();
    std::optional<FinishedMatchRow> finished;
    if (applied->over) {
        finished.emplace();
        finished->room = id;
        finished->endedAt = ctx_.now();
        finished->winnerChip = applied->winnerChip;
        // The names are copied as they stand now, in seat order. A roster player who is no longer
        // in the room keeps an empty name, so the positions still match the seats.
        for (Id p : view->row.roster) {
            std::string name;
            for (const MemberRow& m : room->members)
                if (m.player.id == p) name = m.player.name;
            finished->names.push_back(name);
        }
        finished->dealt = view->row.dealt;
        finished->hands = state->handNames();
        finished->records = view->row.records;
        finished->records.push_back(record);
    }
    // The record, the hands, the counter changes and the finished match go in a single call. The
    // card is passed on only if a power-up was used, which is what replay expects of a non-empty
    // entry.
    auto stored = ctx_.storage.appendRecord(id, index, record, usedPowerUp ? *played : "",
                                            state->handNames(), applied->over, changes, ctx_.now(),
                                            finished ? &*finished : nullptr);
    if (!stored) return stored.fault();
    // The view was built before the move, so it is brought up to date by hand instead of replaying
    // once more.
    view->row.records.push_back(record);
    view->row.hands = state->handNames();
    view->row.ended = applied->over;
    view->toMove = state->toMove();
    view->over = applied->over;
    JsonOut push;
    push.begin()
        .field("type", "roomRecord")
        .field("roomId", std::to_string(id))
        .field("index", static_cast<std::int64_t>(index))
        .field("record", record)
        .end();
    for (Id p : view->row.roster)
        if (p != me.id) ctx_.fanout.push(p, push.text());
    // Players are read again because the counters were changed by the storage. A power-up used on
    // the last move of a won match gives that player two changes, and so two pushes.
    for (const Change& c : changes)
        if (auto p = ctx_.storage.player(c.player); p && p.value())
            economy_.pushProfile(*p.value());
    return view;
}

Outcome<std::vector<FinishedMatchRow>> Rooms::finishedMatches(const PlayerRow& me, Id id) {
    auto room = memberRoom(me, id, false);
    if (!room) return room.fault();
    return ctx_.storage.finishedMatches(id, kFinishedListed);
}

Outcome<FinishedMatchRow> Rooms::finishedMatch(const PlayerRow& me, Id id, Id match) {
    auto room = memberRoom(me, id, false);
    if (!room) return room.fault();
    // Membership was checked for room `id` only, so the lookup has to carry that id along with the
    // match's.
    auto row = ctx_.storage.finishedMatch(id, match);
    if (!row) return row.fault();
    if (!row.value()) return refuse(Refusal::NotFound, "The room keeps no such match.");
    return *row.value();
}

std::int64_t Rooms::finishedBefore() const {
    // With 30 days kept, the limit lies 2,592,000 seconds before now.
    return ctx_.now() - ctx_.settings.finishedMatchDays * 86400;
}

Outcome<std::int64_t> Rooms::purgeFinished() {
    return ctx_.storage.purgeFinishedMatches(finishedBefore());
}

Outcome<Done> Rooms::deleteMatch(const PlayerRow& me, Id id) {
    auto room = memberRoom(me, id, true);
    if (!room) return room.fault();
    auto row = ctx_.storage.match(id);
    if (!row) return row.fault();
    // With no match there is nothing to do, so repeating the call succeeds and pushes nothing.
    if (!row.value()) return Done{};
    if (!row.value()->ended) return refuse(Refusal::Conflict, "The match is not over.");
    auto done = ctx_.storage.deleteMatch(id);
    if (done) pushRoom(room.value(), "room", me.id);
    return done;
}

Outcome<Done> Rooms::sendVoice(const PlayerRow& me, Id id, const std::string& clip) {
    if (!isVoiceClipPath(clip))
        return refuse(Refusal::BadRequest, "A voice message is a clip path sounds/....mp3.");
    auto room = openRoom(me, id, false);
    if (!room) return room.fault();
    if (!room->hasMatch)
        return refuse(Refusal::Conflict, "The room has no match to send a voice message in.");
    // Payment comes after all the checks, because nothing below gives the coins back. spend also
    // pushes the sender's new balance.
    auto paid = economy_.spend(me, "voice-send");
    if (!paid) return paid.fault();
    JsonOut out;
    out.begin()
        .field("type", "roomVoice")
        .field("roomId", std::to_string(id))
        .field("clip", clip)
        .field("from", me.name)
        .end();
    // Unlike pushRoom, this leaves out pending invitees: only accepted members other than the
    // sender get the clip.
    for (const MemberRow& m : room->members)
        if (m.status == "accepted" && m.player.id != me.id)
            ctx_.fanout.push(m.player.id, out.text());
    return Done{};
}

}  // namespace quintara::server
