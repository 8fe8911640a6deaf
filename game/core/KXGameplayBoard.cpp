// The board, the draw pile and the local hand.
#include <algorithm>

#include "core/rules/board_coords.h"
#include "core/rules/seating.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"

namespace rules = quintara::rules;

namespace {

// Returns nullptr both for a missing key and for an entry that is not a list. The result points
// into the shared dictionary and is valid only while that entry stays in place.
const qe::ValueVector* namesUnder(const char* key) {
    const qe::ValueMap& dictionary = KXSharedData::getSharedInstance()->cardDictionary;
    auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.getType() != qe::Value::Type::VECTOR) return nullptr;
    return &it->second.asValueVector();
}

// Order and length are kept, so index k still means entry k of the list.
std::vector<std::string> texts(const qe::ValueVector& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const qe::Value& v : values) out.push_back(v.asString());
    return out;
}

}  // namespace

// Static, so it can run before any layer exists. It stops at the first problem; the size is
// checked before the names are parsed, and the picture files come last.
std::string KXGameplay::cardContentProblem() {
    const qe::ValueVector* board = namesUnder("BoardCards");
    if (!board) return "card.plist has no \"BoardCards\" list";
    if (board->size() < static_cast<size_t>(kBoardCellCount))
        return "\"BoardCards\" in card.plist holds " + std::to_string(board->size()) +
               " names; the board needs " + std::to_string(kBoardCellCount);
    const std::vector<std::string> boardNames = texts(*board);
    if (!rules::BoardState::fromNames(boardNames))
        return "\"BoardCards\" in card.plist holds a name that is not a card";
    const qe::ValueVector* pile = namesUnder("CardsInHand");
    if (!pile || pile->empty()) return "card.plist has no \"CardsInHand\" cards";
    std::vector<std::string> pictures = {"cards_new/Back.png"};
    // Names beyond the first 100 get no cell, so their pictures are not required; for the draw
    // pile every name counts.
    for (size_t k = 0; k < static_cast<size_t>(kBoardCellCount); ++k)
        pictures.push_back("cards_new/" + boardNames[k] + ".png");
    for (const std::string& name : texts(*pile)) pictures.push_back("cards_new/" + name + ".png");
    for (const std::string& picture : pictures)
        if (!qe::FileUtils::getInstance().isFileExist(picture))
            return "the card picture \"" + picture + "\" is missing";
    return {};
}

bool KXGameplay::loadCards() {
    const qe::ValueVector* list = namesUnder("BoardCards");
    if (!list || list->size() < static_cast<size_t>(kBoardCellCount)) return false;
    const std::vector<std::string> names = texts(*list);
    auto state = rules::BoardState::fromNames(names);
    if (!state) return false;
    boardState = *state;
    for (int k = 0; k < kBoardCellCount; ++k) {
        // Board cells get the ids 1 to 100, clear of the pile cards, which start at 201. A tap on
        // a cell goes to card_compair, a tap on a pile card to hand_card_selected.
        Card* cell = Card::create(names[static_cast<size_t>(k)], k + 1,
                                  [this](qe::Ref* s) { card_compair(s); });
        if (!cell) {
            qe::log("Board cell %d \"%s\" has no picture", k + 1,
                    names[static_cast<size_t>(k)].c_str());
            return false;
        }
        // The list runs along y first: k = 37 goes to board[3][7] and has cardId 38.
        board[static_cast<size_t>(k / 10)][static_cast<size_t>(k % 10)] = cell;
    }
    return true;
}

// The deck holds the rules' view of the cards, pileCards_ the nodes shown on screen; cardId links
// the two. Names and deck entries are matched by position, so the deck must still be in list order
// here, before anything is drawn.
bool KXGameplay::completeDeck() {
    const qe::ValueVector* list = namesUnder("CardsInHand");
    if (!list) return false;
    const std::vector<std::string> names = texts(*list);
    fullCardDeck = rules::Deck::fromNames(names);
    pileCards_.clear();
    pileCards_.reserve(names.size());
    for (const rules::HandCard& entry : fullCardDeck.cards()) {
        const size_t k = pileCards_.size();
        Card* card =
            Card::create(names[k], entry.cardId, [this](qe::Ref* s) { hand_card_selected(s); });
        if (!card) {
            qe::log("Pile card \"%s\" has no picture", names[k].c_str());
            return false;
        }
        // The jack flags come from the rules' entry, so the node and the rules cannot disagree
        // about a card.
        card->jack(entry.flags.isJack);
        card->oneEyeJack(entry.flags.isOneEyeJack);
        card->twoEyeJack(entry.flags.isTwoEyeJack);
        // This reference keeps the card alive while it has no parent node, as in the pile, in the
        // computer's hand or after being played.
        pileCards_.emplace_back(card);
    }
    return true;
}

