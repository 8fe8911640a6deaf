/*
 * Runs a real-time match on a gameplay scene: beginRealTimeMatch installs the online hooks, seats
 * the players, deals and gives turn index 0 the first move. A local move goes through makeMove,
 * which changes the board, hands a record to the given sender, then draws and passes the turn.
 * Arriving texts are put in an inbox by the hooks and drained by a scheduled callback, which
 * changes the scene through the apply functions, playerLeft or restoreMatchState. Turn state lives
 * in two places that must agree: the bridge's myTurn and currentPlayerTurn, and the scene's
 * turnFlags, where entry 0 is the local seat.
 */
#include "game/online/OnlineMatch.h"

#include <deque>
#include <memory>

#include "core/rules/board_coords.h"
#include "core/rules/card_name.h"
#include "core/rules/dealing.h"
#include "core/rules/move_record.h"
#include "core/rules/seating.h"
#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/core/Prices.h"
#include "game/online/JavaCall.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/LanguageManager.h"

namespace rules = quintara::rules;

namespace online {
namespace {

// What arrived for the table, applied in order, each once, by the scene's frame.
struct Received {
    enum class Kind { Move, Pass, Left, State } kind;
    std::string text;
};
using Inbox = std::deque<Received>;

std::string localised(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}

// A null object or one of another type gives an empty string, so such an event still enters the
// inbox and is judged when it is parsed.
std::string textOf(qe::Ref* object) {
    auto* text = dynamic_cast<qe::StringRef*>(object);
    return text ? text->value : std::string();
}

int players() {
    return KXSharedData::getSharedInstance()->numberOfPlayers;
}

// Keeps the order of the hand but skips ids for which the scene has no card, so the result can be
// shorter than the hand.
std::vector<Card*> cardsOf(KXGameplay* scene, const rules::Hand& hand) {
    std::vector<Card*> cards;
    for (const rules::HandCard& c : hand)
        if (Card* card = scene->pileCard(c.cardId)) cards.push_back(card);
    return cards;
}

// The master deals at random and sends out the deck positions it used; the others replay those
// positions on their own deck. Both ways end in the same PositionDeal, so the code that fills the
// hand and shows the next card is common to them.
void deal(KXGameplay* scene, int count) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    const int handSize = rules::handSizeFor(count);
    // The next card is face up just on the device whose turn index the bridge names as moving.
    const bool faceUp = bridge->currentPlayerTurn == bridge->myTurn;
    rules::PositionDeal dealt;
    if (shared->isMaster) {
        dealt = rules::dealAsMaster(scene->fullCardDeck, handSize, count,
                                    [] { return qe::arc4random(); });
        std::vector<std::string> list;
        for (int p : dealt.positions) list.push_back(std::to_string(p));
        bridge->sendCardsFromDeckToOtherPlayers(list, "DONE_DISTRIBUTION");
    } else {
        // The positions must have arrived through pleaseArrangeYourBoards by now, since nothing
        // here waits for them.
        shared->masterCardIndices = bridge->dealtIndices;
        qe::log("Master donation indices size %lu",
                static_cast<unsigned long>(shared->masterCardIndices.size()));
        dealt = rules::dealFromPositions(scene->fullCardDeck, shared->masterCardIndices, count,
                                         bridge->myTurn);
    }
    scene->playerHand = cardsOf(scene, dealt.hand);
    if (dealt.nextCard) {
        scene->nextCard = scene->pileCard(dealt.nextCard->cardId);
        scene->showNextCard(faceUp);
    }
    scene->arrangePlayerCards(scene->playerHand);
}

}  // namespace

// ---- steps shared with the room match ---------------------------------------------------

bool localMoves(const KXGameplay* scene) {
    // Entry 0 is the local seat because seatPlayers fills the seats starting from myTurn. Before
    // seating the flags are empty and the answer is false.
    return !scene->turnFlags.empty() && scene->turnFlags[0];
}

