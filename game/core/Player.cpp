/*
 * Builds one seat out of child nodes and keeps them laid out as its colour, photo, name and level
 * change. `init` makes the lasting parts and places them by fractions of the seat picture's size;
 * the other methods replace or move single parts. The name label is the anchor of the text side:
 * the level and the tally take their places from it. The tally is redrawn from the remembered
 * count, so a change of colour, name or side calls `showSequences(sequencesShown_)` again.
 */
#include "game/core/Player.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/rules/seating.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"

namespace {
constexpr qe::Color3B kSeatTextColour{255, 192, 40};
// One stencil corner per degree: the loop in `showInCircle` uses its counter directly as the
// angle.
constexpr int kStencilPoints = 360;
constexpr int kTallySlots = 3;
constexpr const char* kEmptySlot = "playEnviornment/dimmedChip.png";

}  // namespace

// Only these two exact words are looked up as translation keys, so a person's name passes through
// untouched.
std::string Player::shownName(const std::string& name) {
    if (name != "You" && name != "Computer") return name;
    return LanguageManager::getInstance()->getStringForKey(name);
}

Player* Player::create(int tag) {
    auto* seat = new Player();
    if (!seat->init(tag)) {
        delete seat;
        return nullptr;
    }
    seat->autorelease();
    return seat;
}

// Only a missing seat picture makes this fail; the counter plate and the pile are left out when
// their pictures do not load. The seat starts hidden, so whoever creates it has to show it.
bool Player::init(int tag) {
    seatTag = tag;
    if (!initWithFile("playEnviornment/player_unavailable.png")) return false;
    // Read after `initWithFile`, which gives the seat its size; the positions below are fractions
    // of it.
    const qe::Size size = getContentSize();

    counterPlate = qe::Sprite::create("playEnviornment/counter_table.png");
    if (counterPlate) {
        counterPlate->setScale(0.5f);
        counterPlate->setPosition(0.2f * size.width, 0.8f * size.height);
        addChild(counterPlate, 2);
    }
    if (qe::Sprite* pile = qe::Sprite::create("playEnviornment/bundle4.png")) {
        pile->setPosition(size.width, 0.5f * size.height);
        addChild(pile, 1);
    }
    counterLabel = qe::Label::createWithTTF("30", "fonts/High School USA Serif.ttf", 10);
    counterLabel->setColor(kSeatTextColour);
    counterLabel->setPosition(0.2f * size.width, 0.8f * size.height);
    addChild(counterLabel, 3);
    nameLabel = qe::Label::createWithTTF("", "fonts/TheSans-Bold.ttf", 10);
    nameLabel->setColor(kSeatTextColour);
    nameLabel->setPosition(1.25f * size.width, 0.12f * size.height);
    addChild(nameLabel, 2);
    sequenceTally = qe::Node::create();
    sequenceTally->setPosition(1.25f * size.width, -0.12f * size.height);
    addChild(sequenceTally, 2);
    setVisible(false);
    return true;
}

// Anchoring at the right edge makes a longer text grow leftwards, away from the photo. The flag
// keeps later calls of `playerName`, `playerLevel` and `showSequences` on this side.
void Player::labelsBeforePhoto() {
    labelsLeft_ = true;
    const qe::Size size = getContentSize();
    nameLabel->setAnchorPoint({1, 0.5f});
    nameLabel->setPositionX(-0.1f * size.width);
    if (levelLabel) {
        levelLabel->setAnchorPoint({1, 0});
        levelLabel->setPositionX(nameLabel->getPositionX());
    }
    showSequences(sequencesShown_);
}

// An unknown colour returns before anything is removed, so the seat keeps the ring and chip it
// had.
void Player::playerColor(const std::string& colour) {
    const quintara::rules::SeatColour* entry = quintara::rules::colourNamed(colour);
    if (!entry) return;
    const qe::Size size = getContentSize();
    if (seatIndicator) seatIndicator->removeFromParent();
    if (chipIcon) chipIcon->removeFromParent();
    seatIndicator = qe::Sprite::create(std::string(entry->indicatorPicture));
    chipIcon = qe::Sprite::create(std::string(entry->chipPicture));
    if (seatIndicator) {
        seatIndicator->setPosition(size.width / 2, size.height / 2);
        // The new ring takes over the remembered turn state, so a change of colour does not switch
        // the highlight on or off.
        seatIndicator->setVisible(isActive);
        addChild(seatIndicator, -1);
    }
    // Has to be set before the redraw below, which draws the earned slots with this picture.
    chipPicture_ = entry->chipPicture;
    showSequences(sequencesShown_);
    if (chipIcon) {
        chipIcon->setPosition(0.2f * size.width, 0.2f * size.height);
        chipIcon->setScale(0.6f);
        addChild(chipIcon, 2);
    }
}

