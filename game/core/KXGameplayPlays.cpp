// The two taps of a move, chips from other devices, the sequence check and the end of the match.
#include <array>

#include "core/rules/board_coords.h"
#include "core/rules/card_name.h"
#include "core/rules/computer_player.h"
#include "core/rules/play_rules.h"
#include "core/rules/seating.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scene/Transition.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/core/Prices.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/progress/StatusBar.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace rules = quintara::rules;

namespace {

// Carries a move from the choice of a hand card to the board, looks for finished sequences and
// closes the match. A first tap stores the card in selectedCard and sets boardArmed. A second tap
// on a cell asks the rules for an action and, offline, changes the board, checks for sequences and
// passes the turn on, while online the cell goes to a callback. A winning check leads to
// annouceWinner, which sets gameOver and so stops further taps. Offline the sequence check must
// come before the turn changes, because currentTurn tells it whose chip was played.
constexpr int kBlockerZ = 200;
// Seconds from the end of a match until stoppingAll drops the remaining scheduled callbacks. The
// move timer does not wait for this: preGameOver stops it at once.
constexpr double kStopAllDelay = 0.6;
// Goes to winningAnimation in the argument where winnerDetails passes the number of seats.
constexpr int kOfflineWinMode = 9;

std::string localised(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}

}  // namespace

// ---- the two taps ---------------------------------------------------------------------

void KXGameplay::hand_card_selected(qe::Ref* sender) {
    auto* card = dynamic_cast<Card*>(sender);
    if (!card || gameOver) return;
    const std::string& turn = KXSharedData::getSharedInstance()->currentTurn;
    // Offline the computer's cards come through here too, sent by compTurn, so the hand that holds
    // the card decides which turn label is required. Online no card counts as the computer's.
    const bool byComputer = !isOnline() && inHand(computerHand, card);
    if (isOnline()) {
        if (turnFlags.empty() || !turnFlags[0] || !inHand(playerHand, card)) return;
    } else if (byComputer) {
        if (turn != rules::kComputerTurnLabel) return;
    } else if (turn != rules::kLocalTurnLabel || !inHand(playerHand, card)) {
        return;
    }
    // These two values are all that card_compair knows of the first tap. Choosing another card
    // before the second tap simply replaces the choice.
    selectedCard = card;
    boardArmed = true;
    // The computer's choice ends here, without sound, zoom or glowing cells; compTurn calls
    // card_compair next.
    if (byComputer) return;

    playSound("sounds/playcard2.mp3");
    if (turnFlags.empty() || !turnFlags[0]) return;
    zoomOut();
    zoomIn();
    // Must run before showTargets, since it clears the glowing cells as well as the pulse of the
    // card chosen before. It finds that card by the old highlightedTag, so the new tag is stored
    // only afterwards.
    stopHighlight();
    showTargets(card);
    highlightedTag = card->getTag();
    // stopHighlight sets the order back to 10, so a card resting at 10 pulses at 25, above its
    // neighbours. The pulse repeats without end and leaves the card at any size, which is why
    // stopHighlight also stops the actions and restores the scale.
    card->setLocalZOrder(card->getLocalZOrder() + 15);
    card->runAction(qe::RepeatForever::create(qe::Sequence::create(
        qe::ScaleTo::create(0.5, 0.5f), qe::ScaleTo::create(0.5, kCardScale))));
}

void KXGameplay::showTargets(Card* card) {
    clearTargets();
    // The player can switch the glow off; without a stored choice it is on. The old glow is
    // cleared before this test, so nothing stays behind when the setting is off.
    if (!qe::KeyValueStore::getInstance().getBoolForKey(kShowTargetsKey, true)) return;
    const rules::CellSet targets = rules::legalTargets(boardState, card->handCard(), localChip());
    for (int id = 1; id <= kBoardCellCount; ++id) {
        // Card ids start at 1 and the bits of the set at 0, so id 1 is bit 0 and id 37 is bit 36.
        if (!targets.test(static_cast<size_t>(id - 1))) continue;
        const rules::Coord at = rules::coordOfCardId(id);
        Card* cell = cellAt(at.x, at.y);
        qe::Sprite* glow = cell ? qe::Sprite::create("playEnviornment/cell_target.png") : nullptr;
        if (!glow) continue;
        // A child is placed in its parent's own coordinates, so half the cell's content size is
        // its centre.
        glow->setPosition(cell->getContentSize().width / 2, cell->getContentSize().height / 2);
        glow->runAction(qe::RepeatForever::create(
            qe::Sequence::create(qe::FadeTo::create(0.5f, 170), qe::FadeTo::create(0.5f, 255))));
        cell->addChild(glow, 2, kTargetTag);
    }
}