void startLocalTimer(KXGameplay* scene) {
    scene->moveSeconds = KXGameplay::kMoveSeconds;
    scene->localSeat->setCounter(scene->moveSeconds);
    // The key "countDown" is what stopLocalTimer and playerLeft use to cancel the tick, so the
    // three must keep the same text.
    scene->schedule([scene](float dt) { scene->countDown(dt); }, 1.0f, "countDown");
}

void stopLocalTimer(KXGameplay* scene) {
    scene->unschedule("countDown");
    scene->moveSeconds = KXGameplay::kMoveSeconds;
    scene->localSeat->setCounter(scene->moveSeconds);
}

void checkEmptyDeck(KXGameplay* scene) {
    // An empty pile ends the game just once: a game already over is left alone.
    if (!scene->fullCardDeck.empty() || scene->gameOver) return;
    // A chip colour with more than two sequences has reached the three that end a match by the
    // other rule, so the empty-pile ending must not replace that result.
    for (int chip = 1; chip <= 3; ++chip)
        if (scene->sequenceCount[static_cast<size_t>(chip)] > 2) return;
    scene->endWithEmptyPile();
}

void takeNextCard(KXGameplay* scene, int position, bool visible) {
    // Valid positions run from 0 to size - 1: a deck of 5 accepts 0 to 4, and an empty deck
    // refuses every position. The index can come from another device's record, hence the check
    // before the cast.
    if (position < 0 || static_cast<size_t>(position) >= scene->fullCardDeck.size()) {
        qe::log("Deck position %d is beyond the deck of %zu cards; nothing drawn", position,
                scene->fullCardDeck.size());
        return;
    }
    std::optional<rules::HandCard> drawn =
        scene->fullCardDeck.takeAt(static_cast<size_t>(position));
    if (!drawn) return;
    scene->nextCard = scene->pileCard(drawn->cardId);
    scene->showNextCard(visible);
}

void seatPlayers(KXGameplay* scene, int count, bool filePictures) {
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    const std::string folder = qe::FileUtils::getInstance().getWritablePath();
    // Cleared first so that seating again does not leave the former players in front of the new
    // ones.
    scene->playerDetails.clear();
    for (int i = 0; i < count && static_cast<size_t>(i) < scene->seatPool.size(); ++i) {
        // By the rule in the header, with 3 players and myTurn 2 the seats 0, 1, 2 stand for turn
        // indices 2, 0, 1, which puts the local player in seat 0 on each device.
        const auto seat = rules::seatAssignment(count, bridge->myTurn, i);
        if (!seat) continue;
        Player* p = scene->seatPool[static_cast<size_t>(i)];
        p->playerColor(std::string(seat->colour));
        p->chipNum(seat->chip);
        p->playerId(seat->playerId);
        // Player ids start at 1 while the roster and the picture files start at 0: id 2 reads
        // playerNames[1] and p1.png. A roster that is too short gives an empty name.
        const size_t index = static_cast<size_t>(seat->playerId - 1);
        p->playerName(index < bridge->playerNames.size() ? bridge->playerNames[index] : "");
        if (filePictures) {
            const std::string picture = folder + "p" + std::to_string(seat->playerId - 1) + ".png";
            qe::log("Slave Image Path %s", picture.c_str());
            p->playerImage(picture);
        }
        p->setVisible(true);
        p->active(false);
        // Seat 0 alone shows the move counter, since the timer runs for the local player.
        p->showCounter(i == 0);
        // The local seat has no entry in seatPiles, so seat 1 uses seatPiles[0], seat 2 uses
        // seatPiles[1], and so on.
        if (i > 0 && static_cast<size_t>(i - 1) < scene->seatPiles.size())
            scene->seatPiles[static_cast<size_t>(i - 1)]->setVisible(true);
        qe::log("\n\n\nsettingAccordingToNumberOfPlayer\nplayerDetails.at(%d)->playerId = %d", i,
                seat->playerId);
        scene->playerDetails.push_back(p);
    }
    // One flag for each player actually seated, all false: nobody holds the turn until
    // decideWhosnextTurn is called after seating.
    scene->turnFlags.assign(scene->playerDetails.size(), false);
}

