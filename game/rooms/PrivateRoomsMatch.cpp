// Opening a room from the rooms screen: an empty room asks for the players to invite; any
// other hands its roster to the shared state and the multiplayer bridge, renews an expired room
// when the player agrees, and starts the room's match once at least two members accepted. The
// backend answers the room's questions (has it a match, has it expired) at once; a renewal is
// sent, and the player waits under the loading overlay for the rooms list that follows the
// backend's answer, which tells whether it took, at most kRenewTimeOut. The settings button
// opens the room settings for the room's creator.
#include <cstdlib>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Transition.h"
#include "game/core/KXGameplay.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/rooms/MatchReplay.h"
#include "game/rooms/PrivateRooms.h"
#include "game/rooms/RoomRecords.h"
#include "game/rooms/RoomSettings.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/RoundPhoto.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

constexpr const char* kStartGameplayKey = "startGameplay";
constexpr const char* kRenewTimeOutKey = "renewTimeOut";
constexpr float kStartDelay = 0.5f;

// Checks the range so callers can pass an index that is no longer valid: -1, as `expiredRoom_`
// holds when nothing is pending, or one past a shortened list gives nullptr. The sign is tested
// before the cast because a negative value would turn into a huge size_t. The result points into
// the shared vector, so it must not be kept across a change to that list.
const std::string* recordAt(ssize_t index) {
    const auto& records = KXSharedData::getSharedInstance()->roomNameAndIds;
    return index >= 0 && static_cast<size_t>(index) < records.size()
               ? &records[static_cast<size_t>(index)]
               : nullptr;
}

// The index of the room `id` in the rooms list; -1 when the list no longer holds it.
ssize_t indexOfRoom(const std::string& id) {
    const auto& records = KXSharedData::getSharedInstance()->roomNameAndIds;
    for (size_t i = 0; i < records.size(); ++i)
        if (rooms::parseRoom(records[i]).id == id) return static_cast<ssize_t>(i);
    return -1;
}

// The room of a cell's button, whose name is the cell's index; nullptr when it names none.
const std::string* recordOfButton(qe::Ref* sender, long& index) {
    auto* button = dynamic_cast<qe::Node*>(sender);
    if (!button) return nullptr;
    char* end = nullptr;
    // `end` stops at the first character that is not part of the number, so "7" gives room 7,
    // while "7x" leaves `end` on the x and yields nullptr.
    index = std::strtol(button->getName().c_str(), &end, 10);
    return *end == '\0' ? recordAt(index) : nullptr;
}

// The photo texture of member `member` (0 = creator) of room `room`, or that of "sir.png".
qe::Texture2D* memberTexture(size_t room, size_t member) {
    const auto& rows = KXSharedData::getSharedInstance()->roomsPlayerSprites;
    // A room without a row, a short row and a seat still holding nullptr all count as having no
    // photo, so a room can be opened before its pictures have arrived.
    qe::Sprite* held =
        room < rows.size() && member < rows[room].size() ? rows[room][member] : nullptr;
    if (held && held->getTexture()) return held->getTexture();
    qe::Sprite* none = qe::Sprite::create(roundphoto::kNoPhoto);
    return none ? none->getTexture() : nullptr;
}

}  // namespace

void PrivateRooms::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    if (cell) openRoom(cell->getIdx());
}

