/*
 * Fetches the finished matches of a room and plays one of them back move by move. init subscribes
 * to two notices and asks for the list; matchesArrived parses it and requests the first match;
 * matchArrived has the rules code turn the deal and the move records into a list of positions.
 * After that the buttons change just the position or the match on show, and showMove and
 * updatePanel draw from the stored frames. While a match is being fetched the frames are empty,
 * which makes the drawing and playing methods return early. Horizontal positions are worked out
 * for left-to-right reading and mirrored by mx.
 */
#include "game/rooms/MatchReplay.h"

#include <algorithm>
#include <ctime>

#include "core/rules/board_coords.h"
#include "core/rules/card_name.h"
#include "core/rules/seating.h"
#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/core/Card.h"
#include "game/core/KXSharedData.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;
namespace rules = quintara::rules;

namespace {

constexpr float kMargin = 6;
constexpr float kButtonScale = 1.1f;
constexpr float kMoveCardScale = 0.35f;  // the card of the move beside its mover
constexpr int kPanelZ = 3;
constexpr qe::Color3B kWhite{255, 255, 255};
constexpr const char* kSequenceFace = "cards_new/Back.png";  // a sequence's cells, as in play
// The timer is started and stopped by this name, so both calls have to use the same one.
constexpr const char* kPlayKey = "replayPlay";

// A missing key and a value that is not a list both give an empty result, so callers have to check
// what they got.
std::vector<std::string> namesUnder(const char* key) {
    std::vector<std::string> out;
    const qe::ValueMap& dictionary = KXSharedData::getSharedInstance()->cardDictionary;
    auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.getType() != qe::Value::Type::VECTOR) return out;
    for (const qe::Value& v : it->second.asValueVector()) out.push_back(v.asString());
    return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
    return KXSharedData::splitBeforSlash(text, separator);
}

long long number(const std::string& text) {
    return rules::readDecimal(text);
}

std::string dateOf(long long seconds) {
    // The day is taken in UTC, so it is the same on devices in different time zones and may differ
    // from the local date. tm_year counts from 1900 and tm_mon from 0, hence the additions: 86400
    // becomes "1970-01-02".
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm day{};
    gmtime_r(&t, &day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1,
                  day.tm_mday);
    return text;
}

// A localised pattern with its first "%d" and "%d" (or "%s") filled in, never through printf.
std::string fill(std::string pattern, const std::vector<std::string>& values) {
    // Values go in from left to right: "Move %d of %d" with "3" and "12" becomes "Move 3 of %d"
    // and then "Move 3 of 12". A percent sign followed by another character is stepped over, and
    // values without a placeholder left are dropped.
    for (const std::string& v : values) {
        size_t at = pattern.find('%');
        while (at != std::string::npos && at + 1 < pattern.size() && pattern[at + 1] != 'd' &&
               pattern[at + 1] != 's')
            at = pattern.find('%', at + 1);
        if (at == std::string::npos || at + 1 >= pattern.size()) break;
        pattern.replace(at, 2, v);
    }
    return pattern;
}

qe::MenuItemSprite* button(const std::string& picture, const qe::MenuCallback& cb) {
    // buildPanel works out the width of the controls with the same product of scales, so a change
    // here has to be made there too.
    const float scale = screenScale() * kButtonScale;
    return KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(picture, "", "", scale, scale,
                                                                      0, 0, cb);
}

}  // namespace

MatchReplay* MatchReplay::create(const std::string& roomId) {
    return qe::createAutoreleased<MatchReplay>(roomId);
}

// Both the notice handlers and the play timer capture this layer, so they have to go before it
// does.
MatchReplay::~MatchReplay() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    unscheduleAllCallbacks();
}

// Mirrors a point about the middle of the visible area for right-to-left reading: with an origin
// of 0 and a width of 480, 100 becomes 380. It moves points only, so a label also needs its anchor
// on the other side, and a box placed by its left edge needs its width taken off.
float MatchReplay::mx(float x) const {
    return rtl_ ? 2 * origin().x + visible().width - x : x;
}

