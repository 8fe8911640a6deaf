/*
 * Builds a playing card as a menu item from its written name, and holds the match state that the
 * rules and the table need. The name is parsed once into suit and number, and both the picture
 * path and the rules' view of the card are derived from those two. The remaining methods place the
 * card, fly it in from the deal and put a chip on it.
 */
#include "game/core/Card.h"

#include "core/rules/card_name.h"
#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"

namespace rules = quintara::rules;

// The card is autoreleased, so a caller that wants to keep it must add it to a parent or retain
// it.
Card* Card::create(const std::string& name, int id, const qe::MenuCallback& callback) {
    auto* card = new Card();
    if (!card->init(name, id, callback)) {
        delete card;
        return nullptr;
    }
    card->autorelease();
    return card;
}

bool Card::init(const std::string& name, int id, const qe::MenuCallback& callback) {
    const rules::CardName parsed = rules::parseCardName(name);
    // A zero suit becomes an empty string, not a string holding one zero byte; handCard turns it
    // back into zero.
    suit = parsed.suit ? std::string(1, parsed.suit) : std::string();
    number = parsed.number;
    cardId = id;
    const std::string face = pictureOf(suit, number);
    // The same face is loaded twice because normal and selected are separate child nodes, and a
    // node can have only one parent.
    qe::Sprite* normal = qe::Sprite::create(face);
    qe::Sprite* selected = qe::Sprite::create(face);
    qe::Sprite* disabled = qe::Sprite::create("cards_new/Back.png");
    if (!normal || !selected || !disabled) return false;
    return initWithImages(normal, selected, disabled, callback);
}

std::string Card::pictureOf(const std::string& suit, int number) {
    return "cards_new/" + suit + " " + std::to_string(number) + ".png";
}

std::string Card::cardName() const {
    return suit + " " + std::to_string(number);
}

rules::HandCard Card::handCard() const {
    rules::HandCard card;
    card.name = {suit.empty() ? '\0' : suit[0], number};
    card.cardId = cardId;
    card.flags = {isJack, isOneEyeJack, isTwoEyeJack};
    return card;
}

void Card::updateCard(float scale, const qe::Vec2& position) {
    setScale(scale);
    setPosition(position);
}

// The card jumps to the deal origin, a tenth across and seven tenths up the visible area, and then
// moves. A larger `step` flies longer: step 5 takes 0.6 s.
void Card::cardAnimation(float scale, const qe::Vec2& target, int step) {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    setScale(scale);
    setPosition(origin.x + 0.1f * visible.width, origin.y + 0.7f * visible.height);
    moveAction = runAction(qe::MoveTo::create(0.12 * step, target));
}

void Card::chipData(bool chip, int owner) {
    hasChip = chip;
    chipOwner = owner;
}

// The position is in the card's own unscaled space, so the chip stays centred and scales with the
// card. A chip already there is not removed.
void Card::placeChip(qe::Sprite* sprite) {
    if (!sprite) return;
    sprite->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    sprite->setTag(kChipTag);
    sprite->setScale(1.0f);
    addChild(sprite, 1);
}