// No list of glowing cells is kept, so each board id is visited. One removal per cell is enough
// because showTargets clears the board before it adds a glow.
void KXGameplay::clearTargets() {
    for (int id = 1; id <= kBoardCellCount; ++id) {
        const rules::Coord at = rules::coordOfCardId(id);
        if (Card* cell = cellAt(at.x, at.y)) cell->removeChildByTag(kTargetTag);
    }
}

void KXGameplay::stopHighlight() {
    clearTargets();
    // A negative tag means that no hand card is pulsing. The glowing cells are cleared before this
    // test, so they go in either case.
    if (highlightedTag < 0 || !handMenu) return;
    if (qe::Node* previous = handMenu->getChildByTag(highlightedTag)) {
        previous->stopAllActions();
        previous->setLocalZOrder(10);
        previous->setScale(kCardScale);
    }
    highlightedTag = -1;
}

void KXGameplay::card_compair(qe::Ref* sender) {
    auto* cell = dynamic_cast<Card*>(sender);
    // An unarmed board ignores the tap, so one chosen card can make only one move: boardArmed
    // falls as soon as an action is accepted. A tap on a cell where the card has no action leaves
    // it set, and the player may try another cell.
    if (!cell || !boardArmed || !selectedCard || gameOver || !rules::isBoardCardId(cell->cardId))
        return;
    const rules::Coord at = rules::coordOfCardId(cell->cardId);
    // Corner cells carry their own suit and never take a played card.
    if (cell->suit == std::string(1, rules::kCornerSuit)) return;
    Card* chosen = selectedCard;

    if (isOnline()) {
        const rules::PlayAction action =
            rules::playActionFor(boardState, chosen->handCard(), at.x, at.y, localChip());
        if (action == rules::PlayAction::None) return;
        // Online the board is not changed here. The callback gets the cell and the action, and the
        // board is disarmed first so that a second tap cannot send the same card again.
        boardArmed = false;
        clearTargets();
        if (onlineChipPlacemet) onlineChipPlacemet(cell, action);
        return;
    }

    KXSharedData* shared = KXSharedData::getSharedInstance();
    const bool byComputer = shared->currentTurn == rules::kComputerTurnLabel;
    // The chip follows the turn label, not the tapped card. The label is still that of the side
    // that is moving, since it changes only at the end of the move.
    const int chip = byComputer ? rules::kComputerChip : rules::kLocalChipOffline;
    const rules::PlayAction action =
        rules::playActionFor(boardState, chosen->handCard(), at.x, at.y, chip);
    if (action == rules::PlayAction::None) return;
    boardArmed = false;
    clearTargets();

    // Recorded before the card leaves the hand and before the turn changes. The computer later
    // reads this history as part of its view of the table.
    recordPlay(chosen, at, action, chip);
    // This branch serves the player only, hence the fixed local chip and playerHand: compTurn
    // plays the computer's jacks itself.
    if (chosen->isJack) {
        if (action == rules::PlayAction::PlaceChip) {
            putChip(at.x, at.y, rules::kLocalChipOffline);
            removeMatchedCard(playerHand, chosen);
            resetTable();
            cardplasedOnTableByPlayer(cell->cardId);
        } else {
            takeChip(at.x, at.y);
            removeMatchedCard(playerHand, chosen);
            if (!turnFlags.empty()) turnFlags[0] = false;
        }
        // Offline the argument is ignored and the turn goes to the computer. If the check above
        // has ended the match, gameOver makes this call do nothing, so no computer move is
        // started.
        decideWhosnextTurn(999);
        return;
    }
    if (!byComputer) {
        qe::log("PLAYER MOVE");
        putChip(at.x, at.y, rules::kLocalChipOffline);
        removeMatchedCard(playerHand, chosen);
        cardplasedOnTableByPlayer(cell->cardId);
        decideWhosnextTurn(999);
        return;
    }
    qe::log("COMPUTER MOVE");
    showComputerCard(chosen);
    putChip(at.x, at.y, rules::kComputerChip);
    removeMatchedCard(computerHand, chosen);
    // The label still names the computer here, so its chip is the one checked. Only then do the
    // flag and the label go back to the player.
    cardplasedOnTableByPlayer(cell->cardId);
    if (!turnFlags.empty()) turnFlags[0] = true;
    shared->currentTurn = std::string(rules::kLocalTurnLabel);
}

