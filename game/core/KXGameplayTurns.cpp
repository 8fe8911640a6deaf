// The turn cycle, the move timer, the computer opponent and the paid hint and cheat.
#include <algorithm>

#include "core/rules/computer_levels.h"
#include "core/rules/computer_player.h"
#include "core/rules/dealing.h"
#include "core/rules/hint.h"
#include "core/rules/seating.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/core/Prices.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/progress/Notification.h"
#include "game/progress/StatusBar.h"
#include "game/screens/LanguageManager.h"

namespace rules = quintara::rules;

namespace {

// Keeps the turns moving: it sets up an offline match, counts down the seconds of a move, plays
// for the computer and sells the hint and the jack cheat. Offline the turn lives in currentTurn
// and turnFlags[0], which change together when it passes from one side to the other. The player's
// move or an expired timer starts a delayed compTurn, which plays a card and hands the turn back.
// When no card fits, the countdown does that instead. Purchases take coins first, and spendRefused
// withdraws their effect if the payment is turned down.
constexpr int kHandIconZ = 27;
constexpr const char* kLostTurnNotice = "You Lose your turn beacuse you took so long";
constexpr double kHandIconSeconds = 1.5;

std::string localised(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}

// Keeps the order of the hand, so the handIndex of a computer move or a hint can be used on the
// hand itself.
std::vector<rules::HandCard> handCardsOf(const std::vector<Card*>& hand) {
    std::vector<rules::HandCard> cards;
    cards.reserve(hand.size());
    for (const Card* card : hand) cards.push_back(card->handCard());
    return cards;
}

// Translates the text itself, so callers pass a key. Messages that contain a price go to
// messageBox directly.
void oops(const std::string& text) {
    qe::messageBox(localised(text), localised("Ooops!"));
}

}  // namespace

// ---- set-up and turns -----------------------------------------------------------------

void KXGameplay::offlineSetting() {
    // Offline there are two fixed seats, with ids 1 and 2 and the local player first. The rest of
    // the set-up relies on that order.
    KXSharedData* shared = KXSharedData::getSharedInstance();
    localSeat->playerColor("Green");
    localSeat->playerImage(qe::FileUtils::getInstance().getWritablePath() + "player.png");
    localSeat->playerName(shared->playerName);
    localSeat->chipNum(rules::kLocalChipOffline);
    localSeat->playerId(1);
    localSeat->setVisible(true);
    localSeat->active(true);
    localSeat->showCounter(true);

    computerSeat->playerColor("Blue");
    computerSeat->playerImage(shared->isAutoPilot ? "sir.png"
                                                  : "playEnviornment/computerDummy.png");
    computerSeat->playerName(shared->opponentName);
    // The auto-pilot's opponent stands for a player: it shows no level.
    computerSeat->playerLevel(
        shared->isAutoPilot
            ? std::string()
            : localised(std::string(rules::computerLevelName(shared->computerLevel))));
    computerSeat->chipNum(rules::kComputerChip);
    computerSeat->playerId(2);
    computerSeat->setVisible(true);
    computerSeat->active(false);
    computerSeat->showCounter(false);
    if (computerPile) computerPile->setVisible(true);
    // The seats must have their chip numbers by now: checkSeq goes through this list and uses
    // those numbers to show each seat its sequences.
    playerDetails = {localSeat, computerSeat};

    playerHand = divideCardsToPlayer(rules::kOfflineHandSize);
    computerHand = divideCardsToPlayer(rules::kOfflineHandSize);
    turnOrder = {std::string(rules::kLocalTurnLabel), std::string(rules::kComputerTurnLabel)};
    // Offline a single flag is enough: true lets the player move, false leaves the move to the
    // computer.
    turnFlags = {true};
    shared->currentTurn = std::string(rules::kLocalTurnLabel);

    arrangePlayerCards(playerHand);
    showNextCard(true);
    // The full time is set before the timer starts, since countDown takes a second off as soon as
    // it is called.
    moveSeconds = kMoveSeconds;
    scheduleCountDown();
}