bool MatchReplay::init(const std::string& roomId) {
    if (!qe::Layer::init()) return false;
    roomId_ = roomId;
    // Set before the first use of mx, which depends on it.
    rtl_ = arabic();
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    addCover(this, "gameplay_bg.png", -1);
    const char* blocker = "UI/disabledSprite.png";
    if (auto* b = ui->nodeButtonItemSprite(blocker, blocker, blocker, scale, scale, mid.x, mid.y,
                                           [](qe::Ref*) {})) {
        qe::Menu* menu = qe::Menu::create(b);
        menu->setPosition(0, 0);
        addChild(menu);
    }
    const std::string back = localized("UI/back.png");
    // Stays 0 when the back button cannot be made; the title is then centred on the top edge.
    float rowHeight = 0;
    if (auto* b = ui->nodeButtonItemSprite(back, back, "", scale, scale, 0, 0,
                                           [this](qe::Ref* s) { closeBtn(s); })) {
        const qe::Size sz = b->getContentSize();
        rowHeight = sz.height * scale;
        b->setPosition(mx(origin().x + sz.width * scale / 2), top() - rowHeight / 2);
        qe::Menu* menu = qe::Menu::create(b);
        menu->setPosition(0, 0);
        addChild(menu, kPanelZ);
    }
    if (qe::Label* title = ui->nodeLabel(localized("Match replay"), kGold, kBold, 15, mid.x,
                                         top() - rowHeight / 2)) {
        title->setAnchorPoint({0.5f, 0.5f});
        addChild(title, kPanelZ);
    }
    // One label serves for loading, for an empty list and for failures. matchArrived hides it once
    // a replay is ready.
    status_ = ui->nodeLabel(localized("Loading..."), kWhite, kBold, 13, mid.x, mid.y);
    if (status_) {
        status_->setAnchorPoint({0.5f, 0.5f});
        addChild(status_, kPanelZ);
    }

    // The handlers are in place before the request at the end of this method, so an answer is not
    // missed however soon it comes.
    auto& centreOfNotices = qe::NotificationCenter::getInstance();
    centreOfNotices.addObserver(
        this, [this](qe::Ref*) { matchesArrived(); }, "NOTIF_FINISHED_MATCHES");
    centreOfNotices.addObserver(
        this, [this](qe::Ref*) { matchArrived(); }, "NOTIF_FINISHED_MATCH");
    ParseX_Android::shared()->getFinishedMatches(roomId_);
    return true;
}

void MatchReplay::showStatus(const std::string& text) {
    if (!status_) return;
    status_->setString(text);
    status_->setVisible(true);
    // Fitted again for each text, since the messages differ in length.
    fitWidth(status_, visible().width - 2 * kMargin);
}

// ---- the backend's answers ------------------------------------------------------------

void MatchReplay::matchesArrived() {
    // A row reads "id|end|chip|moves|name^name", so "m7|86400|2|31|A^B" is match m7, won by chip 2
    // after 31 moves. Rows with fewer than four fields or no id are left out, because the id is
    // needed to request the match. The names may be missing.
    matches_.clear();
    for (const std::string& row : KXSharedData::getSharedInstance()->finishedMatches) {
        const std::vector<std::string> fields = split(row, '|');
        if (fields.size() < 4 || fields[0].empty()) continue;
        Summary m;
        m.id = fields[0];
        m.endedAt = number(fields[1]);
        m.winnerChip = static_cast<int>(number(fields[2]));
        m.moves = static_cast<int>(number(fields[3]));
        if (fields.size() > 4) m.names = split(fields[4], '^');
        matches_.push_back(std::move(m));
    }
    if (matches_.empty()) {
        showStatus(localized("No finished matches in this room yet"));
        return;
    }
    requestMatch(0);
}