// Clips the picture to a circle of 0.3 seat widths around the seat's centre and puts it in place
// of the former photo. A null picture leaves the former photo standing.
void Player::showInCircle(qe::Sprite* picture) {
    if (!picture) return;
    const float width = getContentSize().width;
    const qe::Vec2 centre{width / 2, getContentSize().height / 2};
    const float radius = 0.3f * width;
    std::vector<qe::Vec2> circle;
    circle.reserve(kStencilPoints);
    for (int degree = 0; degree < kStencilPoints; ++degree) {
        const double a = degree * std::numbers::pi / 180.0;
        circle.push_back({centre.x + radius * static_cast<float>(std::cos(a)),
                          centre.y + radius * static_cast<float>(std::sin(a))});
    }
    qe::DrawNode* stencil = qe::DrawNode::create();
    const qe::Color4F white{1, 1, 1, 1};
    stencil->drawPolygon(circle, white, 0, white);
    qe::ClippingNode* clip = qe::ClippingNode::create(stencil);
    clip->setInverted(false);
    clip->setAlphaThreshold(1);
    if (photo_) photo_->removeFromParent();
    photo_ = clip;
    addChild(clip, 1);
    const float pictureWidth = picture->getContentSize().width;
    // Makes the picture as wide as the circle: on a seat 100 wide a picture of 200 gets scale 0.3
    // and is drawn 60 wide, twice the radius of 30. A width of 0 would divide by zero.
    if (pictureWidth > 0) picture->setScale(0.6f * width / pictureWidth);
    // The negative anchor moves the picture right and up by 0.33 of its own drawn size. On a seat
    // 100 wide that is 0.33 * 60 = 19.8, about where the circle begins (50 - 30 = 20). Scale and
    // anchor therefore have to change together.
    picture->setAnchorPoint({-0.33f, -0.33f});
    picture->setPosition(0, 0);
    clip->addChild(picture, 10);
}

void Player::playerImage(const std::string& path) {
    qe::Sprite* picture = qe::Sprite::create(path);
    if (!picture) picture = qe::Sprite::create("sir.png");
    showInCircle(picture);
}

// Makes a new sprite on the same texture, so the sprite passed in stays where it is in its own
// scene.
void Player::playerImageOfRoom(qe::Sprite* sprite) {
    if (!sprite || !sprite->getTexture()) return;
    showInCircle(qe::Sprite::createWithTexture(sprite->getTexture()));
}

void Player::playerName(const std::string& text) {
    // Keeps the untranslated text; only the label shows the translation.
    name = text;
    const std::string shown = shownName(text);
    if (qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE") && shown != text) {
        // Arabic letters need the shaping system-font label.
        qe::Label* label = qe::Label::createWithSystemFont(shown, "fonts/TheSans-Bold.ttf", 11);
        label->setColor(kSeatTextColour);
        // Copied before the old label is removed, so that the side chosen by `labelsBeforePhoto`
        // and the height set by `playerLevel` carry over to the new one.
        label->setAnchorPoint(nameLabel->getAnchorPoint());
        label->setPosition(nameLabel->getPosition());
        nameLabel->removeFromParent();
        nameLabel = label;
        addChild(nameLabel, 2);
    } else {
        nameLabel->setString(shown);
    }
    if (labelsLeft_) {
        // Between the screen's left edge and the photo: a long name is drawn smaller.
        const float end = -0.1f * getContentSize().width;
        // The screen distance of one unit of the seat, needed because the seat may be scaled. With
        // the name's end 60 from the visible edge and 0.5 per unit, the room is 120 units, and a
        // name 150 wide gets scale 0.8.
        const float perPoint =
            convertToWorldSpace({end + 1, 0}).x - convertToWorldSpace({end, 0}).x;
        const float room =
            (convertToWorldSpace({end, 0}).x - qe::Director::getInstance().getVisibleOrigin().x) /
            std::max(0.01f, perPoint);
        const float width = nameLabel->getContentSize().width;
        // The scale goes back to 1 for a name that fits, since the label may still be shrunk from
        // a longer one. Without positive room the name also stays at full size.
        nameLabel->setScale(width > room && room > 0 ? room / width : 1.f);
    }
    showSequences(sequencesShown_);
}

