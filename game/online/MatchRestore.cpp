// Putting a real-time table back to the match as the server holds it. The state is read
// whole and checked before anything changes (every card id must be one of the pile's, every
// chip a colour); then only what differs changes: the cells whose chip or sequence mark is not
// the server's are laid again without animation, the hand, the pile and the face-up card are
// replaced, the turn and its time left are taken, and an ended match ends here the same way.
#include <rapidjson/document.h>

#include <vector>

#include "core/rules/board_coords.h"
#include "core/rules/seating.h"
#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/OnlineMatch.h"
#include "game/screens/LanguageManager.h"

namespace rules = quintara::rules;

namespace online {
namespace {

// The keys used here are the English sentences themselves, so rewording a message also changes the
// key that is looked up.
std::string localised(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}

// Filled only as far as the match has got: a state that is gone carries nothing else, and one not
// yet dealt stops after the seat names. The Card pointers come from the scene's pileCard and are
// not owned.
struct ServerState {
    bool gone = false, dealt = false, over = false;
    int myTurn = 0, toMove = 0, secondsLeft = 0, winnerChip = 0, leaver = -1;
    std::string reason;
    std::vector<std::string> seatNames;
    // 0 marks an empty cell. Cell (3, 7) is at index 37.
    std::vector<int> chips;  // by cell index x * 10 + y
    std::vector<bool> inSequence;
    // Indexed by chip number 1 to 3; slot 0 stays unused.
    std::array<int, 4> sequences{};
    std::vector<Card*> hand;
    std::vector<rules::HandCard> deck;
    Card* next = nullptr;
};

// Appends to `out` and may leave it partly filled on failure, so callers must drop it then. An
// empty array is valid.
bool intsOf(const rapidjson::Value& d, const char* key, std::vector<int>& out) {
    if (!d.HasMember(key) || !d[key].IsArray()) return false;
    for (const auto& v : d[key].GetArray()) {
        if (!v.IsInt()) return false;
        out.push_back(v.GetInt());
    }
    return true;
}

// A missing key and a value of another type, such as "3" or 2.5, both give the fallback, so a
// scalar read this way never rejects the state by itself.
int intOf(const rapidjson::Value& d, const char* key, int fallback = 0) {
    return d.HasMember(key) && d[key].IsInt() ? d[key].GetInt() : fallback;
}

bool flagOf(const rapidjson::Value& d, const char* key) {
    return d.HasMember(key) && d[key].IsBool() && d[key].GetBool();
}

// The state in `json`, or nothing when it does not describe this table's match.
std::optional<ServerState> readState(KXGameplay* scene, const std::string& json) {
    rapidjson::Document d;
    std::string error;
    if (!qe::parseJson(json, d, error) || !d.IsObject()) {
        qe::log("The match state is not JSON: %s", error.c_str());
        return std::nullopt;
    }
    ServerState s;
    s.gone = flagOf(d, "gone");
    // Returns before the seat check, so a state that is gone is accepted whatever seat it names.
    if (s.gone) return s;
    s.dealt = flagOf(d, "dealt");
    s.myTurn = intOf(d, "myTurn", -1);
    // A missing "myTurn" reads as -1, so it cannot pass for seat 0.
    if (s.myTurn != KXMultiplayerBridge::shared()->myTurn) return std::nullopt;
    // A seat without a usable name is kept as an empty text, so that positions still match the
    // `leaver` index.
    if (d.HasMember("seats") && d["seats"].IsArray())
        for (const auto& seat : d["seats"].GetArray())
            s.seatNames.push_back(seat.IsObject() && seat.HasMember("name") &&
                                          seat["name"].IsString()
                                      ? seat["name"].GetString()
                                      : "");
    if (!s.dealt) return s;
    s.over = flagOf(d, "over");
    s.toMove = intOf(d, "toMove");
    s.secondsLeft =
        std::clamp(intOf(d, "secondsLeft", KXGameplay::kMoveSeconds), 0, KXGameplay::kMoveSeconds);
    s.winnerChip = intOf(d, "winnerChip");
    s.leaver = intOf(d, "leaver", -1);
    if (d.HasMember("reason") && d["reason"].IsString()) s.reason = d["reason"].GetString();
    std::vector<int> cells, sequences, hand, deck;
    // These lists are required, unlike the scalars above. One that is missing or malformed rejects
    // the whole state while the table is still untouched.
    if (!intsOf(d, "chips", s.chips) || s.chips.size() != rules::kCellCount ||
        !intsOf(d, "sequenceCells", cells) || !intsOf(d, "sequences", sequences) ||
        sequences.size() != 3 || !intsOf(d, "hand", hand) || !intsOf(d, "deck", deck))
        return std::nullopt;
    for (int chip : s.chips)
        if (chip != 0 && !rules::isChipNumber(chip)) return std::nullopt;
    s.inSequence.assign(rules::kCellCount, false);
    for (int cell : cells) {
        if (cell < 0 || cell >= rules::kCellCount) return std::nullopt;
        s.inSequence[static_cast<std::size_t>(cell)] = true;
    }
    // The server's list starts at chip 1: [2, 0, 1] gives chip 1 two sequences, chip 2 none and
    // chip 3 one.
    for (int chip = 1; chip <= 3; ++chip)
        s.sequences[static_cast<std::size_t>(chip)] = sequences[static_cast<std::size_t>(chip - 1)];
    // Ids are resolved to the scene's own Card objects, which lets layCards compare hands by
    // pointer.
    for (int id : hand) {
        Card* card = scene->pileCard(id);
        if (!card) return std::nullopt;
        s.hand.push_back(card);
    }
    for (int id : deck) {
        Card* card = scene->pileCard(id);
        if (!card) return std::nullopt;
        s.deck.push_back(card->handCard());
    }
    // 0 or a missing key means that no card lies face up; any other id must be known to the pile.
    const int next = intOf(d, "nextCard");
    if (next != 0 && !(s.next = scene->pileCard(next))) return std::nullopt;
    return s;
}

// The cells as the server has them; true when any changed.
bool layBoard(KXGameplay* scene, const ServerState& s) {
    bool changed = false;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            // Corners are skipped whatever the server lists for them.
            if (rules::isCornerPosition(x, y)) continue;
            const std::size_t i = static_cast<std::size_t>(x * 10 + y);
            const rules::Cell& now = scene->boardState.at(x, y);
            const int chip = s.chips[i];
            // A sequence mark on an empty cell is dropped, otherwise that cell would count as
            // different on every restore.
            const bool sequence = s.inSequence[i] && chip != 0;
            if (now.chipOwner == chip && (now.inSequence && now.hasChip()) == sequence) continue;
            changed = true;
            Card* cell = scene->cellAt(x, y);
            if (!cell) continue;
            // Running actions are stopped and the cell brought back to empty first, so that chip
            // and mark are laid on a known state, even when only the mark differed.
            cell->stopAllActions();
            scene->takeChip(x, y);
            scene->boardState.at(x, y).inSequence = false;
            cell->inSequence(false);
            cell->isfFlipped(false);
            cell->setEnabled(true);
            if (chip == 0) continue;
            scene->putChip(x, y, chip);
            if (sequence) {
                scene->boardState.markInSequence(x, y);
                // placingChipsOnSeq is given cell numbers from 1, not indexes from 0: cell (3, 7)
                // has index 37 and is passed as 38. The highest, 100, fits in a byte.
                const std::uint8_t id = static_cast<std::uint8_t>(i + 1);
                scene->placingChipsOnSeq(std::span<const std::uint8_t>(&id, 1));
            }
        }
    // The loop writes inSequence directly, so the masks are refreshed once when all cells are
    // final.
    scene->boardState.refreshMasks();
    return changed;
}

// The hand, the pile and the face-up card; true when any changed.
bool layCards(KXGameplay* scene, const ServerState& s) {
    // The same hand in another order counts as changed. The sizes are compared first, which keeps
    // the index in the loop below within both decks.
    bool changed = s.hand != scene->playerHand || s.next != scene->nextCard ||
                   s.deck.size() != scene->fullCardDeck.size();
    if (!changed)
        for (std::size_t k = 0; k < s.deck.size(); ++k)
            if (s.deck[k].cardId != scene->fullCardDeck.cards()[k].cardId) changed = true;
    if (!changed) return false;
    // The selection may point to a card that the new hand no longer holds.
    scene->selectedCard = nullptr;
    scene->fullCardDeck = rules::Deck(s.deck);
    scene->playerHand = s.hand;
    scene->arrangePlayerCards(scene->playerHand);
    scene->nextCard = s.next;
    if (s.next)
        scene->showNextCard(s.toMove == s.myTurn);
    else if (scene->nextCardSprite)
        scene->nextCardSprite->setVisible(false);
    return true;
}

void endHere(KXGameplay* scene, const ServerState& s) {
    const int players = static_cast<int>(scene->playerDetails.size());
    if (s.reason == "left") {
        if (s.leaver == s.myTurn) {
            // Away too long: the others won on the server.
            // Told in a box: the winner's own notice follows on the table.
            scene->unschedule("countDown");
            qe::messageBox(localised("You were away too long: the match is lost"),
                           localised("Ooops!"));
            // Without a winner chip from the server, the next seat's chip is announced: with 3
            // players and myTurn 2, that of turn 0. The remainder needs at least one player in
            // playerDetails.
            scene->annouceWinner(s.winnerChip != 0
                                     ? s.winnerChip
                                     : rules::chipForTurn(players, (s.myTurn + 1) % players));
        } else {
            const std::size_t leaver = static_cast<std::size_t>(std::max(0, s.leaver));
            // A leaver beyond the seat list gives an empty name.
            playerLeft(scene, leaver < s.seatNames.size() ? s.seatNames[leaver] : "");
        }
        return;
    }
    // The countdown is stopped before the result is shown. Winner chip 0 means that nobody won,
    // and the match ends as with an empty pile.
    scene->unschedule("countDown");
    if (s.winnerChip != 0)
        scene->annouceWinner(s.winnerChip);
    else
        scene->endWithEmptyPile();
}

}  // namespace