void MatchReplay::requestMatch(int index) {
    // The range check lives here, so the arrow handlers can pass an index one below the first or
    // one past the last and nothing happens.
    if (index < 0 || index >= matchCount()) return;
    // Comes before the hiding, because stopPlaying redraws the panel and makes it visible.
    stopPlaying();
    matchIndex_ = index;
    // Without frames the step and play handlers have nothing to act on until the new match is in.
    replay_ = {};
    if (board_) board_->setVisible(false);
    if (panel_) panel_->setVisible(false);
    showStatus(localized("Loading..."));
    ParseX_Android::shared()->getFinishedMatch(roomId_, matches_[static_cast<size_t>(index)].id);
}

void MatchReplay::matchArrived() {
    // Part 0 starts with the match id, part 1 holds the names, part 2 the dealt numbers, and the
    // move records begin at part 4, so at least five parts are needed. The id has to be that of
    // the match on request, so that one match's moves are not shown under the date and result of
    // another. The index check comes first because the list may still be empty.
    const std::vector<std::string>& match = KXSharedData::getSharedInstance()->finishedMatch;
    const bool shown =
        matchIndex_ < matchCount() && match.size() > 4 &&
        split(match[0], '|').front() == matches_[static_cast<size_t>(matchIndex_)].id;
    if (!shown) {
        qe::log("The finished match was not delivered whole (%zu parts)", match.size());
        showStatus(localized("The finished match cannot be shown"));
        return;
    }
    names_ = split(match[1], '^');
    std::vector<int> dealt;
    for (const std::string& p : split(match[2], ',')) dealt.push_back(static_cast<int>(number(p)));
    const std::vector<std::string> records(match.begin() + 4, match.end());
    // The board layout and the card pile come from the game's own dictionary. What the backend
    // sends is the deal and the moves, from which the positions are computed.
    const auto board = rules::BoardState::fromNames(namesUnder("BoardCards"));
    const std::vector<std::string> pile = namesUnder("CardsInHand");
    if (board)
        replay_ = rules::replayRoomMatch(*board, rules::Deck::fromNames(pile), dealt, records);
    if (!board || !replay_) {
        // The problem is logged before the replay is cleared, since clearing wipes the text.
        qe::log("The finished match cannot be replayed: %s", replay_.problem.c_str());
        replay_ = {};
        showStatus(localized("The finished match cannot be shown"));
        return;
    }
    if (status_) status_->setVisible(false);
    buildFrame();
    showMove(0);
}

// ---- building -------------------------------------------------------------------------

void MatchReplay::buildFrame() {
    // The board is built once and then reused, as its cells just change pictures. The panel is
    // made anew for each match, because its date, seats and result belong to that match.
    if (!board_) buildBoard();
    if (panel_) panel_->removeFromParent();
    buildPanel();
    if (board_) board_->setVisible(true);
}

