#pragma once
// The room branch of the gameplay scene: a turn-based match kept on the backend as a move
// list, the dealt hands and the dealt deck positions. The room's creator deals a new match
// and has it stored; every device then rebuilds the board from the stored lists, one record
// per 0.2 s, and either plays (its move or pass is stored through updateMatch) or polls every
// 5 s for the records stored since. The scene is built only on complete lists: it waits under
// the loading overlay until the Java side says they are in ("NOTIF_MATCH_READY"), and lists
// the replay could not read (checked whole first, core/rules/room_match.h) send the player
// back to the rooms with a message. Records that arrive are applied in order, after the
// replay, one per frame.
class KXGameplay;
namespace qe {
class AutomationDriver;
}

namespace online {

// `settingAccordingToNumberOfPlayer`, room branch: seats the players and takes path A (no
// match yet) or B (a stored match) on a freshly built scene.
void beginRoomMatch(KXGameplay* scene);

// `debug.openRoomMatch` (RoomMatchAutomation.cpp).
void registerRoomMatchAutomation(qe::AutomationDriver& driver);

// Seconds the scene waits for the lists of a match before it gives up.
inline constexpr float kRoomListsTimeout = 30;

}  // namespace online
