/*
 * Translates between the separated texts of the room list and structured records, and derives what
 * the screens need from them. `parseRoom` comes first for most uses, with `createdBy` and
 * `rosterFor` working on its result, while `withTitle` and `invitationIdsOf` split their text
 * themselves. No function changes its arguments or keeps state between calls, and a missing title,
 * id or member field is read as an empty text instead of failing.
 */
#include "game/rooms/RoomRecords.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/KXSharedData.h"

namespace rooms {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    return KXSharedData::splitBeforSlash(text, separator);
}

}  // namespace

const std::string& RoomMember::field(size_t i) const {
    // Static because the function returns a reference, which must still be valid after the call
    // when the field is missing.
    static const std::string kNone;
    return i < fields.size() ? fields[i] : kNone;
}

RoomRecord parseRoom(const std::string& record) {
    RoomRecord room;
    const std::vector<std::string> parts = split(record, '|');
    if (parts.empty()) return room;
    const std::vector<std::string> header = split(parts[0], '^');
    if (!header.empty()) room.title = header[0];
    if (header.size() > 1) room.id = header[1];
    // Part 0 is the header, so members start at 1, and those beyond the sixth are dropped.
    // "Den^r7|Ann^s1^yes" gives title "Den", id "r7" and one accepted member.
    for (size_t k = 1; k < parts.size() && room.members.size() < kSeats; ++k)
        room.members.push_back({split(parts[k], '^')});
    return room;
}

bool createdBy(const RoomRecord& room, const std::string& serviceId) {
    // Without the test for an empty id, a player whose own id is unknown would match a creator
    // record that lacks one.
    return !room.members.empty() && !serviceId.empty() &&
           room.members.front().serviceId() == serviceId;
}

std::string withTitle(const std::string& record, const std::string& title) {
    std::vector<std::string> parts = split(record, '|');
    // Only the id survives from the old header. With the title "New", "Old^r7|Ann^s1" becomes
    // "New^r7|Ann^s1|".
    const std::vector<std::string> header =
        parts.empty() ? std::vector<std::string>{} : split(parts[0], '^');
    const std::string id = header.size() > 1 ? header[1] : std::string();
    if (parts.empty()) parts.emplace_back();
    parts[0] = title + "^" + id;
    std::string out;
    for (const std::string& part : parts) out += part + "|";
    return out;
}

RoomRoster rosterFor(const RoomRecord& room, const std::string& localServiceId) {
    RoomRoster roster;
    for (size_t k = 0; k < room.members.size(); ++k) {
        const RoomMember& m = room.members[k];
        if (m.accepted()) {
            // Taken before the count is raised, so it is zero-based: with one accepted member
            // ahead, the local player gets 1. It stays 0 if the local player has not accepted.
            if (m.serviceId() == localServiceId) roster.myTurn = roster.acceptedCount;
            roster.acceptedNames.push_back(m.name());
            ++roster.acceptedCount;
        }
        if (m.serviceId() == localServiceId) continue;
        // Opponents are listed whether or not they accepted, so this list can be longer than
        // `playerIds`.
        if (k != 0) roster.opponentIds.push_back(m.invitationId());
        if (m.accepted()) {
            roster.playerIds.push_back(m.serviceId());
            roster.playerNames.push_back(m.name());
            roster.playerMembers.push_back(k);
        }
    }
    return roster;
}

std::string playersModeFor(int players) {
    switch (players) {
        case 2:
            return "twoplayers";
        case 3:
            return "threeplayers";
        case 4:
            return "fourplayers";
        case 6:
            return "sixplayers";
        default:
            return {};
    }
}

int pictureSlot(size_t room, size_t seat) {
    return static_cast<int>(kSeats * room + seat);
}

std::pair<size_t, size_t> slotPlace(long slot) {
    if (slot < 1) return {0, 0};
    const size_t s = static_cast<size_t>(slot);
    // Seats start at 1, hence the subtraction. Slot 12 gives room 11 / 6 = 1 and seat 12 - 6 = 6;
    // dividing 12 itself would give room 2, seat 0.
    const size_t room = (s - 1) / kSeats;
    return {room, s - kSeats * room};
}

std::vector<std::string> withoutInvitees(const std::vector<std::string>& offer,
                                         const std::vector<std::string>& invitees) {
    std::vector<std::string> out;
    for (const std::string& record : offer)
        if (std::find(invitees.begin(), invitees.end(), record) == invitees.end())
            out.push_back(record);
    return out;
}

InviteCount checkInviteCount(size_t selected) {
    if (selected == 0) return InviteCount::None;
    if (selected == 4) return InviteCount::Four;
    if (selected >= 6) return InviteCount::TooMany;
    return InviteCount::Fine;
}

std::vector<std::string> invitationIdsOf(const std::vector<std::string>& selected) {
    std::vector<std::string> ids;
    for (const std::string& record : selected) {
        const std::vector<std::string> fields = split(record, '|');
        // An entry without an id still adds an empty text, so the result keeps the length and
        // order of the selection.
        ids.push_back(fields.size() > 1 ? fields[1] : std::string());
    }
    return ids;
}

}  // namespace rooms
