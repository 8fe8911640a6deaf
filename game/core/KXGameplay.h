#pragma once
// The layer on which a match is played: the table with the board, the draw pile, the seats
// and the local hand, and all match state (board, deck, hands, turns, sequences). The rules
// themselves are the pure functions of core/rules; this layer calls them and shows their
// outcome.
//
// Files: KXGameplay.cpp (scene, building the table, per-frame update, notices),
// KXGameplayBoard.cpp (board, pile, hands), KXGameplayPlays.cpp (taps, chips, sequences,
// end of the match), KXGameplayTurns.cpp (turn cycle, move timer, computer, hint, cheat),
// KXGameplayZoom.cpp (zoom and table reset), KXGameplayControls.cpp (the buttons, the status bar
// and the screens they open), KXGameplayGestures.cpp (pan and pinch), GameOverAnimation.cpp
// (the winners' flight, chips and particles), GameOverPopUps.cpp (the end-of-match pop-ups),
// MatchReport.cpp (the automation surface).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/rules/board_state.h"
#include "core/rules/computer_levels.h"
#include "core/rules/deck.h"
#include "core/rules/play_rules.h"
#include "core/rules/random_source.h"
#include "core/rules/sequences.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "game/core/Card.h"
#include "game/core/Player.h"
#include "game/gestures/TGestureRecognizer.h"

namespace qe {
class EventListener;
}
class StatusBar;

class KXGameplay : public qe::Layer, public TGestureHandler {
  public:
    static qe::Scene* scene();
    static KXGameplay* create();
    // The layer built last, while it exists.
    static KXGameplay* getInstance();
    bool init() override;
    ~KXGameplay() override;
    void onEnter() override;
    void onExit() override;

    // ---- board and draw pile ----------------------------------------------------------
    // False when "card.plist" lacks 100 board names or a card picture is missing.
    bool loadCards();
    bool completeDeck();
    // Why "card.plist" (and the card pictures) cannot make a board and a draw pile; empty
    // when they can. The menus check it before they leave for a match.
    static std::string cardContentProblem();
    void cardsOnTable();
    // The random draw: removes a uniformly random card from the pile; nullptr when empty.
    Card* shuffleDeck();
    // n cards drawn one after the other; an empty pile gives an empty list.
    std::vector<Card*> divideCardsToPlayer(int n);
    // The pile card with `cardId` (201 upward), whether in the pile, a hand or played.
    Card* pileCard(int cardId) const;

    // ---- hands ------------------------------------------------------------------------
    void arrangePlayerCards(const std::vector<Card*>& hand);
    void addCardInHand(int position);
    void removeMatchedCard(std::vector<Card*>& hand, Card* card);
    void showNextCard(bool visible);

    // ---- plays ------------------------------------------------------------------------
    void hand_card_selected(qe::Ref* sender);
    void card_compair(qe::Ref* sender);
    // Every chip change goes through these two, so that `boardState` and the cells agree.
    void putChip(int x, int y, int chip);
    void takeChip(int x, int y);
    Card* cellAt(int x, int y) const;
    // A placement or a removal made on another device.
    void chipPlace(int x, int y, int chipNumber);
    Card* removePlacedChip(int x, int y);

    // ---- sequences and the end of the match -------------------------------------------
    void cardplasedOnTableByPlayer(int cardId);
    void checkSeq(int x, int y);
    void placingChipsOnSeq(std::span<const std::uint8_t> ids);
    void annouceWinner(int chip);
    void winnerDetails(const std::string& chipText);
    // The offline end when the pile is empty: the most sequences win, equal counts draw.
    void endWithEmptyPile();
    void preGameOver();
    void stoppingAll();
    // The winners fly to the top of the table, three chips of `winnerChip` fill the placeholders
    // and golden particles burst. `mode` 9: the offline win of the local seat; otherwise the
    // number of seats of the online match.
    void winningAnimation(int winnerChip, int mode);
    void popUpForGameover();   // after a win
    void popUpForGameover1();  // after a loss
    // After a draw: the loss pop-up's panel and buttons with the draw's sentence.
    void popUpForDraw();
    // Leave the match for the main menu (the end-of-match buttons and the leave confirmation).
    void yesBtnClicked(qe::Ref* sender);
    void noBtnClicked(qe::Ref* sender);