// The id is the index plus 201: 205 gives index 4. Ids of board cells fall below the range and
// give nullptr.
Card* KXGameplay::pileCard(int cardId) const {
    const int k = cardId - rules::kFirstPileCardId;
    if (k < 0 || k >= static_cast<int>(pileCards_.size())) return nullptr;
    return pileCards_[static_cast<size_t>(k)].get();
}

// Coordinates off the board give nullptr, which putChip and takeChip rely on as their range check.
Card* KXGameplay::cellAt(int x, int y) const {
    if (!rules::onBoard(x, y)) return nullptr;
    return board[static_cast<size_t>(x)][static_cast<size_t>(y)];
}

// Needs the cells from loadCards and the background from buildTable; the size of the first cell
// serves for all of them.
void KXGameplay::cardsOnTable() {
    const qe::Size cell = board[0][0]->getContentSize();
    const qe::Vec2 table = tableBackground->getPosition();
    const qe::Size tableSize = tableBackground->getContentSize();
    boardMenu = qe::Menu::create();
    boardMenu->setPosition(0, 0);
    for (int x = 0; x < rules::kBoardSide; ++x) {
        for (int y = 0; y < rules::kBoardSide; ++y) {
            Card* card = cellAt(x, y);
            card->setRotation(90);
            // The cards are turned by 90 degrees, so their height runs along x and their width
            // along y, with y counted downward. For a card of 100 by 140 at scale 0.4 the columns
            // are 56 apart and the rows 40; column 2 is centred 28 + 112 = 140 right of the grid's
            // left edge.
            const qe::Vec2 target{table.x - 0.45f * tableSize.width +
                                      0.5f * kCardScale * cell.height +
                                      x * kCardScale * cell.height,
                                  table.y + 0.435f * tableSize.height -
                                      0.5f * kCardScale * cell.width - y * kCardScale * cell.width};
            card->cardAnimation(kCardScale, target, x + y);
            card->chipData(false, 0);
            card->inSequence(false);
            boardMenu->addChild(card, 10, rules::boardNodeTag(x, y));
        }
    }
    boardLayer->addChild(boardMenu, 3);
}

// The card leaves the deck but stays in pileCards_, so pileCard still finds it after the draw.
Card* KXGameplay::shuffleDeck() {
    std::optional<rules::HandCard> drawn = fullCardDeck.drawRandom(random());
    return drawn ? pileCard(drawn->cardId) : nullptr;
}

std::vector<Card*> KXGameplay::divideCardsToPlayer(int n) {
    std::vector<Card*> hand;
    for (const rules::HandCard& drawn :
         fullCardDeck.dealHand(static_cast<size_t>(std::max(n, 0)), random()))
        if (Card* card = pileCard(drawn.cardId)) hand.push_back(card);
    return hand;
}

// Rebuilds the whole hand menu, because a card's place and tag depend on its index and shift when
// a card leaves. The cards are first taken out of the old menu, as a node can have only one
// parent.
void KXGameplay::arrangePlayerCards(const std::vector<Card*>& hand) {
    if (handMenu) {
        for (Card* card : hand)
            if (card->getParent() == handMenu) card->removeFromParent();
        handMenu->removeFromParent();
    }
    handMenu = qe::Menu::create();
    handMenu->setPosition(0, 0);
    boardLayer->addChild(handMenu, 12);
    // The tag named a position in the old menu and could now point at another card.
    highlightedTag = -1;
    for (size_t k = 0; k < hand.size(); ++k) {
        Card* card = hand[k];
        const qe::Size size = card->getContentSize();
        // A chosen card may still be pulsing, and a running action would overwrite the scale set
        // below.
        card->stopAllActions();
        card->setRotation(0);
        // 0.2 is half of the scaled width, so the first card's left edge lies at 0.45 of the
        // board. With a board 1000 wide and cards 100 wide, the centres are at 470, 510, 550 and
        // so on.
        card->updateCard(kCardScale, {0.45f * boardWidth + 0.2f * size.width +
                                          static_cast<float>(k) * kCardScale * size.width,
                                      0.32f * size.height});
        if (card->getParent()) card->removeFromParent();
        handMenu->addChild(card, 10, rules::handNodeTag(static_cast<int>(k)));
    }
}