void PrivateRooms::openRoom(ssize_t index) {
    const std::string* record = recordAt(index);
    // A match already on its way: a second touch would ask for its data twice.
    if (!record || matchStarting_) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    ParseX_Android* parse = ParseX_Android::shared();
    const rooms::RoomRecord room = rooms::parseRoom(*record);
    const int cellIndex = static_cast<int>(index);

    if (room.members.empty()) {
        shared->selectedRoomId = room.id;
        shared->selectedRoomIndex = cellIndex;
        // Invitees picked for another room are not offered to this one.
        shared->selectedPlayers.clear();
        parse->getAllPlayersFromParse();
        showLoading(2, kPlayersLoadingTag);
        return;
    }

    const bool creator = rooms::createdBy(room, localServiceId_);
    shared->isMaster = creator;
    shared->isRoomCreator = creator;
    shared->roomOpponentIds.clear();
    shared->roomPlayerIds.clear();
    shared->roomPlayerTextures.clear();
    shared->roomPlayerNames.clear();
    const rooms::RoomRoster roster = rooms::rosterFor(room, localServiceId_);
    shared->roomOpponentIds = roster.opponentIds;
    shared->roomPlayerIds = roster.playerIds;
    shared->roomPlayerNames = roster.playerNames;
    for (size_t member : roster.playerMembers)
        shared->roomPlayerTextures.push_back(memberTexture(static_cast<size_t>(index), member));

    parse->clearArrays();
    shared->removedFullHandCards.clear();
    shared->roomPlayerCards.clear();
    shared->roomBoardData.clear();
    shared->totalPlayersInRoom = 0;

    shared->roomMatchExists = parse->checkIfMatchExist(room.id, cellIndex);
    shared->selectedRoomId = room.id;
    shared->selectedRoomIndex = cellIndex;
    KXMultiplayerBridge::shared()->myTurn = roster.myTurn;

    if (parse->checkRoomExpiry(room.id, cellIndex)) {
        expiredRoom_ = room.id;
        if (CustomPopUP* ask =
                CustomPopUP::create(localized("Room Expired! \n Want to renew?"), "room"))
            addChild(ask, kConfirmZ);
        return;
    }
    openMatch(cellIndex, roster.acceptedCount);
}

void PrivateRooms::yesBtnClicked(qe::Ref*) {
    const std::string room = std::exchange(expiredRoom_, {});
    const ssize_t index = indexOfRoom(room);
    if (index < 0) return;
    if (!ParseX_Android::shared()->renewRoom(room, static_cast<int>(index))) {
        qe::messageBox(localized("The room could not be renewed, please try again later"), "");
        return;
    }
    renewingRoom_ = room;
    showLoading(1, kRenewLoadingTag);
    scheduleOnce([this](float dt) { renewTimeOut(dt); }, kRenewTimeOut, kRenewTimeOutKey);
}

void PrivateRooms::renewalAnswered() {
    if (renewingRoom_.empty()) return;
    const std::string room = std::exchange(renewingRoom_, {});
    unschedule(kRenewTimeOutKey);
    if (!getChildByTag(kRenewLoadingTag)) return;  // the player cancelled the wait
    removeChildByTag(kRenewLoadingTag);
    const ssize_t index = indexOfRoom(room);
    if (index < 0 || ParseX_Android::shared()->checkRoomExpiry(room, static_cast<int>(index))) {
        qe::messageBox(localized("The room could not be renewed, please try again later"), "");
        return;
    }
    // Opened as a touch opens it, from the room's record in the new list.
    openRoom(index);
}

void PrivateRooms::renewTimeOut(float) {
    unschedule(kRenewTimeOutKey);
    renewingRoom_.clear();
    if (!getChildByTag(kRenewLoadingTag)) return;
    removeChildByTag(kRenewLoadingTag);
    qe::messageBox(localized("Server Connection Failed, please try again later"),
                   localized("Server error"));
}

// Decides whether the accepted members, the local player included if accepted, can form a match. A
// count of 0 or 1 leaves for the main menu with a message, 5 shows a message and stays on the
// screen, and 2, 3, 4 or 6 goes on to `letsMatch`. Higher counts cannot occur because `parseRoom`
// keeps at most six members.
void PrivateRooms::openMatch(int index, int acceptedCount) {
    if (acceptedCount < 2) {
        toMainMenu();
        qe::messageBox(localized("None of the players have accepted the invite yet"),
                       localized("Please wait"));
        return;
    }
    if (rooms::playersModeFor(acceptedCount).empty()) {
        // Five of six: no match seats five; the room waits for the sixth.
        qe::messageBox(localized("A match needs 2, 3, 4 or 6 players: one more must accept"),
                       localized("Please wait"));
        return;
    }
    letsMatch(index, acceptedCount);
}