// The board fills the left part under the title (the right part in Arabic), its cells the
// turned card pictures of the gameplay table.
void MatchReplay::buildBoard() {
    const std::vector<std::string> names = namesUnder("BoardCards");
    qe::Sprite* probe = qe::Sprite::create(Card::pictureOf("c", 1));
    // Leaves board_ empty when names or pictures are lacking; the next match then tries again.
    if (names.size() < 100 || !probe) return;
    const qe::Size card = probe->getContentSize();  // upright; turned on the board
    const qe::Size vis = visible();
    const float headerHeight = topRowHeight(screenScale());
    const float availW = 0.62f * vis.width - 2 * kMargin;
    const float availH = vis.height - headerHeight - 2 * kMargin;
    // The cards lie on their side, so their height runs across the board. With cards of 50 by 70
    // and 280 by 300 points free, k is the smaller of 280 / 700 and 300 / 500, which is 0.4. Cells
    // are then 28 by 20, and the 100 points of height left over are split evenly above and below.
    const float k = std::min(availW / (10 * card.height), availH / (10 * card.width));
    const float cellW = card.height * k, cellH = card.width * k;
    board_ = qe::Node::create();
    board_->setContentSize({10 * cellW, 10 * cellH});
    board_->setAnchorPoint({0, 0});
    const float left = origin().x + kMargin;
    const float bottom = origin().y + kMargin + (availH - 10 * cellH) / 2;
    // mx(left) is the board's right edge in Arabic, so its width is subtracted: on a screen 480
    // wide, a board of 280 with a margin of 6 starts at 194. The columns themselves are not
    // mirrored.
    board_->setPosition(rtl_ ? mx(left) - 10 * cellW : left, bottom);
    addChild(board_, 1);
    // Both lists are indexed by x * 10 + y, like the names. A cell whose picture fails stays
    // nullptr and is skipped when drawing.
    cells_.assign(100, nullptr);
    faces_.assign(100, {});
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            const rules::CardName name =
                rules::parseCardName(names[static_cast<size_t>(x * 10 + y)]);
            const std::string face = Card::pictureOf(std::string(1, name.suit), name.number);
            qe::Sprite* cell = qe::Sprite::create(face);
            if (!cell) continue;
            faces_[static_cast<size_t>(x * 10 + y)] = face;
            cell->setRotation(90);
            cell->setScale(k);
            // Row 0 is at the top while the engine's y grows upwards, hence 9.5 - y. With cells of
            // 28 by 20, index 23 is x 2 and y 3, and its centre is at 70, 130.
            cell->setPosition((x + 0.5f) * cellW, (9.5f - y) * cellH);
            board_->addChild(cell, 1, x * 10 + y);
            cells_[static_cast<size_t>(x * 10 + y)] = cell;
        }
    }
}

