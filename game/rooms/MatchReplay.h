#pragma once
// The viewer of a room's finished matches: a layer that its opener (the rooms screen) adds
// on top of itself. It asks the backend for the matches the room keeps, shows the latest
// one's board as the stored records leave it after each move, and steps through them: back,
// forward, and play (one move a second), with the move number, the mover and the card played,
// the seats with their colours and the result. Several kept matches are switched between
// with the two arrows beside the date. The board is the gameplay table's: the cells' card
// pictures in the same layout and the chips of the seats' colours; the frames come from the
// pure rules (core/rules/room_match.h), which check the lists before anything is drawn.
// Arabic mirrors the layout.
#include <string>
#include <vector>

#include "core/rules/room_match.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace qe {
class Label;
}

class MatchReplay : public qe::Layer {
  public:
    static MatchReplay* create(const std::string& roomId);
    using qe::Layer::init;
    bool init(const std::string& roomId);
    ~MatchReplay() override;

    void closeBtn(qe::Ref* sender);
    void stepBack(qe::Ref* sender);
    void stepForward(qe::Ref* sender);
    void playPause(qe::Ref* sender);
    void previousMatch(qe::Ref* sender);  // the one kept after the shown one (newer)
    void nextMatch(qe::Ref* sender);      // the one kept before it (older)

    // Shows the board after move `move` (0: before the first), clamped to the match.
    void showMove(int move);
    int move() const { return move_; }
    int moves() const {
        return replay_.frames.empty() ? 0 : static_cast<int>(replay_.frames.size()) - 1;
    }
    bool playing() const { return playing_; }
    int shownMatch() const { return matchIndex_; }
    int matchCount() const { return static_cast<int>(matches_.size()); }
    // The chip on board cell (x, y) in the move on show, 0 for none.
    int chipAt(int x, int y) const;

    static constexpr float kPlaySeconds = 1.0f;
    static constexpr int kChipTag = 1;

    struct Summary {
        std::string id;
        long long endedAt = 0;
        int winnerChip = 0;
        int moves = 0;
        std::vector<std::string> names;
    };

  private:
    void matchesArrived();
    void matchArrived();
    void requestMatch(int index);
    void showStatus(const std::string& text);
    void buildFrame();
    void buildBoard();
    void buildPanel();
    void updatePanel();
    void stopPlaying();
    float mx(float x) const;  // a left-to-right x mirrored in Arabic

    std::string roomId_;
    std::vector<Summary> matches_;
    int matchIndex_ = 0;
    std::vector<std::string> names_;
    quintara::rules::RoomReplay replay_;
    int move_ = 0;
    bool playing_ = false;
    bool rtl_ = false;

    qe::Label* status_ = nullptr;
    qe::Node* board_ = nullptr;       // the 100 cells, board[x][y] at child tag x * 10 + y
    std::vector<qe::Sprite*> cells_;  // by x * 10 + y
    std::vector<std::string> faces_;  // their card pictures
    qe::Node* panel_ = nullptr;       // seats, result, move and controls
    qe::Label* moveLabel_ = nullptr;
    qe::Label* moverLabel_ = nullptr;
    qe::Sprite* moveCard_ = nullptr;
    qe::Label* matchLabel_ = nullptr;
    qe::MenuItem* playItem_ = nullptr;
    qe::MenuItem* pauseItem_ = nullptr;
    qe::MenuItem* backItem_ = nullptr;
    qe::MenuItem* forwardItem_ = nullptr;
};
