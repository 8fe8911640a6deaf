#pragma once
// The real-time online branch of the gameplay scene: seating by turn index, the master's
// deal and the others' copy of it, the local move and its record, applying the records and
// pass notices that arrive, the pass on a time-out, a departure, and the ends by three
// sequences and by the empty deck. It installs itself on the scene through the scene's
// online hooks; what arrives (records, passes, departures, the match as the server holds it)
// waits in one queue that a per-frame callback of the scene applies, in order, each once. The room
// branch (RoomMatch.cpp) shares its seating, its move and the reading of a record, with the record
// stored instead of sent.
#include <functional>
#include <string>

#include "core/rules/play_rules.h"

class Card;
class KXGameplay;

namespace online {

// Sets the online match up on a freshly built scene (game mode "online", not a room match).
void beginRealTimeMatch(KXGameplay* scene);

// Who sees the next card a record draws: the device the bridge names as moving (real-time),
// or the local seat once the record has handed it the turn (room matches).
enum class NextCardShown { ByBridgeTurn, WhenLocalMoves };

// Applies one move record on the scene; false (and nothing changed) when the record is short,
// names a cell off the board or a chip that is not a colour of the match.
bool applyMoveRecord(KXGameplay* scene, const std::string& text,
                     NextCardShown shown = NextCardShown::ByBridgeTurn);

// Puts the table back to the match as the server holds it (the JSON of a "matchState": the
// board, the local hand, the pile, the face-up card, whose turn and its time left, the
// sequences; or its end), with a notice when anything changed. False, and nothing changed,
// when the text is not such a state. MatchRestore.cpp.
bool restoreMatchState(KXGameplay* scene, const std::string& json);
// Another participant left: the ones who stay win.
void playerLeft(KXGameplay* scene, const std::string& name);

// ---- steps shared with the room match (RoomMatch.cpp) ----------------------------------

// `settingAccordingToNumberOfPlayer`: seat i stands for turn index (myTurn + i) % players,
// named from the bridge's roster; `filePictures` puts "p%d.png" of the writable folder in
// every seat.
void seatPlayers(KXGameplay* scene, int count, bool filePictures);
bool localMoves(const KXGameplay* scene);
// The local move timer from 30, one tick a second; stopped, it shows 30 again.
void startLocalTimer(KXGameplay* scene);
void stopLocalTimer(KXGameplay* scene);
// The card at `position` of the deck becomes the next card; nothing outside the deck.
void takeNextCard(KXGameplay* scene, int position, bool visible);
// The end-of-deck rule after every move made or applied.
void checkEmptyDeck(KXGameplay* scene);

// The record of a local move goes out through this: `playedName` is the hand card's own name
// when the power-up converted it (empty otherwise). It takes the played card out of the hand.
using SendMove =
    std::function<void(const std::string& record, Card* played, const std::string& playedName)>;
// `onlineChipPlacemet`: the chip, the record, the sequence check, the next card and the turn.
void makeMove(KXGameplay* scene, Card* cell, quintara::rules::PlayAction action,
              const SendMove& send);

}  // namespace online