// Beside the board: the date and the match arrows, the seats, the result, the move and its
// mover, and the step and play buttons at the bottom.
void MatchReplay::buildPanel() {
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    const qe::Size vis = visible();
    const float scale = screenScale();
    // The panel takes the 38 percent the board leaves free. On a screen 480 wide starting at 0 it
    // begins at 303.6 and is 170.4 wide. Below, y is the upper edge of the space still free and
    // sinks with each block.
    const float x0 = origin().x + 0.62f * vis.width + kMargin;
    const float width = origin().x + vis.width - kMargin - x0;
    const float labelX = rtl_ ? mx(x0) : x0;
    const qe::Vec2 labelAnchor{rtl_ ? 1.0f : 0.0f, 0.5f};
    panel_ = qe::Node::create();
    addChild(panel_, kPanelZ);
    auto line = [&](const std::string& text, float y, float size, qe::Color3B colour) {
        qe::Label* l = ui->nodeLabel(text, colour, kBold, size, labelX, y);
        if (!l) return l;
        l->setAnchorPoint(labelAnchor);
        ellipsize(l, width);
        panel_->addChild(l, 1);
        return l;
    };
    float y = top() - topRowHeight(scale) - kMargin;

    // The date, and under it the arrows to the other kept matches with "1 / 2" between them.
    const Summary& shown = matches_[static_cast<size_t>(matchIndex_)];
    line(dateOf(shown.endedAt), y - 7, 11, kWhite);
    y -= 18;
    matchLabel_ = nullptr;
    if (matchCount() > 1) {
        // A lower index counts as the newer match, so the "newer" arrow leads to previousMatch.
        auto* newer = button("UI/next-button.png", [this](qe::Ref* s) { previousMatch(s); });
        auto* older = button("UI/next-button.png", [this](qe::Ref* s) { nextMatch(s); });
        if (newer && older) {
            const float arrowScale = 0.4f * scale;
            const float arrow = newer->getContentSize().width * arrowScale;
            newer->setScale(arrowScale);
            older->setScale(arrowScale);
            // "Newer" points towards the reader's start, "older" away from it.
            (rtl_ ? older : newer)->setScaleX(-arrowScale);
            newer->setPosition(mx(x0 + arrow / 2), y - 7);
            const std::string count =
                std::to_string(matchIndex_ + 1) + " / " + std::to_string(matchCount());
            matchLabel_ = ui->nodeLabel(count, kWhite, kBold, 11, mx(x0 + arrow + 4), y - 7);
            float countWidth = 0;
            if (matchLabel_) {
                matchLabel_->setAnchorPoint(labelAnchor);
                countWidth = matchLabel_->getContentSize().width;
                panel_->addChild(matchLabel_, 1);
            }
            // Leaves 4 points on both sides of the count. With arrows 20 wide and a count of 30,
            // the first arrow covers 0 to 20, the text 24 to 54, and the second is centred at 68
            // and starts at 58.
            older->setPosition(mx(x0 + 1.5f * arrow + 8 + countWidth), y - 7);
            qe::Menu* arrows = qe::Menu::create(newer, older);
            arrows->setPosition(0, 0);
            panel_->addChild(arrows, 2);
        }
        y -= 18;
    }

    // The seats: the chip of the colour and the name, two columns from four seats.
    const int seats = static_cast<int>(names_.size());
    const int columns = seats > 3 ? 2 : 1;
    const float columnWidth = width / static_cast<float>(columns);
    const float rowStep = 14;
    for (int t = 0; t < seats; ++t) {
        // The seat's place in the turn order and the number of seats decide its chip, so partners
        // can share a colour. With two columns, seat 3 lands in the second row and second column.
        const int chip = rules::chipForTurn(seats, t);
        const float cy = y - 7 - static_cast<float>(t / columns) * rowStep;
        const float cx = x0 + static_cast<float>(t % columns) * columnWidth;
        const rules::SeatColour* colour = rules::colourOfChip(chip);
        qe::Sprite* chipIcon =
            colour ? qe::Sprite::create(std::string(colour->chipPicture)) : nullptr;
        float iconWidth = 0;
        if (chipIcon) {
            // Brings the icon to a height of 11 points; the lower bound of 1 avoids a division by
            // zero for an empty picture. Without an icon the width stays 0 and the name moves to
            // the start of the column.
            const float s = 11 / std::max(1.0f, chipIcon->getContentSize().height);
            chipIcon->setScale(s);
            iconWidth = chipIcon->getContentSize().width * s;
            chipIcon->setPosition(mx(cx + iconWidth / 2), cy);
            panel_->addChild(chipIcon, 1);
        }
        if (qe::Label* name = ui->nodeLabel(names_[static_cast<size_t>(t)], kWhite, kBold, 10,
                                            mx(cx + iconWidth + 3), cy)) {
            name->setAnchorPoint(labelAnchor);
            ellipsize(name, columnWidth - iconWidth - 6);
            panel_->addChild(name, 1);
        }
    }
    // The number of rows is rounded up: five seats in two columns take three rows, so y sinks by 3
    // * 14 + 4 = 46.
    y -= static_cast<float>((seats + columns - 1) / columns) * rowStep + 4;

    // The result.
    std::string result;
    // Chip 0 stands for a draw. Otherwise the names of the seats that play the winning chip are
    // joined, as in "A, C Wins".
    if (shown.winnerChip == 0) {
        result = localized("Match Draw no one Win");
    } else {
        for (int t = 0; t < seats; ++t)
            if (rules::chipForTurn(seats, t) == shown.winnerChip)
                result += (result.empty() ? "" : ", ") + names_[static_cast<size_t>(t)];
        result += " " + localized("Wins");
    }
    line(result, y - 7, 11, kGold);
    y -= 20;

    // The move and its mover.
    moveLabel_ = line("", y - 8, 13, kGold);
    y -= 18;
    // Any card will do here, as it is needed for its height; updatePanel puts in the picture of
    // the move and sets the position.
    moveCard_ = qe::Sprite::create(Card::pictureOf("c", 1));
    float cardHeight = 0;
    if (moveCard_) {
        moveCard_->setScale(kMoveCardScale * scale);
        cardHeight = moveCard_->getBoundingBox().size.height;
        panel_->addChild(moveCard_, 1);
    }
    moverLabel_ = line("", y - 2 - cardHeight / 2, 11, kWhite);

    // The controls, centred at the bottom; in Arabic "back" is on the right and points right.
    backItem_ = button(rtl_ ? "UI/replay_forward.png" : "UI/replay_back.png",
                       [this](qe::Ref* s) { stepBack(s); });
    playItem_ = button("UI/replay_play.png", [this](qe::Ref* s) { playPause(s); });
    pauseItem_ = button("UI/replay_pause.png", [this](qe::Ref* s) { playPause(s); });
    forwardItem_ = button(rtl_ ? "UI/replay_back.png" : "UI/replay_forward.png",
                          [this](qe::Ref* s) { stepForward(s); });
    if (backItem_ && playItem_ && pauseItem_ && forwardItem_) {
        // The width on screen, with the scales used in button(). At a size of 30 the neighbours'
        // centres are 39 away, which leaves gaps of 9. Play and pause share one spot, and
        // updatePanel shows one of them.
        const float size = playItem_->getContentSize().width * scale * kButtonScale;
        const float cy = origin().y + kMargin + size / 2;
        const float cx = x0 + width / 2;
        backItem_->setPosition(mx(cx - 1.3f * size), cy);
        playItem_->setPosition(mx(cx), cy);
        pauseItem_->setPosition(mx(cx), cy);
        forwardItem_->setPosition(mx(cx + 1.3f * size), cy);
        qe::Menu* controls = qe::Menu::create(backItem_, playItem_, pauseItem_, forwardItem_);
        controls->setPosition(0, 0);
        panel_->addChild(controls, 2);
    }
    updatePanel();
}