// Carries out a local move in a fixed order: board, record, sequence check, draw, turn, empty-deck
// check. Without a selected card or a cell nothing happens. How the record travels is left to
// `send`, so the real-time and room matches share the rest.
void makeMove(KXGameplay* scene, Card* cell, rules::PlayAction action, const SendMove& send) {
    Card* chosen = scene->selectedCard;
    if (!chosen || !cell) return;
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    qe::log("PLAYER MOVE");
    qe::log("played card is %s %d", chosen->suit.c_str(), chosen->number);
    const rules::Coord at = rules::coordOfCardId(cell->cardId);
    const int chip = scene->localChip();
    const rules::HandCard played = chosen->handCard();
    // The real one-eyed jacks are number 11 of hearts and spades.
    const bool realOneEyed = (chosen->suit == "h" || chosen->suit == "s") && chosen->number == 11;
    // A card flagged as a one-eyed jack without being one was converted: suit "d", number 7 with
    // the flag set gives true, while "h" 11 gives false. The record and the name passed to `send`
    // both depend on it.
    const bool converted = chosen->isOneEyeJack && !realOneEyed;
    if (action == rules::PlayAction::RemoveChip)
        scene->takeChip(at.x, at.y);
    else
        scene->putChip(at.x, at.y, chip);

    // Chosen before the record is built, because the record carries the position and the receivers
    // draw from it instead of picking their own.
    const int nextIndex =
        scene->fullCardDeck.empty()
            ? rules::kNoNextCard
            : static_cast<int>(scene->fullCardDeck.randomPosition([] { return qe::arc4random(); }));
    const std::string record = rules::formatMoveRecord(
        rules::moveRecordForPlay(bridge->myTurn, cell->cardId,
                                 rules::recordCardFor(played, action, converted), nextIndex, chip));
    send(record, chosen, converted ? rules::formatCardName(played.name) : std::string());

    if (action == rules::PlayAction::PlaceChip) scene->cardplasedOnTableByPlayer(cell->cardId);
    // kNoNextCard marks an empty deck, and the draw runs for positions from 0 up.
    if (nextIndex >= 0) {
        takeNextCard(scene, nextIndex, false);
        qe::log("on chip place n send next to others through Parse %lu",
                static_cast<unsigned long>(scene->fullCardDeck.size()));
    }
    // The value is not wrapped here: the last of 3 players, with myTurn 2, passes 3, so
    // decideWhosnextTurn has to accept a number equal to the player count.
    scene->decideWhosnextTurn(bridge->myTurn + 1);
    if (scene->nextCardSprite) scene->nextCardSprite->setVisible(false);
    // Comes after the draw, which may have taken the last card.
    checkEmptyDeck(scene);
}

