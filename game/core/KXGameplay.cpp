/*
 * Builds the match layer and keeps it connected to the rest of the game while it lives. Init
 * registers the touch listener, the leave confirmation and the notification observers, then builds
 * the table, the piles and the seats, and finally hands the match to the offline setup or to one
 * of the two online flows. Piles and seats are children of boardLayer, placed in its unscaled
 * coordinates, so buildTable must run before them. The newest layer is shared through gInstance,
 * and the destructor undoes the registrations. While the match runs, tick watches for its end.
 */
#include "game/core/KXGameplay.h"

#include "core/rules/computer_player.h"
#include "core/rules/seating.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/EventListener.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Label.h"
#include "engine/storage/KeyValueStore.h"
#include "game/app/AutomationHooks.h"
#include "game/core/KXHudLayer.h"
#include "game/core/KXSharedData.h"
#include "game/core/MatchReport.h"
#include "game/online/KXWrapper.h"
#include "game/online/OnlineMatch.h"
#include "game/online/RoomMatch.h"
#include "game/progress/Notification.h"
#include "game/screens/CustomPopUP.h"

namespace rules = quintara::rules;

namespace {
// Not owned. A newer layer takes this over in init even while an older one still exists, so a
// layer compares itself with it before clearing anything global.
KXGameplay* gInstance = nullptr;

// Where the seats, piles and notices stand, as fractions of the table layer's size.
constexpr float kSeatScale = 0.75f;
constexpr qe::Vec2 kLocalSeatAt{0.37f, 0.075f};
// The y of 1 in the three top places is provisional: buildSeats replaces it so that the seat lies
// inside the table layer.
constexpr qe::Vec2 kTopSeatAt{0.635f, 1};        // the computer and seat 992
constexpr qe::Vec2 kLeftSeatAt{0.083f, 0.65f};   // seat 993
constexpr qe::Vec2 kRightSeatAt{0.829f, 0.65f};  // seat 994
constexpr qe::Vec2 kTopLeftSeatAt{0.483f, 1};    // seat 995
constexpr qe::Vec2 kTopRightSeatAt{0.781f, 1};   // seat 996
constexpr qe::Vec2 kDeckPileAt{0.859f, 0.469f};
constexpr int kLocalSeatTag = 991;
constexpr int kComputerSeatTag = 1000;
// Above boardLayer at 10000 and the end-of-match panel at 20000, so a notice shows over both.
constexpr int kNoticeZ = 100002;
}  // namespace

// When no layer could be made, the scene still comes back, with the HUD layer alone.
qe::Scene* KXGameplay::scene() {
    qe::Scene* s = qe::Scene::create();
    if (KXGameplay* layer = KXGameplay::create()) s->addChild(layer);
    s->addChild(KXHudLayer::create(), 1);
    return s;
}

KXGameplay* KXGameplay::create() {
    return qe::createAutoreleased<KXGameplay>();
}
KXGameplay* KXGameplay::getInstance() {
    return gInstance;
}

// The observers and listeners from init capture this layer's address, so they must go when it
// does. The instance and the match reporter are cleared only if no newer layer has taken over. The
// recognizer is reference-counted and could outlive the layer, so its handler is reset as well.
KXGameplay::~KXGameplay() {
    if (gInstance == this) {
        gInstance = nullptr;
        setMatchReporter(nullptr);
    }
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    unscheduleAllCallbacks();
    auto& dispatcher = qe::Director::getInstance().getEventDispatcher();
    dispatcher.removeEventListener(touchListener_);
    dispatcher.removeEventListener(gestureListener_);
    if (recognizer_) recognizer_->setGestureHandler(nullptr);
}

bool KXGameplay::isOnline() const {
    return KXSharedData::getSharedInstance()->gameMode == "online";
}

// Online, while playerDetails is still empty, this falls back to the offline chip number instead
// of reading a first seat that is not there.
int KXGameplay::localChip() const {
    if (isOnline() && !playerDetails.empty()) return playerDetails[0]->chipNumber;
    return rules::kLocalChipOffline;
}

rules::RandomSource KXGameplay::random() const {
    return [] { return qe::arc4random(); };
}

void KXGameplay::playSound(const std::string& file) const {
    if (qe::KeyValueStore::getInstance().getBoolForKey("SOUND_EFFECTS"))
        qe::AudioEngine::getInstance().playEffect(file);
}

