#pragma once
// The real-time online branch of the gameplay scene: seating by turn index, the master's
// deal and the others' copy of it, the local move and its record, applying the records and
// pass notices that arrive, the pass on a time-out, a departure, and the ends by three
// sequences and by the empty deck. It installs itself on the scene through the scene's
// online hooks; received moves and departures wait in one-slot buffers that a per-frame
// callback of the scene applies.
#include <string>

class KXGameplay;

namespace online {

// Sets the online match up on a freshly built scene (game mode "online", not a room match).
void beginRealTimeMatch(KXGameplay* scene);

// Applies one move record on the scene; false (and nothing changed) when the record is short,
// names a cell off the board or a chip that is not a colour of the match.
bool applyMoveRecord(KXGameplay* scene, const std::string& text);

}  // namespace online