namespace {

// `sendata` and the real-time record: the local timer stops and shows 30 again, the record
// goes to the other devices, the card leaves the hand.
void sendRealTime(KXGameplay* scene, const std::string& record, Card* played,
                  const std::string& playedName) {
    stopLocalTimer(scene);
    // The record names the converted card; the Java side tells the server the real one.
    if (!playedName.empty())
        javacall::callVoid(KXMultiplayerBridge::kClass, "setPlayedCard", "(Ljava/lang/String;)V",
                           playedName);
    // Sent after setPlayedCard, so the Java side already holds the real card's name when the
    // record reaches it.
    KXMultiplayerBridge::shared()->sendMessegeToOtherPlayer(record.c_str(), "PLAYER_MOVE");
    scene->removeMatchedCard(scene->playerHand, played);
}

// `updateTableWhenLastOnePassTurn`. The pass may be the server's, of the local seat's own
// turn: its timer then stops.
void applyPass(KXGameplay* scene, const std::string& text) {
    if (scene->gameOver) return;
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    // The notice holds the sender's myTurn + 1, so the last of 3 players sends "3", which stands
    // for turn index 0.
    const int next = rules::wrapTurnIndex(rules::readDecimal(text), players());
    bridge->currentPlayerTurn = next;
    // Must be read before decideWhosnextTurn moves the turn; afterwards it would no longer tell
    // whether the local player has just lost it.
    const bool wasMine = localMoves(scene);
    scene->decideWhosnextTurn(next);
    if (localMoves(scene)) {
        if (scene->nextCardSprite) scene->nextCardSprite->setVisible(true);
        startLocalTimer(scene);
    } else if (wasMine) {
        stopLocalTimer(scene);
        if (scene->nextCardSprite) scene->nextCardSprite->setVisible(false);
        scene->dropDownNotification(localised("You Lose your turn beacuse you took so long"), true);
    }
}

// A received record: the turn it hands on is the record's own (the bridge's may already name
// a later record's).
void applyReceivedMove(KXGameplay* scene, const std::string& text) {
    // The bridge's turn is set before the record is applied, because applyMoveRecord compares it
    // with myTurn to decide whether the drawn card is shown. A text that does not parse leaves it
    // unchanged, and applyMoveRecord then logs it.
    if (auto record = rules::parseMoveRecord(text))
        KXMultiplayerBridge::shared()->currentPlayerTurn =
            rules::wrapTurnIndex(record->nextTurn, players());
    applyMoveRecord(scene, text);
}

}  // namespace

// The departure of another participant: the ones who stay win.
void playerLeft(KXGameplay* scene, const std::string& name) {
    // Keeps a second departure from paying the win, XP and coins again.
    if (scene->gameOver) return;
    scene->dropDownNotification(localised("You Win"), false);
    ParseX_Android* backend = ParseX_Android::shared();
    backend->updateWinLose(true);
    backend->updateXp(prices().onlineWinXp, CounterReason::OnlineWin);
    backend->updateCoins(prices().onlineWinCoins, CounterReason::OnlineWin);
    const bool arabic = qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
    const std::string left = localised("Left!");
    // The word order follows the language: "P2 Left!" in general, the translated word before the
    // name in Arabic.
    scene->dropDownNotification(arabic ? left + " " + name : name + " " + left, true);
    scene->unschedule("countDown");
    // Once this is set, the inbox drops further moves, passes and departures, and checkEmptyDeck
    // returns at once.
    scene->gameOver = true;
    scene->winnerChip = scene->localChip();
    scene->winnerDetails(std::to_string(scene->localChip()));
}

bool applyMoveRecord(KXGameplay* scene, const std::string& text, NextCardShown shown) {
    const std::optional<rules::MoveRecord> record = rules::parseMoveRecord(text);
    if (!record) {
        qe::log("A move record needs eight fields: \"%s\" ignored", text.c_str());
        return false;
    }
    const rules::PlayAction action = rules::recordAction(*record);
    // Rows and columns run from 0 to 9.
    const bool onBoard =
        record->row >= 0 && record->row < 10 && record->column >= 0 && record->column < 10;
    // A record whose action is None needs no cell, so its coordinates are not checked; its draw
    // and its turn are still applied.
    if (action != rules::PlayAction::None && !onBoard) {
        qe::log("Move record names a cell off the board: \"%s\" ignored", text.c_str());
        return false;
    }
    // The colour matters for placing alone, as a removal is given just the row and the column.
    if (action == rules::PlayAction::PlaceChip && !rules::isChipNumber(record->chip)) {
        qe::log("Move record names no chip colour: \"%s\" ignored", text.c_str());
        return false;
    }
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    // First change to the scene: every check stands above this line, which is what lets a false
    // result mean that nothing changed.
    scene->currentChip = record->chip;
    if (action == rules::PlayAction::RemoveChip)
        scene->removePlacedChip(record->row, record->column);
    else if (action == rules::PlayAction::PlaceChip)
        scene->chipPlace(record->row, record->column, record->chip);
    if (rules::recordDrawsNextCard(*record))
        takeNextCard(
            scene, record->nextCardIndex,
            shown == NextCardShown::ByBridgeTurn && bridge->currentPlayerTurn == bridge->myTurn);
    // With the game over there is no turn to hand on and no timer to start, yet the record counts
    // as applied, so the result is true.
    if (scene->gameOver) return true;
    scene->decideWhosnextTurn(record->nextTurn);
    // Has to follow decideWhosnextTurn, since in this mode the card is drawn hidden and shown once
    // the flags say the local seat moves.
    if (shown == NextCardShown::WhenLocalMoves && scene->nextCardSprite)
        scene->nextCardSprite->setVisible(localMoves(scene));
    if (localMoves(scene)) startLocalTimer(scene);
    checkEmptyDeck(scene);
    return true;
}