void KXGameplay::scheduleCountDown() {
    // The name is what unschedule uses in countDown and preGameOver, so it must be the same in all
    // these places.
    schedule([this](float dt) { countDown(dt); }, 1.0f, "countDown");
    // The frame in which the time runs out shows this notice: lay it out now.
    Notification::prepare(localised(kLostTurnNotice));
}

void KXGameplay::scheduleComputerTurn() {
    // The hand is copied now and compTurn works on that copy. The delay runs as an action of
    // boardLayer, so stopping the scheduled callbacks does not cancel it; leave stops the layer's
    // actions for that reason.
    std::vector<Card*> hand = computerHand;
    boardLayer->runAction(
        qe::Sequence::create(qe::DelayTime::create(kComputerDelay),
                             qe::CallFunc::create([this, hand] { compTurn(hand); })));
}

void KXGameplay::decideWhosnextTurn(int next) {
    // A winning move calls this as well. Returning here keeps the computer from answering after
    // the match has ended.
    if (gameOver) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    if (!isOnline()) {
        // The flag and the label are changed before the computer is scheduled: compTurn gives up
        // if the flag is true, and hand_card_selected refuses the computer's card under any other
        // label.
        if (!turnFlags.empty()) turnFlags[0] = false;
        shared->currentTurn = std::string(rules::kComputerTurnLabel);
        resetTable();
        scheduleComputerTurn();
        return;
    }
    resetTable();
    const int seats = static_cast<int>(playerDetails.size());
    // The wrapped index starts at 0 and player ids at 1, so index 1 gives the turn to the seat
    // with id 2. Seats are compared by id because their place in the list need not follow the
    // order of play.
    const int n = rules::wrapTurnIndex(next, seats);
    turnFlags.resize(playerDetails.size(), false);
    for (size_t k = 0; k < playerDetails.size(); ++k) {
        Player* seat = playerDetails[k];
        const bool moves = seat->getPlayerId() == n + 1;
        seat->active(moves);
        // Each seat gets a fresh flag, so the previous mover's flag is cleared in the same pass.
        // The first flag then tells the other methods whether this device may move.
        turnFlags[k] = moves;
        if (moves && k < turnOrder.size()) shared->currentTurn = turnOrder[k];
        qe::log("Whoose TURN = %d [%d]", n + 1, static_cast<int>(k));
    }
}