void KXGameplay::recordPlay(const Card* card, rules::Coord cell, rules::PlayAction action,
                            int chip) {
    playHistory_.push_back({card->handCard(), cell, action, chip});
}

void KXGameplay::showComputerCard(Card* card) {
    qe::Sprite* shown = qe::Sprite::create(Card::pictureOf(card->suit, card->number));
    if (!shown) return;
    shown->setScale(kCardScale);
    qe::Vec2 at = computerSeat ? computerSeat->getPosition() : qe::Vec2{};
    if (computerPile) {
        at = computerPile->getPosition();
        // The scale is set earlier because the bounding box includes it. With a pile 100 wide and
        // a card 60 wide the shift is -20 + 12, so the card lies 8 to the left of the pile's
        // position.
        at.x += -0.2f * computerPile->getBoundingBox().size.width +
                0.2f * shown->getBoundingBox().size.width;
    }
    shown->setPosition(at);
    boardLayer->addChild(shown, 5);
    shown->runAction(qe::Sequence::create(qe::DelayTime::create(1), qe::RemoveSelf::create()));
}

void KXGameplay::chipPlace(int x, int y, int chipNumber) {
    if (!cellAt(x, y) || !rules::isChipNumber(chipNumber)) return;
    // Online checkSeq uses currentChip as it stands, so the owner of the arriving chip must be
    // stored before the check.
    currentChip = chipNumber;
    putChip(x, y, chipNumber);
    checkSeq(x, y);
    playSound("sounds/chip1.mp3");
}

// Returns the cell whose chip was taken, or null when there is no such cell or it shows no chip.
// In that case nothing changes.
Card* KXGameplay::removePlacedChip(int x, int y) {
    Card* cell = cellAt(x, y);
    if (!cell || !cell->getChildByTag(Card::kChipTag)) return nullptr;
    takeChip(x, y);
    return cell;
}

// ---- sequences ------------------------------------------------------------------------

void KXGameplay::cardplasedOnTableByPlayer(int cardId) {
    if (!rules::isBoardCardId(cardId)) return;
    if (isOnline() && !playerDetails.empty()) {
        // Online the played chip belongs to the first seat, the one at this device. An earlier
        // chipPlace may have left another player's number in currentChip.
        currentChip = playerDetails[0]->chipNumber;
        qe::log("playerDetails.at(0)->chipNumber: %d", currentChip);
    }
    const rules::Coord at = rules::coordOfCardId(cardId);
    checkSeq(at.x, at.y);
}

void KXGameplay::checkSeq(int x, int y) {
    // Offline the turn label overrides whatever currentChip held. Online the caller has already
    // set it.
    if (!isOnline())
        currentChip = KXSharedData::getSharedInstance()->currentTurn == rules::kComputerTurnLabel
                          ? rules::kComputerChip
                          : rules::kLocalChipOffline;
    const rules::SequenceCheck check =
        rules::checkSequencesAt(boardState, x, y, currentChip, sequenceCount);
    // The corner cards take their chip and owner from boardState again after each check, so that
    // the drawn board agrees with the one the rules use.
    for (const rules::Coord& corner : rules::kCorners) {
        const rules::Cell& state = boardState.at(corner.x, corner.y);
        cellAt(corner.x, corner.y)->chipData(state.hasChip(), state.chipOwner);
    }
    for (const rules::FoundSequence& found : check.sequences()) {
        placingChipsOnSeq(found.cells.view());
        if (found.direction == rules::Direction::Vertical) qe::log("vertical dectected");
        qe::log("R: %d G:%d B:%d", sequenceCount[3], sequenceCount[1], sequenceCount[2]);
    }
    for (Player* seat : playerDetails)
        if (seat->chipNumber >= 1 && seat->chipNumber <= 3)
            seat->showSequences(sequenceCount[static_cast<size_t>(seat->chipNumber)]);
    // A winner of 0 means that the match goes on; any other value is the winning chip number.
    if (check.winner != 0) {
        winnerChip = check.winner;
        annouceWinner(check.winner);
    }
}

