#pragma once
// One card picture of a match: a board cell (ids 1..100) or a card of the draw pile and the
// hands (ids 201 upward). A tappable sprite item; its disabled picture is the card's back.
#include <string>

#include "core/rules/hand_card.h"
#include "engine/scene/Menu.h"

namespace qe {
class Action;
class Sprite;
}  // namespace qe

class Card : public qe::MenuItemSprite {
  public:
    // The tag of the chip sprite (and of the sequence marker) on a cell.
    static constexpr int kChipTag = 9999;

    // nullptr when a picture of the card is missing.
    static Card* create(const std::string& name, int id, const qe::MenuCallback& callback);
    bool init(const std::string& name, int id, const qe::MenuCallback& callback);

    void updateCard(float scale, const qe::Vec2& position);
    // Starts the deal flight from the deal origin to `target`, lasting 0.12 s x `step`.
    void cardAnimation(float scale, const qe::Vec2& target, int step);
    void chipData(bool hasChip, int chipOwner);
    // Puts `sprite` at the centre of the card as the child tagged 9999.
    void placeChip(qe::Sprite* sprite);
    void isfFlipped(bool value) { isFlipped = value; }
    void jack(bool value) { isJack = value; }
    void oneEyeJack(bool value) { isOneEyeJack = value; }
    void twoEyeJack(bool value) { isTwoEyeJack = value; }
    void inSequence(bool value) { isInSequence = value; }

    // The name as written in the content files ("c 11").
    std::string cardName() const;
    // The card as the pure rules see it: name, id and jack flags.
    quintara::rules::HandCard handCard() const;
    // The picture of a card name: "cards_new/%s %d.png".
    static std::string pictureOf(const std::string& suit, int number);

    std::string suit;
    int number = 0;
    int cardId = 0;
    bool hasChip = false;
    int chipOwner = 0;
    bool isJack = false;
    bool isOneEyeJack = false;
    bool isTwoEyeJack = false;
    bool isInSequence = false;
    bool isFlipped = false;
    qe::Action* moveAction = nullptr;  // kept, not owned
};