// Compares the pointers themselves, and a null card counts as not in the hand.
bool KXGameplay::inHand(const std::vector<Card*>& hand, const Card* card) const {
    return card && std::find(hand.begin(), hand.end(), card) != hand.end();
}

// Matches by cardId and does nothing if the hand lacks the card. Offline, addCardInHand decides by
// currentTurn who gets the replacement, so this must run while the turn still names the player
// whose hand was passed.
void KXGameplay::removeMatchedCard(std::vector<Card*>& hand, Card* card) {
    auto it = std::find_if(hand.begin(), hand.end(),
                           [card](const Card* c) { return c->cardId == card->cardId; });
    if (it == hand.end()) return;
    playSound("sounds/chip1.mp3");
    Card* played = *it;
    hand.erase(it);
    if (played->getParent()) played->removeFromParent();
    if (selectedCard == played) selectedCard = nullptr;
    // With an empty pile the hand stays one card shorter, and offline the switch of the active
    // seat and the clock reset in addCardInHand are skipped too.
    if (!fullCardDeck.empty()) addCardInHand(0);
}

void KXGameplay::addCardInHand(int) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    if (isOnline()) {
        if (!nextCardSprite || !nextCard) return;
        playerHand.push_back(nextCard);
        arrangePlayerCards(playerHand);
        KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
        showNextCard(bridge->currentPlayerTurn == bridge->myTurn);
        return;
    }
    if (!nextCard) return;
    // currentTurn still names the player who has just moved: that player takes the next card,
    // while the other seat is marked active and both clocks restart.
    if (shared->currentTurn == rules::kLocalTurnLabel) {
        playerHand.push_back(nextCard);
        localSeat->active(false);
        computerSeat->active(true);
        moveSeconds = kMoveSeconds;
        localSeat->setCounter(kMoveSeconds);
        computerSeat->setCounter(kMoveSeconds);
        arrangePlayerCards(playerHand);
        // The old picture must be removed here, because offline showNextCard drops the pointer
        // without detaching the sprite, which would then stay on the table.
        if (nextCardSprite) nextCardSprite->removeFromParent();
        nextCardSprite = nullptr;
        showNextCard(false);
    } else if (shared->currentTurn == rules::kComputerTurnLabel) {
        // The computer's hand is not laid out, so no menu is rebuilt. The following card is shown
        // openly because the local player moves next; after a local move it stays hidden.
        computerHand.push_back(nextCard);
        localSeat->active(true);
        computerSeat->active(false);
        moveSeconds = kMoveSeconds;
        localSeat->setCounter(kMoveSeconds);
        computerSeat->setCounter(kMoveSeconds);
        if (nextCardSprite) nextCardSprite->removeFromParent();
        nextCardSprite = nullptr;
        showNextCard(true);
    }
}

// Offline this also draws the next card; online it shows the nextCard already set. An empty pile
// leaves nextCard null, so later calls to addCardInHand add nothing.
void KXGameplay::showNextCard(bool visible) {
    if (!isOnline()) {
        nextCardSprite = nullptr;
        nextCard = shuffleDeck();
    }
    if (!nextCard) return;
    if (nextCardSprite) nextCardSprite->removeFromParent();
    nextCardSprite = qe::Sprite::create(Card::pictureOf(nextCard->suit, nextCard->number));
    if (!nextCardSprite) return;
    nextCardSprite->setPosition(deckPile ? deckPile->getPosition() : qe::Vec2{});
    nextCardSprite->setScale(kCardScale);
    nextCardSprite->setVisible(visible);
    boardLayer->addChild(nextCardSprite, 4);
    // A card placed while hidden is not recorded, so the list holds just what could be seen.
    if (visible) shownFaceUp_.push_back(nextCard->cardId);
}

void KXGameplay::putChip(int x, int y, int chip) {
    Card* cell = cellAt(x, y);
    // The rules' board is asked first. If it refuses the chip the cell stays untouched, which
    // keeps the two in agreement.
    if (!cell || !boardState.placeChip(x, y, chip)) return;
    if (const rules::SeatColour* colour = rules::colourOfChip(chip))
        cell->placeChip(qe::Sprite::create(std::string(colour->chipPicture)));
    cell->chipData(true, chip);
}

// Clears the rules' board, the cell's data and the chip picture together. The picture is found by
// its tag, so the cell needs no pointer to it.
void KXGameplay::takeChip(int x, int y) {
    Card* cell = cellAt(x, y);
    if (!cell) return;
    boardState.removeChip(x, y);
    cell->chipData(false, 0);
    cell->removeChildByTag(Card::kChipTag);
}