    // ---- turns ------------------------------------------------------------------------
    void offlineSetting();
    void decideWhosnextTurn(int next);
    void countDown(float dt);
    void tick(float dt);
    void enablePan() { panEnabled = true; }

    // ---- computer, hint and cheat -----------------------------------------------------
    void compTurn(std::vector<Card*> hand);
    void nextMoveBtn(qe::Ref* sender);
    void nextMoveCalculater();
    // The status bar's coin label from the stored "coins", at once after a coin change.
    void rewriteCoinLabel();
    void one_eye_jack_cheat(qe::Ref* sender);
    // The backend refused the spend `request` (REQUEST_REFUSED, its reason's name): the hint's
    // hands go; the card of a refused power-up, while still held, is itself again.
    void spendRefused(const std::string& request);
    static constexpr const char* kHintHandName = "hintHand";

    // ---- buttons ----------------------------------------------------------------------
    void backBtn(qe::Ref* sender);
    void settignBtn(qe::Ref* sender);
    void helpBtn(qe::Ref* sender);
    void voicMsgBtn(qe::Ref* sender);
    void statusbarProfilePic(qe::Ref* sender);
    void hideAllButtons();

    // ---- gestures (pinch zoom) ----------------------------------------------------------
    void initGestureRecognizer();
    void onGesturePan(TGesturePan* pan) override;
    void onGesturePinch(TGesturePinch* pinch) override;
    void onGestureTap(TGestureTap* tap) override;
    static constexpr float kPinchLimit = 1.5f;
    // Every zoom, reset and pinch action on `boardLayer` carries this tag, so that a pinch can
    // stop them without touching the computer's pending move.
    static constexpr int kZoomActionTag = 7701;

    // ---- zoom, notices ----------------------------------------------------------------
    void zoomIn();
    void zoomOut();
    // Zoom out; with pinch zoom, centre the table and scale it back over 0.5 s. With
    // `holdPan` panning stays off until the scale has finished.
    void resetTable(bool holdPan = false);
    void dropDownNotification(const std::string& text, bool autoHide);

    bool isOnline() const;
    // The chip number of the local seat: 1 offline, the seat's chip online.
    int localChip() const;
    static constexpr int kBoardCellCount = 100;
    static constexpr const char* kShowTargetsKey = "SHOW_TARGET_CELLS";
    static constexpr int kTargetTag = 9998;
    static constexpr float kCardScale = 0.4f;
    static constexpr int kMoveSeconds = 30;
    static constexpr double kComputerDelay = 3.5;
    static constexpr int kCheatLimit = 2;

    // ---- the table --------------------------------------------------------------------
    qe::Sprite* boardLayer = nullptr;
    float boardWidth = 0, boardHeight = 0;
    qe::Sprite* tableBackground = nullptr;
    qe::Menu* boardMenu = nullptr;
    qe::Menu* handMenu = nullptr;
    qe::Sprite* deckPile = nullptr;
    qe::Sprite* nextCardSprite = nullptr;
    qe::Menu* topButtons = nullptr;     // exit, settings, help
    qe::Menu* playerButtons = nullptr;  // voice, cheat, hint
    qe::MenuItem* voiceButton = nullptr;
    qe::Menu* profileMenu = nullptr;  // the profile button beside the status bar's picture
    StatusBar* statusBar = nullptr;
    qe::Vec2 touchStart, touchEnd;
    bool panEnabled = true;
    bool isZoomed = false;

    // ---- cards ------------------------------------------------------------------------
    std::array<std::array<Card*, 10>, 10> board{};  // board[x][y]
    quintara::rules::BoardState boardState;         // what the rules read; mirrored on `board`
    quintara::rules::Deck fullCardDeck;             // the undealt cards
    std::vector<Card*> playerHand;
    std::vector<Card*> computerHand;
    Card* nextCard = nullptr;
    Card* selectedCard = nullptr;
    bool boardArmed = false;
    int highlightedTag = -1;  // the hand card pulsing as the chosen one