void KXGameplay::placingChipsOnSeq(std::span<const std::uint8_t> ids) {
    for (std::uint8_t id : ids) {
        const rules::Coord at = rules::coordOfCardId(id);
        Card* cell = cellAt(at.x, at.y);
        if (!cell) continue;
        // Set even on a cell that is already turned, because a cell can be part of a second
        // sequence. Only the animation is skipped then.
        cell->inSequence(true);
        if (cell->isFlipped) continue;
        if (qe::Node* chip = cell->getChildByTag(Card::kChipTag)) chip->setVisible(false);
        // Marked before the animation starts rather than when it ends, so a second sequence found
        // in the same check does not turn the shared cell twice.
        cell->isfFlipped(true);
        // The cell turns in two halves of 0.2 seconds, from 0 to 90 degrees and from 90 to 180. It
        // is disabled at the edge-on moment, and the chip reappears at the end with an orbit angle
        // of 180 to match the turned cell.
        cell->runAction(qe::Sequence::create(
            qe::OrbitCamera::create(0.2, 1, 0, 0, 90, 0, 0),
            qe::CallFunc::create([cell] { cell->setEnabled(false); }),
            qe::OrbitCamera::create(0.2, 1, 0, 90, 90, 0, 0), qe::CallFunc::create([cell] {
                qe::Node* chip = cell->getChildByTag(Card::kChipTag);
                if (!chip) return;
                chip->setVisible(true);
                chip->setOrbitAngle(180);
                cell->placeChip(qe::Sprite::create("playEnviornment/blue22.png"));
            })));
    }
}

// ---- the end of the match -------------------------------------------------------------

void KXGameplay::annouceWinner(int chip) {
    // The rewards below are booked once per match: both paths set gameOver, and a later call
    // returns here.
    if (gameOver) return;
    KXSharedData* shared = KXSharedData::getSharedInstance();
    ParseX_Android* backend = ParseX_Android::shared();
    winnerChip = chip;
    // Online only the result and the rewards are booked here. The message, the animation and the
    // closing window come from winnerDetails.
    if (isOnline()) {
        if (chip == localChip()) {
            backend->updateWinLose(true);
            backend->updateCoins(prices().onlineWinCoins, CounterReason::OnlineWin);
            backend->updateXp(prices().onlineWinXp, CounterReason::OnlineWin);
        } else {
            backend->updateWinLose(false);
        }
        gameOver = true;
        winnerPending = true;
        return;
    }
    if (chip == rules::kLocalChipOffline) {
        backend->updateWinLose(true);
        // The auto-pilot's opponent shows no level, so a win over it gets the plain message even
        // when the stored level is Hard.
        const bool atHard =
            !shared->isAutoPilot && shared->computerLevel == quintara::rules::ComputerLevel::Hard;
        dropDownNotification(localised(atHard ? "You Win at Hard" : "You Win"), true);
        winningAnimation(chip, kOfflineWinMode);
        backend->updateCoins(prices().offlineWinCoins, CounterReason::OfflineWin);
        backend->updateXp(prices().offlineWinXp, CounterReason::OfflineWin);
        // The label is read from the stored coins, so it is rewritten after the reward.
        rewriteCoinLabel();
    } else {
        backend->updateWinLose(false);
        dropDownNotification(
            screenkit::fillIn(localised("%s Win"), {Player::shownName(shared->opponentName)}),
            true);
        popUpForGameover1();
    }
    gameOver = true;
    resetTable();
    preGameOver();
    scheduleOnce([this](float) { stoppingAll(); }, kStopAllDelay, "stoppingAll");
}

void KXGameplay::winnerDetails(const std::string& chipText) {
    const int winner = rules::readDecimal(chipText);
    const std::vector<std::string>& names = KXMultiplayerBridge::shared()->playerNames;
    for (Player* seat : playerDetails) {
        if (seat->chipNumber != winner) continue;
        // Player ids start at 1 and the name list at 0. An id outside the list falls back to the
        // name stored in the seat.
        const int index = seat->getPlayerId() - 1;
        winnerNames.push_back(index >= 0 && index < static_cast<int>(names.size())
                                  ? names[static_cast<size_t>(index)]
                                  : seat->name);
        qe::log("Winner names = %d", static_cast<int>(winnerNames.size()));
    }
    const std::string word = localised("Wins");
    std::string message;
    // Several seats can share the winning chip, so names are joined: A and B give "A, B", and the
    // translated word follows after a space. Without a name the message is that word alone.
    for (size_t i = 0; i < winnerNames.size(); ++i) message += (i ? ", " : "") + winnerNames[i];
    message += (message.empty() ? "" : " ") + word;
    preGameOver();
    resetTable();
    dropDownNotification(message, true);
    if (winner == localChip()) {
        winningAnimation(winner, static_cast<int>(playerDetails.size()));
        popUpForGameover();
    } else {
        popUpForGameover1();
    }
    scheduleOnce([this](float) { stoppingAll(); }, kStopAllDelay, "stoppingAll");
}