void PrivateRooms::letsMatch(int index, int acceptedCount) {
    const std::string* record = recordAt(index);
    if (!record) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->matchRoomId = rooms::parseRoom(*record).id;
    // Must be stored before `setMatchPerameters` runs, which uses it to find the record whose
    // names go to the bridge. `isRoomMatch` is likewise read there before the existing match is
    // fetched.
    shared->matchRoomIndex = index;
    shared->gameMode = "online";
    shared->isRoomMatch = true;
    setMatchPerameters(acceptedCount);
}

// Fills in the mode, player count and names, requests the match data, and schedules the scene
// change. The count must have passed `openMatch`, since any other would leave `playersMode` empty.
void PrivateRooms::setMatchPerameters(int acceptedCount) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->playersMode = rooms::playersModeFor(acceptedCount);
    shared->numberOfPlayers = acceptedCount;
    qe::log("size of SHARED->roomNameAndIds.size() : %lu",
            static_cast<unsigned long>(shared->roomNameAndIds.size()));
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    // Names are appended below, so the previous match's must go first. These are the accepted
    // names including the local player, unlike `roomPlayerNames`, which leaves that player out.
    bridge->playerNames.clear();
    const std::string* record = recordAt(shared->matchRoomIndex);
    if (record) {
        for (const std::string& name :
             rooms::rosterFor(rooms::parseRoom(*record), localServiceId_).acceptedNames) {
            qe::log("roomTitle %s", name.c_str());
            bridge->playerNames.push_back(name);
        }
    }
    ParseX_Android* parse = ParseX_Android::shared();
    parse->getSoundsOfPlayer();
    if (shared->isRoomMatch && shared->roomMatchExists)
        parse->getMatch(shared->selectedRoomId, shared->selectedRoomIndex);
    // From here until the scene changes half a second later, `openRoom` ignores touches.
    matchStarting_ = true;
    scheduleOnce([this](float dt) { startGameplay(dt); }, kStartDelay, kStartGameplayKey);
}

void PrivateRooms::startGameplay(float) {
    unschedule(kStartGameplayKey);
    stopWork();
    qe::Director::getInstance().replaceScene(
        qe::TransitionMoveInL::create(0.3, KXGameplay::scene()));
}

// Prepares the shared state that the settings layer relies on. `isEditingRoomSettings` becomes
// true only when the room has no match, and `RoomSettings::addMoreInviteBtn` refuses to invite
// when it is false.
void PrivateRooms::roomSettingsBtn(qe::Ref* sender) {
    click(kButton1);
    long index = 0;
    const std::string* record = recordOfButton(sender, index);
    if (!record) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const rooms::RoomRecord room = rooms::parseRoom(*record);
    const int cellIndex = static_cast<int>(index);
    if (!ParseX_Android::shared()->checkIfMatchExist(room.id, cellIndex)) {
        shared->isEditingRoomSettings = true;
        shared->selectedPlayers.clear();
        // Starts at 1 to skip the creator, who is not an invitee. A member called Ann with
        // invitation id 12 becomes "Ann|12", the form that `invitationIdsOf` splits again.
        for (size_t k = 1; k < room.members.size(); ++k)
            shared->selectedPlayers.push_back(room.members[k].name() + "|" +
                                              room.members[k].invitationId());
        shared->selectedRoomId = room.id;
        shared->selectedRoomIndex = cellIndex;
    } else {
        shared->isEditingRoomSettings = false;
    }
    qe::log("SHARED->roomNameAndIds.at(titleIndex) = %s", record->c_str());
    if (RoomSettings* settings = RoomSettings::create(room.title, cellIndex))
        addChild(settings, kConfirmZ);
}

void PrivateRooms::replaysBtn(qe::Ref* sender) {
    click(kButton1);
    long index = 0;
    const std::string* record = recordOfButton(sender, index);
    if (!record) return;
    if (MatchReplay* replay = MatchReplay::create(rooms::parseRoom(*record).id))
        addChild(replay, kConfirmZ);
}