    // ---- seats and turns --------------------------------------------------------------
    Player* localSeat = nullptr;         // tag 991
    Player* computerSeat = nullptr;      // tag 1000
    std::vector<Player*> seatPool;       // 991..996
    std::vector<qe::Sprite*> seatPiles;  // the face-down piles of seats 992..996
    qe::Sprite* computerPile = nullptr;
    std::vector<Player*> playerDetails;  // the seats of the match, local seat first
    std::vector<std::string> colourTable;
    std::vector<int> chipTable;
    std::vector<std::string> turnOrder;
    std::vector<bool> turnFlags;  // per seat: may move now; element 0 the local seat
    int moveSeconds = kMoveSeconds;

    // ---- sequences and result ---------------------------------------------------------
    int currentChip = 0;
    quintara::rules::SequenceCounts sequenceCount;
    int winnerChip = 0;
    bool gameOver = false;
    bool winnerPending = false;
    std::vector<std::string> winnerNames;
    int cheatUses = 0;
    // The card the last paid power-up converted, and its jack flags before it.
    Card* powerUpCard = nullptr;
    bool powerUpWasJack = false, powerUpWasOneEyed = false;

    // Set by the online match flow: sends the local play on `cell` and passes the local
    // turn without a move. Without them an online play or timeout stops at the local side.
    std::function<void(Card* cell, quintara::rules::PlayAction action)> onlineChipPlacemet;
    std::function<void()> passTurnWithOutMove;
    // The handlers of the online match flow for the notifications the scene observes
    // ("PLAYER_MOVE", "PASS_TURN", "PLAYER_LEFT", "NOTIF_MATCH_CREATED",
    // "NOTIF_MATCH_NOT_CREATED", "NOTIF_MATCH_READY", "MATCH_STATE"); one not set ignores its
    // notification.
    struct OnlineHandlers {
        std::function<void(qe::Ref*)> getPlayerMove, updateTableWhenLastOnePassTurn, userLeft,
            startRoomMatch, roomNotReady, matchReady, matchState;
    };
    OnlineHandlers online;

  private:
    void buildTable();
    void buildStatusBar();
    void buildButtons();
    void stopZoomActions();
    qe::Sprite* endOfMatchPanel(qe::Vec2 centre, float scale, const char* textPicture,
                                const std::string& text, double delay, bool dimmed);
    void runZoomAction(qe::Action* action);
    void buildPiles();
    void buildSeats();
    void playSound(const std::string& file) const;
    void showComputerCard(Card* card);
    // Adds an offline play to the history the computer's levels read.
    void recordPlay(const Card* card, quintara::rules::Coord cell,
                    quintara::rules::PlayAction action, int chip);
    void stopHighlight();
    // Marks the cells the chosen hand card can go to (when "SHOW_TARGET_CELLS" is on, the
    // default) and takes the marks away again.
    void showTargets(Card* card);
    void clearTargets();
    void scheduleComputerTurn();
    void scheduleCountDown();
    bool inHand(const std::vector<Card*>& hand, const Card* card) const;
    void leave(bool offerNewRoomMatch);
    quintara::rules::RandomSource random() const;

    std::vector<qe::RefPtr<Card>> pileCards_;  // every pile card, by cardId - 201
    std::vector<int> shownFaceUp_;             // cardIds that lay face up as the next card
    std::vector<quintara::rules::BoardPlay> playHistory_;  // the offline plays, in order
    qe::EventListener* touchListener_ = nullptr;
    qe::EventListener* gestureListener_ = nullptr;
    qe::RefPtr<TSimpleGestureRecognizer> recognizer_;
    int panId_ = -1, pinchId_ = -1;
    bool panInside_ = false, pinchInside_ = false;
    float pinchStartScale_ = 1;
    bool built_ = false;
};