// Returns false only when the state is unreadable or not this table's. True means it was accepted,
// even if nothing had to change.
bool restoreMatchState(KXGameplay* scene, const std::string& json) {
    auto state = readState(scene, json);
    if (!state) {
        qe::log("A match state that is not this table's; ignored");
        return false;
    }
    // An ended table is left as it is, so a repeated state cannot announce the result twice.
    if (scene->gameOver) return true;
    const ServerState& s = *state;
    if (s.gone) {
        scene->unschedule("countDown");
        scene->dropDownNotification(localised("The server no longer holds this match"), false);
        scene->gameOver = true;
        return true;
    }
    if (!s.dealt) return true;  // the deal is still to come
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    bool changed = layBoard(scene, s);
    // layCards stands to the left of || so that it runs even when the board has already changed;
    // the other way round it would be skipped.
    changed = layCards(scene, s) || changed;
    for (int chip = 1; chip <= 3; ++chip) {
        const auto c = static_cast<std::size_t>(chip);
        if (scene->sequenceCount.byChip[c] != s.sequences[c]) changed = true;
        scene->sequenceCount.byChip[c] = s.sequences[c];
    }
    // Seats without a valid chip number have no sequence count to show.
    for (Player* seat : scene->playerDetails)
        if (rules::isChipNumber(seat->chipNumber))
            seat->showSequences(scene->sequenceCount[seat->chipNumber]);
    // Read before the turn is overwritten, so that the comparison further down is between the old
    // turn and the new one.
    const bool wasMine = localMoves(scene);
    bridge->currentPlayerTurn = s.toMove;
    if (s.over) {
        endHere(scene, s);
        return true;
    }
    scene->decideWhosnextTurn(s.toMove);
    if (wasMine != localMoves(scene)) changed = true;
    if (localMoves(scene)) {
        // A local turn that was already running on a matching table keeps its own countdown; the
        // server's time is taken only if the turn is new or something was corrected.
        if (!wasMine || changed) {
            startLocalTimer(scene);
            // Set after startLocalTimer so that the server's figure is the one that stands. With 0
            // seconds left the player still gets 1.
            scene->moveSeconds = std::max(1, s.secondsLeft);
            scene->localSeat->setCounter(scene->moveSeconds);
        }
        if (scene->nextCardSprite) scene->nextCardSprite->setVisible(true);
    } else {
        stopLocalTimer(scene);
        if (scene->nextCardSprite) scene->nextCardSprite->setVisible(false);
    }
    // Stays silent when the table already matched, so routine checks do not disturb the player.
    if (changed) {
        qe::log("The table was put back to the server's match");
        scene->dropDownNotification(localised("The table is back in step with the server"), true);
    }
    return true;
}

}  // namespace online
