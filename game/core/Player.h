#pragma once
// One seat at the table: the round player picture with the seat's colour ring, the seat's
// chip, the move counter, the name (the local player's and the computer's in the player's
// language) and a tally of the side's sequences.
#include <string>

#include "engine/scene/Sprite.h"

namespace qe {
class Label;
}

class Player : public qe::Sprite {
  public:
    // nullptr when the seat's pictures are missing.
    static Player* create(int tag);
    bool init(int tag);

    // "Green", "Blue" or "Red": the ring and the chip of that colour; any other text adds nothing.
    void playerColor(const std::string& colour);
    // The picture at `path` in the circle; "sir.png" when it cannot be loaded.
    void playerImage(const std::string& path);
    // The circle filled with the texture of an already loaded sprite.
    void playerImageOfRoom(qe::Sprite* sprite);
    void playerName(const std::string& text);
    // A smaller line under the name (the computer's level); empty hides it.
    void playerLevel(const std::string& text);
    // The names the game gives seats ("You", "Computer") in the player's language; people's
    // names unchanged.
    static std::string shownName(const std::string& name);
    void playerPos(float scale, const qe::Vec2& position);
    void chipNum(int n) { chipNumber = n; }
    void playerId(int n) { playerId_ = n; }
    int getPlayerId() const { return playerId_; }
    // Shows or hides the ring; the seat must have its colour first.
    void active(bool flag);
    void showCounter(bool flag);
    // Writes the seconds left on the counter ("%0d").
    void setCounter(int seconds);
    // Fills the first `count` of the three sequence slots with the seat's chip.
    void showSequences(int count);

    qe::Sprite* seatIndicator = nullptr;
    qe::Sprite* chipIcon = nullptr;
    qe::Sprite* counterPlate = nullptr;
    bool isActive = false;
    int seatTag = 0;
    int chipNumber = 0;
    qe::Label* counterLabel = nullptr;
    qe::Label* nameLabel = nullptr;
    qe::Label* levelLabel = nullptr;    // made on the first playerLevel with a text
    qe::Node* sequenceTally = nullptr;  // three slots beside the name
    bool tallyBeforePhoto = false;      // the tally left of the seat instead
    std::string name;
    // Name, level and tally on the photo's left, ending just before it (the seat on the
    // board's left edge, whose right side lies over the board).
    void labelsBeforePhoto();

  private:
    void showInCircle(qe::Sprite* picture);
    int playerId_ = 0;
    std::string chipPicture_;
    int sequencesShown_ = 0;
    bool labelsLeft_ = false;
    qe::Node* photo_ = nullptr;  // the clipping node of the current picture
};