void KXGameplay::endWithEmptyPile() {
    if (gameOver) return;
    const int winner = rules::endOfDeckWinner(sequenceCount);
    // annouceWinner does the whole ending for a winner and returns early if gameOver is set, so
    // the flag must still be false at this point.
    if (winner != 0) {
        winnerChip = winner;
        annouceWinner(winner);
        return;
    }
    // A draw ends the match like a result: leaving it afterwards reports nothing.
    gameOver = true;
    preGameOver();
    scheduleOnce([this](float) { stoppingAll(); }, kStopAllDelay, "stoppingAll");
    dropDownNotification(localised("Match Draw no one Win"), true);
    resetTable();
    popUpForDraw();  // the way back to the main menu
}

void KXGameplay::preGameOver() {
    // The timers stop before the cover is made, so they stop even when its picture cannot be
    // loaded.
    unschedule("tick");
    unschedule("countDown");
    clearTargets();
    qe::Sprite* cover = qe::Sprite::create("ipad.png");
    if (!cover) return;
    // The button has an empty action: it lies above the board to catch taps that would otherwise
    // reach the cells.
    auto* button = qe::MenuItemSprite::create(cover, nullptr, nullptr, [](qe::Ref*) {});
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    button->setScale(KXSharedData::getSharedInstance()->screenScale);
    // The centre of the visible screen is converted into the layer's own coordinates, because the
    // layer may be zoomed or moved.
    button->setPosition(boardLayer->convertToNodeSpace(
        {origin.x + visible.width / 2, origin.y + visible.height / 2}));
    qe::Menu* blocker = qe::Menu::create(button);
    blocker->setPosition(0, 0);
    boardLayer->addChild(blocker, kBlockerZ);
}

void KXGameplay::stoppingAll() {
    unscheduleAllCallbacks();
}

void KXGameplay::yesBtnClicked(qe::Ref*) {
    leave(true);
}
void KXGameplay::noBtnClicked(qe::Ref*) {
    leave(false);
}

void KXGameplay::leave(bool offerNewRoomMatch) {
    unscheduleAllCallbacks();
    boardLayer->stopAllActions();  // the computer's pending answer goes with the match
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->isAutoPilot = false;

    auto& store = qe::KeyValueStore::getInstance();
    static constexpr std::array<const char*, 2> kOnlineCounters{"TWENTY_ONLINE_MATCHES",
                                                                "TEN_SEQ_MATCH_VS_OPO"};
    static constexpr std::array<const char*, 2> kOfflineCounters{"TWENTY_OFFLINE_MATCHES",
                                                                 "TEN_SEQ_MATCH_VS_COMP"};
    // Both arrays have the same type and length, which the conditional needs to yield one range.
    // The two counters of the chosen kind go up by one on each exit, whether or not the match was
    // finished.
    for (const char* key : isOnline() ? kOnlineCounters : kOfflineCounters)
        store.setIntegerForKey(key, qe::saturatingAdd(store.getIntegerForKey(key), 1));
    store.flush();
    ParseX_Android* backend = ParseX_Android::shared();
    backend->updateAchievements();

    // Only the creator of a room closes it, and only after a finished match. Invitees are added
    // again after the old match data is deleted, under the same room id and index, and only when
    // the answer was yes.
    if (shared->isRoomMatch && shared->roomMatchExists && shared->isRoomCreator && gameOver) {
        backend->matchEnded(shared->matchRoomId, shared->matchRoomIndex);
        backend->deleteMatchDataAfterMatchEnd(shared->matchRoomId, shared->matchRoomIndex);
        if (offerNewRoomMatch)
            backend->addInviteesInRoom(shared->roomOpponentIds, shared->matchRoomId,
                                       shared->matchRoomIndex);
    }
    // Leaving an unfinished match outside a room counts as a loss. A finished one was already
    // booked by annouceWinner, so testing gameOver keeps a defeat from counting twice.
    if (!shared->isRoomMatch && !gameOver) backend->updateWinLose(false);
    qe::Director::getInstance().replaceScene(
        qe::TransitionSlideInR::create(0.5, KXMainMenu::scene()));
}
