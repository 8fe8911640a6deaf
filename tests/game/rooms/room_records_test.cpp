// The rooms' record rules without a scene: reading a room, the roster a match opens with, the
// picture slots, the invitation-count rule, the picker's offer filter and renaming a record.
#include <gtest/gtest.h>

#include "game/rooms/RoomRecords.h"

namespace {

using namespace rooms;

// Pins down the text format the rooms are stored in and the rules computed from it, with plain
// calls and no screen. A bar separates the header from the members and the members from each
// other; a ^ separates title from id and a member's sub-fields. parseRoom turns this text into a
// record, and rosterFor derives from it who plays, in which order and who gets an invitation. The
// later tests cover the helpers that the lists, photos and settings rely on.
TEST(RoomRecords, ReadsHeaderAndMembersAndKnowsWhichHavePictures) {
    const RoomRecord room =
        parseRoom("Fun^r1|Omar^g1^yes^i1^http://p/1.png|Noor^g2^no^i2|Sam^g3^yes^i3^");
    EXPECT_EQ(room.title, "Fun");
    EXPECT_EQ(room.id, "r1");
    ASSERT_EQ(room.members.size(), 3u);
    EXPECT_TRUE(room.members[0].hasPicture());
    EXPECT_EQ(room.members[0].pictureUrl(), "http://p/1.png");
    EXPECT_FALSE(room.members[1].hasPicture()) << "four sub-fields carry no picture address";
    EXPECT_FALSE(room.members[2].hasPicture()) << "an empty last sub-field is no address";
    EXPECT_FALSE(room.members[1].accepted());
    // The creator is the first member, so a room without members has none and createdBy is false
    // for anyone.
    EXPECT_TRUE(createdBy(room, "g1"));
    EXPECT_FALSE(createdBy(room, "g2"));
    EXPECT_FALSE(createdBy(parseRoom("Empty^r2"), "g1"));
    EXPECT_TRUE(parseRoom("Empty^r2").members.empty());
}

TEST(RoomRecords, RosterLeavesTheLocalPlayerOutAndSeatsItAmongTheAccepted) {
    // The creator Omar (g1), then Noor (not accepted), the local player Sam (g3), Lina.
    const RoomRecord room =
        parseRoom("Fun^r1|Omar^g1^yes^i1^u|Noor^g2^no^i2^u|Sam^g3^yes^i3^u|Lina^g4^yes^i4^u");
    const RoomRoster roster = rosterFor(room, "g3");
    EXPECT_EQ(roster.acceptedCount, 3);
    // Turns count the accepted members alone: Omar is 0, Sam 1, Lina 2, and Noor takes no seat.
    EXPECT_EQ(roster.myTurn, 1);
    EXPECT_EQ(roster.acceptedNames, (std::vector<std::string>{"Omar", "Sam", "Lina"}));
    EXPECT_EQ(roster.playerIds, (std::vector<std::string>{"g1", "g4"}));
    EXPECT_EQ(roster.playerNames, (std::vector<std::string>{"Omar", "Lina"}));
    // Indexes into room.members, where Noor does count, so Lina is 3 here although third among the
    // accepted.
    EXPECT_EQ(roster.playerMembers, (std::vector<size_t>{0, 3}));
    // Noor is invited although not accepted yet. These are the fourth sub-fields, unlike the
    // second ones in playerIds.
    EXPECT_EQ(roster.opponentIds, (std::vector<std::string>{"i2", "i4"}))
        << "the creator and the local player are not re-invited";

    const RoomRoster creator = rosterFor(room, "g1");
    EXPECT_EQ(creator.myTurn, 0);
    EXPECT_EQ(creator.opponentIds, (std::vector<std::string>{"i2", "i3", "i4"}));
    EXPECT_EQ(creator.playerIds, (std::vector<std::string>{"g3", "g4"}));
}

TEST(RoomRecords, PlayersModesAndPictureSlots) {
    EXPECT_EQ(playersModeFor(2), "twoplayers");
    EXPECT_EQ(playersModeFor(3), "threeplayers");
    EXPECT_EQ(playersModeFor(4), "fourplayers");
    EXPECT_EQ(playersModeFor(6), "sixplayers");
    // Numbers without a mode give an empty text, and five is among them.
    for (int n : {0, 1, 5, 7}) EXPECT_EQ(playersModeFor(n), "") << n;
    for (size_t room : {0u, 1u, 7u})
        for (size_t seat = 1; seat <= kSeats; ++seat)
            EXPECT_EQ(slotPlace(pictureSlot(room, seat)), std::make_pair(room, seat));
    // Real seats begin at 1, so seat 0 marks a slot number that belongs to no seat.
    EXPECT_EQ(slotPlace(0).second, 0u);
    EXPECT_EQ(slotPlace(-3).second, 0u);
}

TEST(RoomRecords, InviteCountsAndIds) {
    // Indexed by the number of invitees. With the creator added, four would make five players, for
    // which there is no mode, while five make a valid six.
    const InviteCount expected[] = {InviteCount::None,    InviteCount::Fine,   InviteCount::Fine,
                                    InviteCount::Fine,    InviteCount::Four,   InviteCount::Fine,
                                    InviteCount::TooMany, InviteCount::TooMany};
    for (size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(checkInviteCount(n), expected[n]) << n;
    EXPECT_EQ(invitationIdsOf({"A|17", "B|23|more"}), (std::vector<std::string>{"17", "23"}));
}

TEST(RoomRecords, OfferLosesExactlyTheInviteesWholeTexts) {
    // "B|2" is the beginning of "B|23" and "A|17|x" goes on after "A|17"; both would be lost if
    // parts of texts were compared.
    const std::vector<std::string> offer{"A|17", "C|5", "A|17|x", "B|23", "B|2"};
    EXPECT_EQ(withoutInvitees(offer, {"A|17", "B|23"}),
              (std::vector<std::string>{"C|5", "A|17|x", "B|2"}));
    EXPECT_EQ(withoutInvitees(offer, {}), offer);
}

TEST(RoomRecords, RenamingKeepsIdAndMembers) {
    // A bar is written after each part, so the result ends in one even when the room has no
    // members.
    EXPECT_EQ(withTitle("Old^r7|Omar^g1^yes^i1^u", "New name"), "New name^r7|Omar^g1^yes^i1^u|");
    EXPECT_EQ(withTitle("Old^r7", ""), "^r7|");
}

}  // namespace