void KXGameplay::countDown(float) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    --moveSeconds;
    if (isOnline()) {
        // In a running room match the ticking and the counter go on during every turn; elsewhere
        // only while the local seat moves.
        const bool localMoves = (!turnOrder.empty() && shared->currentTurn == turnOrder[0]) ||
                                (shared->isRoomMatch && shared->roomMatchExists);
        if (localMoves) {
            playSound("sounds/tickTock.mp3");
            localSeat->setCounter(moveSeconds);
        }
        if (moveSeconds >= 1) return;
        dropDownNotification(localised(kLostTurnNotice), true);
        moveSeconds = kMoveSeconds;
        // Online the timer is not started again here, unlike in the offline path, which schedules
        // it anew at the end.
        unschedule("countDown");
        localSeat->setCounter(moveSeconds);
        if (passTurnWithOutMove) passTurnWithOutMove();
        // The next index may lie past the last seat; decideWhosnextTurn wraps it.
        decideWhosnextTurn(qe::saturatingAdd(KXMultiplayerBridge::shared()->myTurn, 1));
        return;
    }

    const bool localTurn = shared->currentTurn == rules::kLocalTurnLabel;
    const bool computerTurn = shared->currentTurn == rules::kComputerTurnLabel;
    if (localTurn) {
        playSound("sounds/tickTock.mp3");
        localSeat->setCounter(moveSeconds);
    } else if (computerTurn) {
        computerSeat->setCounter(moveSeconds);
    }
    if (moveSeconds > 0) return;
    // Reset before the turn changes, so the next side starts with the full time.
    moveSeconds = kMoveSeconds;
    unschedule("countDown");
    // Each branch below wants the label, the active seat and this flag to agree. If they do not,
    // no turn changes and only the countdown starts again.
    const bool mayMove = !turnFlags.empty() && turnFlags[0];
    if (computerTurn && computerSeat->isActive && !mayMove) {
        // The computer did not move in time.
        turnFlags[0] = true;
        // With the flag now true, a compTurn still waiting for its delay returns at once and
        // cannot play in the player's turn.
        shared->currentTurn = std::string(rules::kLocalTurnLabel);
        localSeat->active(true);
        computerSeat->active(false);
        localSeat->setCounter(kMoveSeconds);
        computerSeat->setCounter(kMoveSeconds);
    } else if (localTurn && localSeat->isActive && mayMove) {
        // The player did not move in time: the choice of card goes with the turn.
        dropDownNotification(localised(kLostTurnNotice), true);
        // The flag must be false before the computer is scheduled, and boardArmed is cleared so
        // that a later tap on a cell cannot play the card chosen in the lost turn.
        turnFlags[0] = false;
        boardArmed = false;
        stopHighlight();
        computerSeat->active(true);
        localSeat->active(false);
        localSeat->setCounter(kMoveSeconds);
        computerSeat->setCounter(kMoveSeconds);
        shared->currentTurn = std::string(rules::kComputerTurnLabel);
        resetTable(true);
        scheduleComputerTurn();
    }
    // The timer was removed above, so it has to be started again for whichever side moves next.
    scheduleCountDown();
}

// ---- the computer ---------------------------------------------------------------------