void beginRealTimeMatch(KXGameplay* scene) {
    const int count = players();
    // Stops before any hook is installed, so a player count without a hand size, or a scene
    // without a local seat, is left untouched.
    if (rules::handSizeFor(count) == 0 || !scene->localSeat) {
        qe::log("An online match of %d players cannot be seated", count);
        return;
    }
    // Shared by the four hooks and the scheduled callback, so the queue lives as long as any of
    // them holds it.
    auto inbox = std::make_shared<Inbox>();
    scene->onlineChipPlacemet = [scene](Card* cell, rules::PlayAction action) {
        makeMove(scene, cell, action,
                 [scene](const std::string& record, Card* played, const std::string& name) {
                     sendRealTime(scene, record, played, name);
                 });
    };
    scene->passTurnWithOutMove = [scene] {
        if (scene->nextCardSprite) scene->nextCardSprite->setVisible(false);
        const std::string notice = std::to_string(KXMultiplayerBridge::shared()->myTurn + 1);
        KXMultiplayerBridge::shared()->sendMessegeToOtherPlayer(notice.c_str(), "PASS_TURN");
    };
    // Builds a hook that just appends to the inbox; the scene is changed later, from the scheduled
    // callback, whatever moment the event arrives at.
    auto queue = [inbox](Received::Kind kind) {
        return [inbox, kind](qe::Ref* object) {
            inbox->push_back({kind, textOf(object)});
            if (kind == Received::Kind::Move) qe::log("move is %s", inbox->back().text.c_str());
        };
    };
    scene->online.getPlayerMove = queue(Received::Kind::Move);
    scene->online.updateTableWhenLastOnePassTurn = queue(Received::Kind::Pass);
    scene->online.userLeft = queue(Received::Kind::Left);
    scene->online.matchState = queue(Received::Kind::State);
    scene->schedule(
        [scene, inbox](float) {
            while (!inbox->empty()) {
                // Taken out before it is handled, so an entry cannot run twice, and anything a
                // handler adds is reached by the same loop.
                const Received r = std::move(inbox->front());
                inbox->pop_front();
                // Handled ahead of the gameOver test, so the server's state is applied even after
                // the game has ended here.
                if (r.kind == Received::Kind::State) {
                    restoreMatchState(scene, r.text);
                    continue;
                }
                // Skips the entry but goes on draining, because a State may still follow in the
                // queue.
                if (scene->gameOver) continue;
                switch (r.kind) {
                    case Received::Kind::Move:
                        applyReceivedMove(scene, r.text);
                        break;
                    case Received::Kind::Pass:
                        applyPass(scene, r.text);
                        break;
                    case Received::Kind::Left:
                        playerLeft(scene, r.text);
                        break;
                    case Received::Kind::State:
                        break;
                }
            }
        },
        "onlineTick");

    // Seating comes before the first turn because it creates the flags that localMoves reads. The
    // hooks are already in place, so whatever arrives meanwhile waits in the inbox.
    seatPlayers(scene, count, true);
    deal(scene, count);
    // The master (turn index 0) moves first on every device.
    scene->decideWhosnextTurn(0);
    if (localMoves(scene)) startLocalTimer(scene);
}

}  // namespace online
