#pragma once
// The rooms' records as the backend delivers them, and the rules the rooms screens apply to
// them, as small functions over plain text with no scene-graph types: reading a room record
// (header "title^id", then one "|"-separated member record "name^serviceId^yes^invitationId^
// picture" per member, the creator first), the roster a room match is opened with, the slot
// numbers of the member pictures, the invitation-count rule and the picker's offer filter.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rooms {

struct RoomMember {
    std::vector<std::string> fields;  // the record's "^"-separated sub-fields
    const std::string& field(size_t i) const;
    const std::string& name() const { return field(0); }
    const std::string& serviceId() const { return field(1); }
    bool accepted() const { return field(2) == "yes"; }
    const std::string& invitationId() const { return field(3); }
    // A picture is asked for only when the record has its address (five sub-fields or more).
    bool hasPicture() const { return fields.size() >= 5; }
    const std::string& pictureUrl() const { return fields.back(); }
};

struct RoomRecord {
    std::string title;
    std::string id;
    std::vector<RoomMember> members;  // the creator first
};

inline constexpr size_t kSeats = 6;

RoomRecord parseRoom(const std::string& record);
// True when the room's first member (its creator) is the player with `serviceId`.
bool createdBy(const RoomRecord& room, const std::string& serviceId);
// The record with its header's title replaced: "title^id", then every part followed by "|".
std::string withTitle(const std::string& record, const std::string& title);

// What opening a room's match hands to the match: the members other than the local player
// (by game-service id), the accepted ones among them, and the local player's seat.
struct RoomRoster {
    std::vector<std::string> opponentIds;    // invitation ids of the others, the creator left out
    std::vector<std::string> playerIds;      // game-service ids of the other accepted members
    std::vector<std::string> playerNames;    // their names, in record order
    std::vector<size_t> playerMembers;       // their member indexes (0 = creator)
    std::vector<std::string> acceptedNames;  // every accepted member, the local player too
    int acceptedCount = 0;
    int myTurn = 0;  // the local player's position among the accepted members
};
RoomRoster rosterFor(const RoomRecord& room, const std::string& localServiceId);

// "twoplayers", "threeplayers", "fourplayers", "sixplayers"; empty for a count no match has.
std::string playersModeFor(int players);

// Member pictures are numbered 6 x room + seat, the seat 1 to 6 (the creator is seat 1).
int pictureSlot(size_t room, size_t seat);
// {room, seat} of a slot number; {0, 0} for a number no slot has.
std::pair<size_t, size_t> slotPlace(long slot);

// The offer without the records that equal (as whole texts) one of `invitees`.
std::vector<std::string> withoutInvitees(const std::vector<std::string>& offer,
                                         const std::vector<std::string>& invitees);

// How many players may be invited: 1, 2, 3 or 5, so that a room seats 2, 3, 4 or 6.
enum class InviteCount { None, Four, TooMany, Fine };
InviteCount checkInviteCount(size_t selected);
// Field [1] (the invitation id) of every selected "name|invitationId" record.
std::vector<std::string> invitationIdsOf(const std::vector<std::string>& selected);

}  // namespace rooms