void KXGameplay::compTurn(std::vector<Card*> hand) {
    // A true flag means that the turn is no longer the computer's, for example because its time
    // ran out during the delay.
    if (gameOver || turnFlags.empty() || turnFlags[0]) return;
    // Taken at once, so a second pending call for the same turn stops at the test above.
    turnFlags[0] = true;
    // What the computer's seat sees: its hand, the board, the cards played, the player's
    // draws that lay face up, its own next card when it lies face up, and counts.
    const std::vector<rules::HandCard> ownHand = handCardsOf(hand);
    // Three lists are filled in one pass over the pile as it was built: every card, the cards
    // already played, and those in the player's hand that were seen when drawn.
    std::vector<rules::HandCard> deckCards, played, knownOfPlayer;
    for (const qe::RefPtr<Card>& card : pileCards_) {
        // As the pile was built: a card the player turned into a jack with the paid cheat
        // shows the computer nothing of it until it is played.
        rules::HandCard entry = card->handCard();
        entry.flags = rules::jackFlagsOf(entry.name);
        deckCards.push_back(entry);
        const bool inPile =
            std::any_of(fullCardDeck.cards().begin(), fullCardDeck.cards().end(),
                        [&](const rules::HandCard& c) { return c.cardId == entry.cardId; });
        // The next card has left the pile but is in neither hand. Without this test it would count
        // as played.
        const bool held = inHand(playerHand, card.get()) || inHand(computerHand, card.get()) ||
                          card.get() == nextCard;
        if (!inPile && !held) played.push_back(card->handCard());
        // A card in the player's hand is passed on only if its id is among those shown face up. Of
        // the other cards the computer learns just how many there are, from the hand size in the
        // view.
        if (inHand(playerHand, card.get()) &&
            std::find(shownFaceUp_.begin(), shownFaceUp_.end(), entry.cardId) != shownFaceUp_.end())
            knownOfPlayer.push_back(entry);
    }
    // Its own next card lies face up only when the player let the time run out.
    std::optional<rules::HandCard> ownNextCard;
    if (nextCard && nextCardSprite && nextCardSprite->isVisible())
        ownNextCard = nextCard->handCard();
    // The values are matched to the fields by position, so they must stay in the order in which
    // TableView declares them. The chip numbers stand with the computer's first, as the side to
    // move.
    const rules::TableView view{boardState,
                                ownHand,
                                rules::kComputerChip,
                                rules::kLocalChipOffline,
                                sequenceCount,
                                deckCards,
                                played,
                                knownOfPlayer,
                                static_cast<int>(playerHand.size()),
                                static_cast<int>(fullCardDeck.size()),
                                playHistory_,
                                true,
                                ownNextCard};
    const std::optional<rules::ComputerMove> move =
        rules::chooseLevelMove(KXSharedData::getSharedInstance()->computerLevel, view, random());
    // The flag is lowered again because countDown returns the turn to the player only while it is
    // false. Left true, the computer's turn would not end when the time runs out.
    if (!move) {
        // No card fits: the turn stays the computer's until its time runs out.
        qe::log("Computer has no move");
        turnFlags[0] = false;
        return;
    }
    // The index refers to the list made from this same copy of the hand, so it must not be used on
    // computerHand, which may have changed since.
    Card* card = hand[move->handIndex];
    Card* cell = cellAt(move->cell.x, move->cell.y);
    qe::log(" before Card selected by Comp %s %d", card->suit.c_str(), card->number);
    // An ordinary card takes the same two steps as a player's taps. card_compair then records it,
    // shows it, places the chip and returns the turn.
    if (!card->isJack) {
        hand_card_selected(card);
        card_compair(cell);
        return;
    }
    playSound("sounds/chip1.mp3");
    qe::log("cars selected by computer is %s %d", card->suit.c_str(), card->number);
    qe::log("cars selected by computer on table is %s %d", cell->suit.c_str(), cell->number);
    // Jacks are played here in full, because the jack branch of card_compair uses the player's
    // chip and hand.
    recordPlay(card, move->cell, move->action, rules::kComputerChip);
    if (move->action == rules::PlayAction::RemoveChip) {
        takeChip(move->cell.x, move->cell.y);
        removeMatchedCard(computerHand, card);
    } else {
        putChip(move->cell.x, move->cell.y, rules::kComputerChip);
        // The sequence check reads the turn label to pick the chip, so it has to run before the
        // label changes below.
        cardplasedOnTableByPlayer(cell->cardId);
        removeMatchedCard(computerHand, card);
    }
    computerSeat->setCounter(kMoveSeconds);
    // Repeats the value set at the start, so the method ends with the flag and the label both
    // naming the player.
    turnFlags[0] = true;
    KXSharedData::getSharedInstance()->currentTurn = std::string(rules::kLocalTurnLabel);
}

// ---- hint and cheat -------------------------------------------------------------------

void KXGameplay::nextMoveBtn(qe::Ref*) {
    playSound("sounds/button2.mp3");
    // Online the flag of this device's seat decides, offline the turn label. A press at any other
    // time costs nothing.
    const bool available =
        isOnline() ? (!turnFlags.empty() && turnFlags[0])
                   : KXSharedData::getSharedInstance()->currentTurn == rules::kLocalTurnLabel;
    if (!available || gameOver) return;
    const int price = prices().hintPrice;
    // The stored coins must cover the whole price; having exactly the price is enough. Otherwise
    // only a message appears.
    if (qe::KeyValueStore::getInstance().getIntegerForKey("coins") < price) {
        qe::messageBox(notEnoughCoinsText(price), localised("Ooops!"));
        return;
    }
    ParseX_Android::shared()->updateCoins(-price, CounterReason::Hint);
    rewriteCoinLabel();
    nextMoveCalculater();
}

// The stored value is the source and the label only shows it, so this is called after each change
// of the coins. Without a status bar it does nothing.
void KXGameplay::rewriteCoinLabel() {
    if (statusBar && statusBar->coinsLabel)
        statusBar->coinsLabel->setString(
            std::to_string(qe::KeyValueStore::getInstance().getIntegerForKey("coins")));
}