bool KXGameplay::init() {
    qe::Layer::init();
    KXSharedData* shared = KXSharedData::getSharedInstance();

    const int seats = isOnline() ? shared->numberOfPlayers : 2;
    // The same index in chipTable and colourTable means the same chip, so both are filled
    // together. An offline match asks for two seats, whatever numberOfPlayers holds.
    for (int chip : rules::chipTable(seats)) {
        chipTable.push_back(chip);
        colourTable.emplace_back(rules::colourOfChip(chip)->name);
    }

    // Every touch first undoes a zoom, then reaches what it hit.
    auto* touches = qe::EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const std::vector<qe::Touch*>& t, qe::Event*) {
        if (!t.empty()) touchStart = t.front()->getLocation();
    };
    // The zoom is undone when the touch ends, not when it begins. With several fingers, just the
    // first reported touch sets touchStart and touchEnd.
    touches->onTouchesEnded = [this](const std::vector<qe::Touch*>& t, qe::Event*) {
        if (!t.empty()) touchEnd = t.front()->getLocation();
        zoomOut();
    };
    auto& dispatcher = qe::Director::getInstance().getEventDispatcher();
    dispatcher.addEventListenerWithFixedPriority(touches, -256);
    touchListener_ = touches;

    gInstance = this;
    // The confirmation can outlive this layer, so it looks up the current one when it fires
    // instead of capturing this; with no match layer left it does nothing.
    CustomPopUP::confirmations().gamePlay = [] {
        if (KXGameplay* g = KXGameplay::getInstance()) g->yesBtnClicked(nullptr);
    };
    auto& centre = qe::NotificationCenter::getInstance();
    const std::pair<const char*, std::function<void(qe::Ref*)> OnlineHandlers::*> observed[] = {
        {"PLAYER_MOVE", &OnlineHandlers::getPlayerMove},
        {"PASS_TURN", &OnlineHandlers::updateTableWhenLastOnePassTurn},
        {"PLAYER_LEFT", &OnlineHandlers::userLeft},
        {"NOTIF_MATCH_CREATED", &OnlineHandlers::startRoomMatch},
        {"NOTIF_MATCH_NOT_CREATED", &OnlineHandlers::roomNotReady},
        {"NOTIF_MATCH_READY", &OnlineHandlers::matchReady},
        {"MATCH_STATE", &OnlineHandlers::matchState}};
    for (const auto& entry : observed) {
        // This is a pointer to a member, not the handler itself, so `online` is read when the
        // notification arrives. The match flow can therefore set or replace a handler after this
        // registration.
        auto handler = entry.second;
        centre.addObserver(
            this,
            [this, handler](qe::Ref* object) {
                if (online.*handler) (online.*handler)(object);
            },
            entry.first);
    }
    centre.addObserver(
        this,
        [this](qe::Ref* object) {
            if (auto* request = dynamic_cast<qe::StringRef*>(object)) spendRefused(request->value);
        },
        "REQUEST_REFUSED");
    playSound("sounds/cardsShuffle1.mp3");

    buildTable();
    buildStatusBar();
    // The draw pile is attempted only once the board cards have loaded. A failure returns before
    // the steps that lay out cards, leaving the listeners and observers to the destructor.
    if (!loadCards() || !completeDeck()) {
        qe::log("The board or the draw pile cannot be built from card.plist; no match");
        return false;
    }
    cardsOnTable();
    buildPiles();
    buildSeats();
    // The local and the computer seat are required even online; a missing seat from 992 to 996 is
    // logged by buildSeats and tolerated.
    if (!localSeat || !computerSeat) return false;
    turnOrder = {"P1", "P2", "P3", "P4", "P5", "P6"};

    if (!isOnline()) {
        offlineSetting();
        KXWrapper::shared()->trackEvent("GAME_PLAY_SCREEN", "iOS", "Game", "Offline game started");
    } else {
        KXWrapper::shared()->trackEvent("GAME_PLAY_SCREEN", "iOS", "Game", "Online game started");
        if (shared->isRoomMatch)
            online::beginRoomMatch(this);
        else
            online::beginRealTimeMatch(this);
    }
    schedule([this](float dt) { tick(dt); }, "tick");
    initGestureRecognizer();
    // Set last, so that onEnter installs the match reporter only for a layer whose init ran to its
    // end.
    built_ = true;
    return true;
}

void KXGameplay::onEnter() {
    qe::Layer::onEnter();
    if (built_ && gInstance == this) setMatchReporter(&writeMatchReport);
}

// A layer that has already been replaced leaves the reporter alone, since it may now belong to the
// newer layer.
void KXGameplay::onExit() {
    if (gInstance == this) setMatchReporter(nullptr);
    qe::Layer::onExit();
}

void KXGameplay::buildTable() {
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const qe::Vec2 centre{origin.x + visible.width / 2, origin.y + visible.height / 2};
    const float screenScale = KXSharedData::getSharedInstance()->screenScale;

    if (qe::Sprite* background = qe::Sprite::create("gameplay_bg.png")) {
        background->setPosition(centre);
        addChild(background, 2);
    }
    boardLayer = qe::Sprite::create("gridBG.png");
    // Without the grid picture an empty sprite of window size stands in, so that boardLayer is not
    // null and the fractional positions still have a size to refer to.
    if (!boardLayer) {
        boardLayer = qe::Sprite::create();
        boardLayer->setContentSize(director.getWinSize());
    }
    boardLayer->setOpacity(0);
    // The layer's own picture is fully transparent; without switching the cascade off, its
    // children would vanish with it.
    boardLayer->setCascadeOpacityEnabled(false);
    boardLayer->setPosition(centre);
    boardLayer->setScale(screenScale);
    addChild(boardLayer, 10000);
    // This is the size before scaling. Children use these coordinates, and the layer's scale then
    // applies to them all.
    boardWidth = boardLayer->getContentSize().width;
    boardHeight = boardLayer->getContentSize().height;

    tableBackground = qe::Sprite::create("table_background.png");
    if (!tableBackground) tableBackground = qe::Sprite::create();
    tableBackground->setPosition(boardWidth / 2, boardHeight / 2);
    boardLayer->addChild(tableBackground, 3);
    buildButtons();
}