// ---- the move on show -----------------------------------------------------------------

int MatchReplay::chipAt(int x, int y) const {
    // Gives 0 for a field off the board, for an empty one and while no replay is loaded.
    if (replay_.frames.empty() || !rules::onBoard(x, y)) return 0;
    const rules::Cell& cell = replay_.frames[static_cast<size_t>(move_)].board.at(x, y);
    return cell.hasChip() ? cell.chipOwner : 0;
}

void MatchReplay::showMove(int move) {
    if (replay_.frames.empty()) return;
    // The clamp lets the step handlers pass one less or one more without checking the ends.
    // Position 0 is the board before the first move.
    move_ = std::clamp(move, 0, moves());
    const rules::ReplayFrame& frame = replay_.frames[static_cast<size_t>(move_)];
    // The whole board is drawn from the frame and not from the difference to the last one, so
    // stepping back and jumping work just like stepping forward.
    for (int index = 0; index < 100; ++index) {
        qe::Sprite* cell = cells_.empty() ? nullptr : cells_[static_cast<size_t>(index)];
        if (!cell) continue;
        const rules::Cell& state = frame.board.at(index / 10, index % 10);
        // The old chip goes first, or chips would pile up with each redraw. The face is set again
        // every time too, since a step back can undo a sequence.
        cell->removeChildByTag(kChipTag);
        cell->setTexture(state.inSequence ? kSequenceFace : faces_[static_cast<size_t>(index)]);
        // A corner counts for every colour: it shows no chip of its own.
        const rules::SeatColour* colour =
            state.hasChip() && !state.isCorner() ? rules::colourOfChip(state.chipOwner) : nullptr;
        if (!colour) continue;
        if (qe::Sprite* chip = qe::Sprite::create(std::string(colour->chipPicture))) {
            const qe::Size cs = cell->getContentSize();
            // The chip is a child of the cell, so this is in the cell's unscaled points: for a
            // cell of 50 by 70 and a chip 80 wide the scale is 0.8 * 50 / 80 = 0.5. The cell's
            // turn and scale then apply to the chip as well.
            chip->setScale(0.8f * std::min(cs.width, cs.height) /
                           std::max(1.0f, chip->getContentSize().width));
            chip->setPosition(cs.width / 2, cs.height / 2);
            cell->addChild(chip, 1, kChipTag);
        }
    }
    updatePanel();
}

