/*
 * Turns a keyword typed into a text box into a player search and passes the result on.
 * editBoxReturn sends the keyword to the backend and puts up the picker's loading overlay. The
 * answer comes back as a notification: filteredList defers the work to the scheduler, and
 * allFilteredPlayers then drops the overlay, filters the shared player list and posts a second
 * notification. The list itself travels through KXSharedData, not through the notifications.
 */
#include "game/rooms/SearchPlayerForRoom.h"

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "game/online/ParseX_Android.h"
#include "game/rooms/PlayerSeletionLayer.h"
#include "game/rooms/RoomRecords.h"
#include "game/rooms/RoomsKit.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {
constexpr const char* kFilteredKey = "allFilteredPlayers";
}

SearchPlayerForRoom* SearchPlayerForRoom::create(int tag) {
    return qe::createAutoreleased<SearchPlayerForRoom>(tag);
}

SearchPlayerForRoom::~SearchPlayerForRoom() {
    // The observer's lambda captures this, so it must not outlive the node.
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    // The box holds a plain pointer to this node as its delegate, which is cut here in case the
    // box lives longer.
    if (box) box->setDelegate(nullptr);
}

bool SearchPlayerForRoom::init(int tag) {
    if (!qe::Node::init()) return false;
    setTag(tag);
    qe::NotificationCenter::getInstance().addObserver(
        this, [this](qe::Ref* o) { filteredList(o); }, "NOTIF_GET_FILTERED_PLAYERS");
    const float scale = screenScale();
    frame =
        KXResouceHelper::getSharedInstance()->nodeSprite("UI/titleBox1.png", scale, scale, 0, 0);
    // Without the picture the box is sized from 160 x 27.5, which makes it 144 wide after the
    // factor 0.9 below.
    const qe::Size fs = frame ? frame->getContentSize() * scale : qe::Size{160, 27.5f};
    if (frame) addChild(frame, 0);
    box = roomskit::titleBox({0.9f * fs.width, fs.height}, kEditBoxTag, "Arial", 12, kMaxLength,
                             this);
    if (box) addChild(box, 1);
    return true;
}

void SearchPlayerForRoom::editBoxEditingDidBegin(qe::EditBox* b) {
    qe::log("editBox %p DidBegin !", static_cast<void*>(b));
}
void SearchPlayerForRoom::editBoxEditingDidEnd(qe::EditBox* b) {
    qe::log("editBox %p DidEnd !", static_cast<void*>(b));
}
void SearchPlayerForRoom::editBoxTextChanged(qe::EditBox* b, const std::string& text) {
    qe::log("editBox %p TextChanged, text: %s ", static_cast<void*>(b), text.c_str());
}

void SearchPlayerForRoom::editBoxReturn(qe::EditBox* b) {
    if (!b) return;
    ParseX_Android::shared()->getKeywordPlayersFromParse(b->getText().c_str());
    // The overlay goes up only while a picker exists; the search has been sent either way.
    if (PlayerSeletionLayer* picker = PlayerSeletionLayer::getInstance()) picker->addLoadingScene();
}

void SearchPlayerForRoom::filteredList(qe::Ref*) {
    // A delay of 0 moves the work out of the notification callback and into the scheduler.
    scheduleOnce([this](float dt) { allFilteredPlayers(dt); }, 0, kFilteredKey);
}

void SearchPlayerForRoom::allFilteredPlayers(float) {
    unschedule(kFilteredKey);
    if (PlayerSeletionLayer* picker = PlayerSeletionLayer::getInstance()) picker->removeloadScene();
    // A player already selected is not offered a second time.
    KXSharedData* shared = KXSharedData::getSharedInstance();
    // The shared list is replaced before the notification below, so that observers read the
    // filtered one.
    shared->allPlayersNameAndIds =
        rooms::withoutInvitees(shared->allPlayersNameAndIds, shared->selectedPlayers);
    qe::NotificationCenter::getInstance().postNotification("NOTIF_PLAYER_SEARCH_SECTION");
}