void KXGameplay::buildPiles() {
    const qe::Vec2 at{kDeckPileAt.x * boardWidth, kDeckPileAt.y * boardHeight};
    deckPile = qe::Sprite::create("cards_new/Back.png");
    // One scaled card width separates neighbouring piles: a picture 100 wide gives a step of 40,
    // so the piles stand at -40, 0 and 40 from the centre. The null entry below stands for
    // deckPile itself.
    const float step = deckPile ? kCardScale * deckPile->getContentSize().width : 0;
    const std::pair<const char*, float> piles[] = {
        {"cards_new/bundle2.png", -step}, {nullptr, 0}, {"cards_new/bundle3.png", step}};
    for (const auto& [picture, dx] : piles) {
        qe::Sprite* pile = picture ? qe::Sprite::create(picture) : deckPile;
        if (!pile) continue;
        pile->setScale(kCardScale);
        pile->setPosition(at.x + dx, at.y);
        boardLayer->addChild(pile, 3);
    }
}

void KXGameplay::buildSeats() {
    struct SeatPlace {
        int tag;
        qe::Vec2 at;
        bool top;  // the face-down pile lies left of top seats, below side seats
    };
    const SeatPlace places[] = {{kComputerSeatTag, kTopSeatAt, true},
                                {kLocalSeatTag, kLocalSeatAt, false},
                                {992, kTopSeatAt, true},
                                {993, kLeftSeatAt, false},
                                {994, kRightSeatAt, false},
                                {995, kTopLeftSeatAt, true},
                                {996, kTopRightSeatAt, true}};
    for (const SeatPlace& place : places) {
        Player* seat = Player::create(place.tag);
        if (!seat) {
            qe::log("The seat pictures are missing; seat %d is left out", place.tag);
            continue;
        }
        seat->playerPos(kSeatScale, {place.at.x * boardWidth, place.at.y * boardHeight});
        // Seats on the top edge stand between the board and the edge of the table layer.
        if (place.top) seat->setPositionY(boardHeight - seat->getBoundingBox().size.height / 2);
        seat->showCounter(place.tag == kLocalSeatTag);
        boardLayer->addChild(seat, 5);
        if (place.tag == 993) seat->labelsBeforePhoto();  // its right side lies over the board
        if (place.tag == kLocalSeatTag) {
            localSeat = seat;
            seat->tallyBeforePhoto = true;  // its hand lies after its name
        } else if (place.tag == kComputerSeatTag) {
            computerSeat = seat;
        }
        // The computer's seat stays out of the pool, which is for the numbered seats 991 to 996.
        if (place.tag != kComputerSeatTag) seatPool.push_back(seat);
        if (place.tag == kLocalSeatTag) continue;
        qe::Sprite* pile = qe::Sprite::create("cards_new/bundle1.png");
        if (!pile) continue;
        const qe::Size seatSize = seat->getBoundingBox().size;
        // The offset follows the scaled seat: a top seat 100 wide has its pile 65 to the left, a
        // side seat 100 high has it 90 below.
        const qe::Vec2 offset =
            place.top ? qe::Vec2{-0.65f * seatSize.width, 0} : qe::Vec2{0, -0.9f * seatSize.height};
        pile->setScale(kCardScale);
        pile->setPosition(seat->getPosition() + offset);
        // Piles start hidden; whoever seats a player has to show the matching one.
        pile->setVisible(false);
        boardLayer->addChild(pile, 4);
        if (place.tag == kComputerSeatTag) {
            computerPile = pile;
        } else {
            seatPiles.push_back(pile);
        }
    }
}

void KXGameplay::tick(float) {
    if (gameOver) {
        if (winnerPending) {
            // Cleared before the call, so one pending win is announced once even though tick keeps
            // running.
            winnerPending = false;
            winnerDetails(std::to_string(winnerChip));
        }
        return;
    }
    // Not reached once gameOver is set, so an ended match is not ended again because its pile is
    // empty. Online, an empty pile decides nothing here.
    if (!isOnline() && fullCardDeck.empty()) endWithEmptyPile();
}

// The text is logged first, so it leaves a trace even when the notice cannot be created. The
// notice gets its place at the top centre of the visible area before its animation starts.
void KXGameplay::dropDownNotification(const std::string& text, bool autoHide) {
    qe::log("Notice: %s", text.c_str());
    Notification* notice = Notification::create(text, autoHide);
    if (!notice) return;
    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    notice->popupPos({origin.x + visible.width / 2, origin.y + visible.height});
    addChild(notice, kNoticeZ);
    notice->animation();
}