// Rebuilds the row from nothing and remembers the count for later redraws. A count above three
// fills the three slots; zero or less leaves them dimmed.
void Player::showSequences(int count) {
    if (!sequenceTally) return;
    sequencesShown_ = count;
    sequenceTally->removeAllChildren();
    // In a row just after the name, or (the local seat, whose hand lies after its name) ending
    // just before the photo.
    const float width = getContentSize().width;
    const float slotWidth = 0.24f * width;
    // Each slot takes 1.1 times its width: on a seat 100 wide the slots are 24 wide, 26.4 apart,
    // and the row is 79.2 long.
    const float rowWidth = kTallySlots * 1.1f * slotWidth;
    const float afterName =
        nameLabel->getPositionX() + nameLabel->getContentSize().width / 2 + 0.1f * width;
    if (labelsLeft_) {
        // Under the name, ending where it ends.
        sequenceTally->setPosition(nameLabel->getPositionX() - rowWidth,
                                   nameLabel->getPositionY() - 0.3f * getContentSize().height);
    } else {
        // The name is centred on its position here, so half its width leads to its end. On a seat
        // 100 wide a name 60 wide at 125 puts the row at 125 + 30 + 10 = 165; before the photo it
        // runs from -84.2 to -5.
        sequenceTally->setPosition(tallyBeforePhoto ? -0.05f * width - rowWidth : afterName,
                                   nameLabel->getPositionY());
    }
    for (int i = 0; i < kTallySlots; ++i) {
        // Without a colour there is no chip to draw, so earned slots look empty until
        // `playerColor` redraws them.
        const bool earned = i < count && !chipPicture_.empty();
        qe::Sprite* slot = qe::Sprite::create(earned ? chipPicture_ : std::string(kEmptySlot));
        if (!slot) continue;
        const float w = slot->getContentSize().width;
        if (w > 0) slot->setScale(slotWidth / w);
        slot->setPosition((static_cast<float>(i) + 0.5f) * 1.1f * slotWidth, 0);
        sequenceTally->addChild(slot);
    }
}

void Player::playerLevel(const std::string& text) {
    const qe::Size size = getContentSize();
    // Heights start from this fixed value, not from the label's present place, so repeated calls
    // do not push the name higher each time.
    const float nameY = 0.12f * size.height;  // where the name stands without a level
    if (text.empty()) {
        if (levelLabel) levelLabel->setVisible(false);
        nameLabel->setPositionY(nameY);
        return;
    }
    if (!levelLabel) {
        // The factory's label, so that Arabic is drawn with the shaping system font.
        levelLabel = KXResouceHelper::getSharedInstance()->nodeLabel(
            "", kSeatTextColour, "fonts/TheSans-Plain.ttf", 8, 0, 0);
        if (!levelLabel) return;
        // `labelsBeforePhoto` may have run before this label existed, so its alignment is chosen
        // here too.
        levelLabel->setAnchorPoint({labelsLeft_ ? 1.f : 0.5f, 0});
        addChild(levelLabel, 2);
    }
    // Set before the height is measured below, because the label's size follows its text.
    levelLabel->setString(text);
    levelLabel->setVisible(true);
    // The level takes the bottom of the name's place and the name moves up above it, so
    // that nothing reaches lower than the name alone did (the board lies below the seat).
    const float bottom = nameY - 0.5f * nameLabel->getContentSize().height;
    const float levelHeight = levelLabel->getContentSize().height;
    levelLabel->setPosition(nameLabel->getPositionX(), bottom);
    // On a seat 100 high with a name 14 high and a level 10 high, the level spans 5 to 15 and the
    // name's centre moves from 12 to 22, so the name spans 15 to 29.
    nameLabel->setPositionY(nameY + levelHeight);
}

void Player::playerPos(float scale, const qe::Vec2& position) {
    setScale(scale);
    setPosition(position);
}

// The state is kept even without a ring; `playerColor` applies it when it makes one.
void Player::active(bool flag) {
    if (seatIndicator) seatIndicator->setVisible(flag);
    isActive = flag;
}

void Player::showCounter(bool flag) {
    if (counterPlate) counterPlate->setVisible(flag);
    counterLabel->setVisible(flag);
}

void Player::setCounter(int seconds) {
    counterLabel->setString(std::to_string(seconds));
}
