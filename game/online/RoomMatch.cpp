#include "game/online/RoomMatch.h"

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "core/rules/board_coords.h"
#include "core/rules/card_name.h"
#include "core/rules/dealing.h"
#include "core/rules/room_match.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Transition.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/online/JavaCall.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/OnlineMatch.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/LoadingScene.h"

namespace rules = quintara::rules;

namespace online {
namespace {

constexpr int kOverlayTag = 3693;
constexpr int kOverlayZ = 100010;  // above the table and the drop-down notices
constexpr float kReplayInterval = 0.2f;
constexpr float kPollInterval = 5.0f;
constexpr float kCreatedDelay = 2.0f;
constexpr float kNotCreatedDelay = 0.5f;
constexpr float kNotReadyDelay = 1.0f;
constexpr const char* kReplay = "upateRoomBoard";
constexpr const char* kPoll = "getDataFromParseForRoom";
constexpr const char* kCreateTimeout = "roomCreateTimeout";

// The room branch's part of the scene.
struct RoomState {
    rules::RoomResume stored;  // the checked lists the replay reads
    int blockSize = 0;
    std::size_t cursor = 1;  // the next record to replay
    bool firstReplay = true;
    bool begun = false;               // path B taken
    bool replaying = false;           // upateRoomBoard still running
    std::deque<std::string> arrived;  // records delivered through "PLAYER_MOVE", not yet applied
    bool endReported = false;
};
using State = std::shared_ptr<RoomState>;

KXSharedData* shared() {
    return KXSharedData::getSharedInstance();
}
std::string localised(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}
int myTurn() {
    return KXMultiplayerBridge::shared()->myTurn;
}

void showOverlay(KXGameplay* scene) {
    if (scene->getChildByTag(kOverlayTag)) return;
    if (LoadingScene* overlay = LoadingScene::create(1))
        scene->addChild(overlay, kOverlayZ, kOverlayTag);
}
void removeOverlay(KXGameplay* scene) {
    if (qe::Node* overlay = scene->getChildByTag(kOverlayTag)) overlay->removeFromParent();
}

void startPoll(KXGameplay* scene) {
    scene->unschedule(kPoll);
    scene->schedule(
        [](float) {
            ParseX_Android::shared()->getUpdatedMatch(shared()->selectedRoomId,
                                                      shared()->selectedRoomIndex);
        },
        kPollInterval, kPoll);
}

// `roomNotReadyExit`: everything of the scene stops and the main menu comes back; with
// `toRooms` the main menu opens the rooms screen again.
void roomNotReadyExit(KXGameplay* scene, bool toRooms) {
    scene->stopAllActions();
    scene->unscheduleAllCallbacks();
    qe::NotificationCenter::getInstance().removeAllObservers(scene);
    removeOverlay(scene);
    if (toRooms) shared()->reopenPrivateRooms = true;
    qe::Director::getInstance().replaceScene(
        qe::TransitionMoveInR::create(0.5, KXMainMenu::scene()));
}

// Runs `fn` once the scene is on show: not while it is being built or its transition runs
// (a scene replaced then would come back when the transition ends).
void whenShown(KXGameplay* scene, const char* key, std::function<void()> fn) {
    scene->schedule(
        [scene, key, fn](float) {
            if (qe::Director::getInstance().getRunningScene() != scene->getParent()) return;
            scene->unschedule(key);
            fn();
        },
        key);
}

// The stored match cannot be played here: the player is told why and goes back to the rooms.
void refuse(KXGameplay* scene, const char* key, const std::string& detail) {
    qe::log("Room match refused: %s", detail.c_str());
    qe::messageBox(localised(key), localised("Ooops!"));
    whenShown(scene, "roomRefused", [scene] { roomNotReadyExit(scene, true); });
}

// The end of the match is reported once; nothing more is replayed or polled.
void reportEnd(KXGameplay* scene, const State& state) {
    if (!scene->gameOver || state->endReported) return;
    state->endReported = true;
    scene->unschedule(kPoll);
    scene->unschedule(kReplay);
    ParseX_Android::shared()->matchEnded(shared()->matchRoomId, shared()->matchRoomIndex);
}

// The hand as card names, by the hand cards' node tags from the left.
std::vector<std::string> handNames(KXGameplay* scene) {
    std::vector<std::string> names;
    if (!scene->handMenu) return names;
    const int count = static_cast<int>(scene->handMenu->getChildren().size());
    for (int i = 0; i < count; ++i)
        if (auto* card = dynamic_cast<Card*>(scene->handMenu->getChildByTag(rules::handNodeTag(i))))
            names.push_back(rules::formatCardName(card->handCard().name));
    return names;
}

// updateMatch with the mover's hand block and the other members as recipients.
void store(const State& state, const std::string& record, const std::vector<std::string>& hand) {
    const int b = state->blockSize;
    ParseX_Android::shared()->updateMatch(shared()->selectedRoomId, shared()->selectedRoomIndex,
                                          record, b * myTurn(), b * (myTurn() + 1), hand,
                                          shared()->roomPlayerIds);
}

// ---- path A: the room has no match yet --------------------------------------------------

// `roomMatchStartes`: the new match is stored and delivered; a new scene takes path B.
void roomMatchStartes(KXGameplay* scene) {
    removeOverlay(scene);
    qe::Director::getInstance().replaceScene(
        qe::TransitionMoveInL::create(0.5, KXGameplay::scene()));
}

void createRoomMatch(KXGameplay* scene, int count) {
    const int handSize = rules::handSizeFor(count);
    qe::log("cardCount %d", handSize * count);
    const rules::RoomDeal deal =
        rules::dealRoomMatch(scene->fullCardDeck, handSize, count, [] { return qe::arc4random(); });
    for (std::size_t i = 0; i < deal.positions.size(); ++i)
        qe::log("when getting handcard through Parse %lu",
                static_cast<unsigned long>(scene->fullCardDeck.size() + deal.positions.size() - i));
    // The Java side delivers the new match into these lists.
    KXSharedData* s = shared();
    s->roomBoardData.clear();
    s->roomPlayerCards.clear();
    s->removedFullHandCards.clear();
    scene->online.startRoomMatch = [scene](qe::Ref*) {
        scene->unschedule(kCreateTimeout);
        scene->scheduleOnce(
            [scene](float) {
                whenShown(scene, "roomMatchStartes", [scene] { roomMatchStartes(scene); });
            },
            kCreatedDelay, "roomMatchCreated");
    };
    // Refused, or no answer: the player is told and goes back to the main menu.
    scene->online.roomNotReady = [scene](qe::Ref*) {
        scene->unschedule(kCreateTimeout);
        qe::messageBox(localised("The room match could not be started, please try again later"),
                       localised("Ooops!"));
        scene->scheduleOnce(
            [scene](float) {
                whenShown(scene, "roomNotReadyExit", [scene] { roomNotReadyExit(scene, false); });
            },
            kNotCreatedDelay, "roomNotReady");
    };
    ParseX_Android::shared()->createMatch(s->matchRoomId, s->matchRoomIndex,
                                          {rules::roomOpeningText(deal)}, deal.handNames,
                                          deal.positions);
    showOverlay(scene);
    scene->scheduleOnce([scene](float) { scene->online.roomNotReady(nullptr); }, kRoomListsTimeout,
                        kCreateTimeout);
}

// ---- path B: a stored match -------------------------------------------------------------

// `activateMaster`, room branch: the seat named by the last record moves; the other seats
// show their members' pictures.
void activateRoomSeats(KXGameplay* scene, const State& state) {
    KXSharedData* s = shared();
    for (std::size_t k = 1; k < scene->playerDetails.size(); ++k) {
        Player* seat = scene->playerDetails[k];
        for (std::size_t j = 0; j < s->roomPlayerNames.size(); ++j) {
            if (s->roomPlayerNames[j] != seat->name || j >= s->roomPlayerTextures.size()) continue;
            if (qe::Texture2D* texture = s->roomPlayerTextures[j])
                seat->playerImageOfRoom(qe::Sprite::createWithTexture(texture));
            break;
        }
    }
    scene->decideWhosnextTurn(state->stored.toMove);
    scene->arrangePlayerCards(scene->playerHand);
}

// Main thread: the next table is built again from the server's match (its notice shows
// once the replay is done).
bool& rebuiltFromServer() {
    static bool rebuilt = false;
    return rebuilt;
}

// After the replay: the local seat's timer, or the poll.
void replayDone(KXGameplay* scene, const State& state) {
    if (std::exchange(rebuiltFromServer(), false))
        scene->dropDownNotification(localised("The table is back in step with the server"), true);
    state->cursor = 1;
    state->firstReplay = true;
    state->replaying = false;
    scene->unschedule(kReplay);
    checkEmptyDeck(scene);
    if (scene->gameOver) {
        reportEnd(scene, state);
        return;
    }
    if (localMoves(scene))
        startLocalTimer(scene);
    else
        startPoll(scene);
}

// `upateRoomBoard`: one stored record (passes skipped in the same call) per call.
void upateRoomBoard(KXGameplay* scene, const State& state) {
    const std::vector<rules::MoveRecord>& records = state->stored.records;
    if (state->firstReplay) {
        state->firstReplay = false;
        takeNextCard(scene, records.front().nextCardIndex, localMoves(scene));
        qe::log("for the first time through Parse %lu",
                static_cast<unsigned long>(scene->fullCardDeck.size()));
    }
    if (state->cursor < records.size()) {
        const rules::MoveRecord* read = nullptr;
        do {
            read = &records[state->cursor++];
        } while (rules::isRoomPass(*read) && state->cursor < records.size());
        if (!rules::isRoomPass(*read)) {
            if (rules::recordAction(*read) == rules::PlayAction::RemoveChip)
                scene->removePlacedChip(read->row, read->column);
            else
                scene->chipPlace(read->row, read->column, read->chip);
            qe::log("1 fullCardDeck siz %lu",
                    static_cast<unsigned long>(scene->fullCardDeck.size()));
            qe::log("arived index %d", read->nextCardIndex);
            if (read->nextCardIndex >= 0)
                takeNextCard(scene, read->nextCardIndex, localMoves(scene));
            qe::log("while updating board on relounch through Parse %lu",
                    static_cast<unsigned long>(scene->fullCardDeck.size()));
        }
    }
    if (state->cursor >= records.size() || scene->gameOver) replayDone(scene, state);
}

void resumeRoomMatch(KXGameplay* scene, const State& state, int count) {
    KXSharedData* s = shared();
    qe::log("ismatchExist");
    state->stored = rules::checkRoomMatch(scene->fullCardDeck, s->removedFullHandCards,
                                          s->roomBoardData, s->roomPlayerCards, count, myTurn());
    if (!state->stored) {
        refuse(scene, "The room match is damaged", state->stored.problem);
        return;
    }
    state->begun = true;
    for (int position : s->removedFullHandCards)
        scene->fullCardDeck.takeAt(static_cast<std::size_t>(position));
    qe::log("afterloop");
    state->blockSize = state->stored.blockSize;
    qe::log("PLAYERS CARD SIZE: %lu", static_cast<unsigned long>(state->blockSize));
    scene->playerHand.clear();
    for (int id : state->stored.handCardIds)
        if (Card* card = scene->pileCard(id)) scene->playerHand.push_back(card);
    activateRoomSeats(scene, state);
    state->replaying = true;
    scene->schedule([scene, state](float) { upateRoomBoard(scene, state); }, kReplayInterval,
                    kReplay);
    // The server refused a record of this table: its match comes again, and the table is
    // built anew from it.
    scene->online.startRoomMatch = [scene](qe::Ref*) {
        whenShown(scene, "roomMatchStartes", [scene] {
            KXSharedData* lists = shared();
            lists->roomBoardData.clear();
            lists->roomPlayerCards.clear();
            lists->removedFullHandCards.clear();
            lists->roomMatchLists = RoomMatchLists::Idle;
            rebuiltFromServer() = true;
            roomMatchStartes(scene);
        });
    };
}

// Path B waits for the lists when they are not complete yet.
void awaitLists(KXGameplay* scene, const State& state, int count) {
    KXSharedData* s = shared();
    if (s->roomMatchLists == RoomMatchLists::Idle) {
        s->roomBoardData.clear();
        s->roomPlayerCards.clear();
        s->removedFullHandCards.clear();
        ParseX_Android::shared()->getMatch(s->selectedRoomId, s->selectedRoomIndex);
    }
    auto settle = [scene, state, count] {
        if (state->begun) return;
        const RoomMatchLists lists = shared()->roomMatchLists;
        if (lists == RoomMatchLists::Requested || lists == RoomMatchLists::Idle) return;
        removeOverlay(scene);
        scene->unschedule("roomListsTimeout");
        if (lists == RoomMatchLists::Ready)
            resumeRoomMatch(scene, state, count);
        else
            refuse(scene, "The room match cannot be loaded", "the lists were not delivered");
    };
    scene->online.matchReady = [settle](qe::Ref*) { settle(); };
    if (s->roomMatchLists != RoomMatchLists::Requested) {
        settle();
        return;
    }
    qe::log("Waiting for the room match's lists");
    showOverlay(scene);
    scene->scheduleOnce(
        [scene](float) {
            refuse(scene, "Server Connection Failed, please try again later",
                   "no answer to getMatch");
        },
        kRoomListsTimeout, "roomListsTimeout");
}

// ---- moves and passes ---------------------------------------------------------------------

// The room branch of `onlineChipPlacemet`: the move record is stored.
void storeMove(KXGameplay* scene, const State& state, const std::string& record, Card* played,
               const std::string& playedName) {
    scene->removeMatchedCard(scene->playerHand, played);
    // The record names the converted card; the Java side tells the server the real one.
    if (!playedName.empty())
        javacall::callVoid(ParseX_Android::kClass, "setPlayedCard", "(Ljava/lang/String;)V",
                           playedName);
    store(state, record, handNames(scene));
    qe::log("decksize brfore through Parse %lu",
            static_cast<unsigned long>(scene->fullCardDeck.size()));
    startPoll(scene);
    scene->moveSeconds = KXGameplay::kMoveSeconds;
    scene->localSeat->setCounter(scene->moveSeconds);
    scene->unschedule("countDown");
}

// The room branch of `passTurnWithOutMove`: a record with no card, field 6 repeated.
void storePass(KXGameplay* scene, const State& state) {
    if (scene->nextCardSprite) scene->nextCardSprite->setVisible(false);
    const std::vector<std::string>& list = shared()->roomBoardData;
    int previous = rules::kNoNextCard;
    if (!list.empty()) {
        qe::log("%s", list.back().c_str());
        if (auto last = rules::parseMoveRecord(list.back())) previous = last->nextCardIndex;
    }
    store(state,
          rules::formatMoveRecord(rules::roomPassRecord(myTurn(), previous, scene->localChip())),
          handNames(scene));
    qe::log("decksize on pass turn through Parse %lu",
            static_cast<unsigned long>(scene->fullCardDeck.size()));
    startPoll(scene);
}

// A record stored by another seat, delivered through "PLAYER_MOVE" (`updateTable`).
void applyArrived(KXGameplay* scene, const State& state, const std::string& text) {
    if (auto record = rules::parseMoveRecord(text); record && rules::isRoomPass(*record))
        qe::log("nextcard recive with out move in room %d", record->nextCardIndex);
    applyMoveRecord(scene, text, NextCardShown::WhenLocalMoves);
    if (localMoves(scene)) {
        scene->unschedule(kPoll);
    } else {
        qe::log("when other get turn through Parse %lu",
                static_cast<unsigned long>(scene->fullCardDeck.size()));
    }
    reportEnd(scene, state);
}

}  // namespace

void beginRoomMatch(KXGameplay* scene) {
    KXSharedData* s = shared();
    const int count = s->numberOfPlayers;
    qe::log("isPrivateRoomTrue");
    if (rules::handSizeFor(count) == 0 || !scene->localSeat) {
        // Five accepted members (or any count without a table of seats) make no match.
        refuse(scene, "A room match needs 2, 3, 4 or 6 players",
               std::to_string(count) + " players");
        return;
    }
    auto state = std::make_shared<RoomState>();
    seatPlayers(scene, count, false);

    scene->onlineChipPlacemet = [scene, state](Card* cell, rules::PlayAction action) {
        makeMove(scene, cell, action,
                 [scene, state](const std::string& record, Card* played, const std::string& name) {
                     storeMove(scene, state, record, played, name);
                 });
        reportEnd(scene, state);
    };
    scene->passTurnWithOutMove = [scene, state] { storePass(scene, state); };
    scene->online.getPlayerMove = [state](qe::Ref* object) {
        auto* text = dynamic_cast<qe::StringRef*>(object);
        state->arrived.push_back(text ? text->value : std::string());
        qe::log("move is %s", state->arrived.back().c_str());
    };
    scene->schedule(
        [scene, state](float) {
            if (!state->begun || state->replaying || scene->gameOver || state->arrived.empty())
                return;
            const std::string text = state->arrived.front();
            state->arrived.pop_front();
            applyArrived(scene, state, text);
        },
        "roomTick");

    if (s->roomMatchExists) {
        awaitLists(scene, state, count);
    } else if (s->isMaster) {
        createRoomMatch(scene, count);
    } else {
        qe::messageBox(localised("Match is not ready"), localised("Please wait"));
        scene->scheduleOnce(
            [scene](float) {
                whenShown(scene, "roomNotReadyExit", [scene] { roomNotReadyExit(scene, false); });
            },
            kNotReadyDelay, "roomNotReady");
    }
}

}  // namespace online