void KXGameplay::nextMoveCalculater() {
    if (!board[0][0] || !handMenu) return;
    const std::optional<rules::Hint> hint =
        rules::chooseHint(boardState, handCardsOf(playerHand), random());
    if (!hint) return;
    // The hint names a place in the hand, while the menu finds its cards by tag, so the index is
    // turned into the tag of that card.
    qe::Node* card = handMenu->getChildByTag(rules::handNodeTag(static_cast<int>(hint->handIndex)));
    Card* cell = cellAt(hint->cell.x, hint->cell.y);
    if (!card || !cell) return;
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    // Each icon is added to the menu that holds its target, because the target's position is given
    // in that menu's coordinates.
    const std::pair<qe::Node*, qe::Menu*> targets[] = {{cell, boardMenu}, {card, handMenu}};
    for (const auto& [target, menu] : targets) {
        qe::Sprite* hand = qe::Sprite::create("UI/hand_icon.png");
        if (!hand) continue;
        hand->setScale(scale);
        // The anchor is the middle of the lower edge, so the icon stands on the target's position
        // instead of being centred on it.
        hand->setAnchorPoint({0.5f, 0});
        hand->setPosition(target->getPosition());
        // The shared name lets spendRefused find the icons if the payment is refused before their
        // 1.5 seconds are over.
        hand->setName(kHintHandName);
        menu->addChild(hand, kHandIconZ);
        hand->runAction(qe::Sequence::create(qe::DelayTime::create(kHandIconSeconds),
                                             qe::RemoveSelf::create()));
    }
}

void KXGameplay::one_eye_jack_cheat(qe::Ref*) {
    playSound("sounds/button2.mp3");
    const bool available =
        isOnline() ? (!turnFlags.empty() && turnFlags[0])
                   : KXSharedData::getSharedInstance()->currentTurn == rules::kLocalTurnLabel;
    // The cheat changes the card chosen by the first tap, so that card must still be in the
    // player's hand.
    if (!available || gameOver || !inHand(playerHand, selectedCard)) return;
    // The press is counted before the coins are looked at. With a limit of 2, the first two
    // presses go on and the third makes the count 3 and shows the message.
    if (++cheatUses > kCheatLimit) {
        oops("You cannot use it more than twice");
        return;
    }
    const int price = prices().powerUpPrice;
    if (qe::KeyValueStore::getInstance().getIntegerForKey("coins") >= price) {
        ParseX_Android::shared()->updateCoins(-price, CounterReason::PowerUp);
        rewriteCoinLabel();
        powerUpCard = selectedCard;
        // Both marks are saved before they are overwritten, since spendRefused needs them to undo
        // the change. Only the latest card is remembered.
        powerUpWasJack = selectedCard->isJack;
        powerUpWasOneEyed = selectedCard->isOneEyeJack;
        selectedCard->jack(true);
        selectedCard->oneEyeJack(true);
    } else {
        qe::messageBox(notEnoughCoinsText(price), localised("Ooops!"));
    }
}

void KXGameplay::spendRefused(const std::string& request) {
    if (request == counterReasonName(CounterReason::Hint)) {
        // Each hint puts one icon in each menu, and a second hint can come before the first has
        // faded, so the loop removes icons until none with that name is left.
        for (qe::Menu* menu : {boardMenu, handMenu}) {
            if (!menu) continue;
            while (qe::Node* hand = menu->getChildByName(kHintHandName)) hand->removeFromParent();
        }
    } else if (request == counterReasonName(CounterReason::PowerUp)) {
        // Not paid: the card is itself again while it is still held (the press counts, as an
        // unpaid one does). One already played was refused by the server with its move.
        if (!powerUpCard || !inHand(playerHand, powerUpCard)) return;
        // Restores what the card was, which may itself have been a jack. Clearing the pointer
        // afterwards makes a repeated refusal leave the card alone.
        powerUpCard->jack(powerUpWasJack);
        powerUpCard->oneEyeJack(powerUpWasOneEyed);
        powerUpCard = nullptr;
    }
    rewriteCoinLabel();
}