void MatchReplay::updatePanel() {
    if (!panel_ || replay_.frames.empty()) return;
    panel_->setVisible(true);
    if (moveLabel_)
        moveLabel_->setString(
            fill(localized("Move %d of %d"), {std::to_string(move_), std::to_string(moves())}));
    const rules::MoveRecord& record = replay_.frames[static_cast<size_t>(move_)].record;
    // The turn comes from a move record, so it is checked against the names before it is used as
    // an index. At position 0 there is no mover.
    const int seat = record.senderTurn;
    const std::string name = move_ > 0 && seat >= 0 && seat < static_cast<int>(names_.size())
                                 ? names_[static_cast<size_t>(seat)]
                                 : std::string();
    const bool played = move_ > 0 && !rules::isRoomPass(record);
    if (moverLabel_) {
        moverLabel_->setString(move_ == 0 ? std::string()
                               : played   ? name
                                          : fill(localized("%s passes"), {name}));
        // The same width as in buildPanel, less the card that stands beside the name. It is
        // applied after each change of text, so that a long name does not push the card off the
        // panel.
        ellipsize(moverLabel_, visible().width * 0.38f - 2 * kMargin -
                                   (moveCard_ ? moveCard_->getBoundingBox().size.width : 0));
    }
    if (moveCard_) {
        moveCard_->setVisible(played);
        if (played) {
            moveCard_->setTexture(Card::pictureOf(record.suit, record.rank));
            const qe::Size box = moveCard_->getBoundingBox().size;
            // Read after the text has been set and trimmed, because the card follows the name.
            // With a label of 60 and a card of 20, the card's centre lies 60 + 4 + 10 = 74 from
            // the panel's start.
            const float labelWidth = moverLabel_ ? moverLabel_->getContentSize().width : 0;
            const float at =
                origin().x + 0.62f * visible().width + kMargin + labelWidth + 4 + box.width / 2;
            moveCard_->setPosition(mx(at), moverLabel_ ? moverLabel_->getPositionY() : 0);
        }
    }
    if (playItem_ && pauseItem_) {
        playItem_->setVisible(!playing_);
        pauseItem_->setVisible(playing_);
    }
    if (backItem_) backItem_->setEnabled(move_ > 0);
    if (forwardItem_) forwardItem_->setEnabled(move_ < moves());
}

// ---- controls -------------------------------------------------------------------------

void MatchReplay::closeBtn(qe::Ref*) {
    click();
    stopPlaying();
    removeSafely(this);
}

void MatchReplay::stepBack(qe::Ref*) {
    click();
    // Stepping by hand ends the playback, so that the timer does not move the board on at once.
    stopPlaying();
    showMove(move_ - 1);
}

void MatchReplay::stepForward(qe::Ref*) {
    click();
    stopPlaying();
    showMove(move_ + 1);
}

void MatchReplay::playPause(qe::Ref*) {
    click();
    if (replay_.frames.empty()) return;
    if (playing_) {
        stopPlaying();
        return;
    }
    // Pressing play on the last position starts over from the beginning.
    if (move_ >= moves()) showMove(0);
    // Set before updatePanel is called below, which swaps the play button for the pause button by
    // this flag. The first step comes after one full interval, and the timer ends itself on
    // reaching the last move.
    playing_ = true;
    schedule(
        [this](float) {
            showMove(move_ + 1);
            if (move_ >= moves()) stopPlaying();
        },
        kPlaySeconds, kPlayKey);
    updatePanel();
}

void MatchReplay::stopPlaying() {
    // Makes the call harmless when nothing is playing, so the handlers can use it without asking
    // first.
    if (!playing_) return;
    playing_ = false;
    unschedule(kPlayKey);
    updatePanel();
}

void MatchReplay::previousMatch(qe::Ref*) {
    click();
    requestMatch(matchIndex_ - 1);
}

void MatchReplay::nextMatch(qe::Ref*) {
    click();
    requestMatch(matchIndex_ + 1);
}
