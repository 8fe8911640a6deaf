/*
 * Shows a pop-up over the rooms screen in which a room is renamed, deleted or given more invitees.
 * The room is remembered by its id, because its place in the shared list can change while the
 * pop-up is open; saving and deleting look the place up again first. Both then tell the backend,
 * change the shared list themselves and reload the rooms table. Deleting waits for a confirmation,
 * and inviting waits under a loading overlay for the players' list before the picker opens on the
 * rooms screen. `isEditingRoomSettings`, set by the rooms screen before the pop-up is made,
 * decides whether inviting is allowed.
 */
#include "game/rooms/RoomSettings.h"

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Platform.h"
#include "game/online/ParseX_Android.h"
#include "game/rooms/PlayerSeletionLayer.h"
#include "game/rooms/PrivateRooms.h"
#include "game/rooms/RoomRecords.h"
#include "game/rooms/RoomsKit.h"
#include "game/screens/CustomPopUP.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// The latest layer to run `init`. A layer clears it only when it still points to that layer, so an
// old one going away can't unset a newer one.
RoomSettings* gInstance = nullptr;

constexpr const char* kPanelPicture = "UI/newRoomPopUp.png";
constexpr const char* kAllPrivateRoomsKey = "allPrivateRooms";

std::vector<std::string>& records() {
    return KXSharedData::getSharedInstance()->roomNameAndIds;
}

void reloadRooms() {
    if (PrivateRooms* rooms = PrivateRooms::getInstance()) rooms->reloadTable();
}

}  // namespace

RoomSettings* RoomSettings::create(const std::string& title, int index) {
    return qe::createAutoreleased<RoomSettings>(title, index);
}

RoomSettings* RoomSettings::getInstance() {
    return gInstance;
}

RoomSettings::~RoomSettings() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    // The edit box calls its delegate through a plain pointer, so it must let go of this layer
    // before the layer is gone.
    if (titleBox) titleBox->setDelegate(nullptr);
    if (gInstance == this) gInstance = nullptr;
}

bool RoomSettings::init(const std::string& title, int index) {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    roomTitle = title;
    roomIndex = index;
    // An index outside the list leaves `roomId_` empty.
    if (index >= 0 && static_cast<size_t>(index) < records().size())
        roomId_ = rooms::parseRoom(records()[static_cast<size_t>(index)]).id;
    // This callback is stored outside the layer and can outlive it, so it looks the current
    // instance up when it runs and captures no `this`.
    CustomPopUP::confirmations().roomSettings = [] {
        if (RoomSettings* settings = RoomSettings::getInstance()) settings->yesBtnClicked(nullptr);
    };
    qe::NotificationCenter::getInstance().addObserver(
        this, [this](qe::Ref* o) { removeLoadingLayer(o); }, "NOTIF_GET_ALL_PLAYERS");
    popUpRoomSettings();
    return true;
}

// Sets `roomIndex` from the id. If the room was at 2 and room 0 has since been removed, it becomes
// 1; -1 means the list no longer holds it, and callers must test for that before indexing.
void RoomSettings::findRoom() {
    const auto& all = records();
    for (size_t i = 0; i < all.size(); ++i)
        if (rooms::parseRoom(all[i]).id == roomId_) {
            roomIndex = static_cast<int>(i);
            return;
        }
    roomIndex = -1;
}

void RoomSettings::popUpRoomSettings() {
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    blocker = roomskit::popUpBlocker(
        "UI/disabledSprite.png", 1, true, kPanelPicture, scale,
        [this](qe::Ref* s) { doNothing(s); }, [this](qe::Ref* s) { doNothing1(s); });
    addChild(blocker, 100);

    panel = ui->nodeSprite(kPanelPicture, scale, scale, mid.x, mid.y);
    // Everything below is hung on the panel, so a missing picture is replaced by an empty sprite
    // and the pointer is never null.
    if (!panel) {
        panel = qe::Sprite::create();
        panel->setPosition(mid);
    }
    addChild(panel, 101);
    const qe::Size ps = panel->getContentSize();

    if (qe::Label* heading = ui->nodeLabel(localized("Room Settings"), kBrown, kBold, 16,
                                           ps.width / 2, 0.84f * ps.height)) {
        heading->setAnchorPoint({0.5f, 0.5f});
        fitWidth(heading, 0.8f * ps.width);
        panel->addChild(heading, 2);
    }
    qe::Sprite* frame = ui->nodeSprite("UI/titleBox.png", 1, 1, ps.width / 2, 0.64f * ps.height);
    // Without the frame picture the edit box still gets a size: 0.92 x 180 = 165.6 wide and 27.5
    // high.
    const qe::Size frameSize = frame ? frame->getContentSize() : qe::Size{180, 27.5f};
    if (frame) panel->addChild(frame, 2);
    titleBox = roomskit::titleBox({0.92f * frameSize.width, frameSize.height}, kEditBoxTag, kBold,
                                  10, kTitleMaxLength, this);
    if (titleBox) {
        titleBox->setText(roomTitle);
        titleBox->setPosition(ps.width / 2, 0.64f * ps.height);
        panel->addChild(titleBox, 3);
    }

    qe::Menu* buttons = roomskit::menuOf(nullptr);
    struct Button {
        const char* picture;
        float y;
        void (RoomSettings::*handler)(qe::Ref*);
    };
    // `y` is a fraction of the panel's height from its bottom: 0.44 on a panel 300 high gives 132.
    for (const Button& b : {Button{"UI/save-room.png", 0.44f, &RoomSettings::saveBtn},
                            Button{"UI/delete-room.png", 0.29f, &RoomSettings::deleteBtn},
                            Button{"UI/add_invites.png", 0.14f, &RoomSettings::addMoreInviteBtn}}) {
        const std::string picture = localized(b.picture);
        // Copied because `b` refers to an entry of a list that is gone after the loop, while the
        // button's callback runs later.
        auto handler = b.handler;
        if (auto* item =
                ui->nodeButtonItemSprite(picture, picture, "", 1, 1, ps.width / 2, b.y * ps.height,
                                         [this, handler](qe::Ref* s) { (this->*handler)(s); }))
            buttons->addChild(item);
    }
    panel->addChild(buttons, 3);
}

// `saveBtn` sends `roomTitle`, not the box's text, so a new title counts once the box reports its
// return.
void RoomSettings::editBoxReturn(qe::EditBox* box) {
    if (!box) return;
    qe::log("Tag of editbox: %d", box->getTag());
    if (box->getTag() == kEditBoxTag) roomTitle = box->getText();
}

void RoomSettings::saveBtn(qe::Ref*) {
    click(kButton2);
    findRoom();
    auto& all = records();
    if (roomIndex < 0 || static_cast<size_t>(roomIndex) >= all.size()) return close();
    std::string& record = all[static_cast<size_t>(roomIndex)];
    ParseX_Android::shared()->updateRoomOfPlayer(roomId().c_str(), roomTitle.c_str(), roomIndex);
    // Only the title in the header changes: "Old^42|..." becomes "New^42|...". The table can then
    // show it without waiting for the backend's answer.
    record = rooms::withTitle(record, roomTitle);
    qe::log("SHARED->roomNameAndIds.at(titleIndex) = %s", record.c_str());
    reloadRooms();
    KXSharedData::getSharedInstance()->isEditingRoomSettings = false;
    close();
}

// Only asks; the deletion itself is in `yesBtnClicked`, reached through the confirmation callback
// set in `init`.
void RoomSettings::deleteBtn(qe::Ref*) {
    click(kButton2);
    if (CustomPopUP* ask = CustomPopUP::create(
            localized("Are you sure you want \n to delete room ?"), "roomsetting")) {
        ask->setScale(1.3f);
        addChild(ask, kConfirmZ);
    }
}

void RoomSettings::yesBtnClicked(qe::Ref*) {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    findRoom();
    auto& all = records();
    if (roomIndex >= 0 && static_cast<size_t>(roomIndex) < all.size()) {
        const size_t index = static_cast<size_t>(roomIndex);
        PrivateRooms* rooms = PrivateRooms::getInstance();
        if (rooms && rooms->tableView) rooms->tableView->removeCellAtIndex(roomIndex);
        ParseX_Android::shared()->deleteRoomOfPlayer(roomId().c_str(), roomIndex);
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
        // Photo rows are matched to rooms by index, so the row has to go with the record. After
        // room 1 of three is deleted, the last room is at 1 in both lists; otherwise it would get
        // the deleted room's photos.
        auto& sprites = shared->roomsPlayerSprites;
        if (index < sprites.size()) {
            // The row holds a reference to each sprite, and erasing the pointers alone would not
            // give it back.
            for (qe::Sprite* s : sprites[index])
                if (s) s->release();
            sprites.erase(sprites.begin() + static_cast<std::ptrdiff_t>(index));
        }
        reloadRooms();
    }
    shared->isEditingRoomSettings = false;
    close();
}

void RoomSettings::addMoreInviteBtn(qe::Ref*) {
    click(kButton2);
    // The rooms screen leaves this flag false for a room that already has a match.
    if (!KXSharedData::getSharedInstance()->isEditingRoomSettings) {
        qe::messageBox(localized("You can't add more invites in existing match"), "");
        return;
    }
    ParseX_Android::shared()->getAllPlayersFromParse();
    removeChildByTag(kLoadingTag);
    if (LoadingScene* overlay = LoadingScene::create(2)) addChild(overlay, kLoadingZ, kLoadingTag);
}

// The rest runs 0.2 seconds later, so `close()`, which removes this layer's observers, is not
// called from inside the notification.
void RoomSettings::removeLoadingLayer(qe::Ref*) {
    scheduleOnce([this](float dt) { allPrivateRooms(dt); }, 0.2f, kAllPrivateRoomsKey);
}

void RoomSettings::allPrivateRooms(float) {
    unschedule(kAllPrivateRoomsKey);
    // Only the answer to this layer's own request opens the picker.
    if (!getChildByTag(kLoadingTag)) return;
    removeChildByTag(kLoadingTag);
    if (PrivateRooms* rooms = PrivateRooms::getInstance()) {
        if (PlayerSeletionLayer* picker = PlayerSeletionLayer::create(0)) {
            picker->setPosition(0, 0);
            // The picker is added to the rooms screen because this layer is removed just below and
            // would take its children along.
            rooms->addChild(picker, kPickerZ);
        }
    }
    KXSharedData::getSharedInstance()->isEditingRoomSettings = false;
    close();
}

// Closes the pop-up, and a title not yet saved is dropped.
void RoomSettings::doNothing(qe::Ref*) {
    KXSharedData::getSharedInstance()->isEditingRoomSettings = false;
    close();
}

// The keyboard closes while the box still has its delegate, then observers and timers are removed
// so that nothing calls back into a leaving layer. Removal comes last, since it may free this
// object; no member may be used after it.
void RoomSettings::close() {
    if (titleBox && titleBox->isEditing()) titleBox->closeKeyboard();
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    unscheduleAllCallbacks();
    if (gInstance == this) gInstance = nullptr;
    removeSafely(this);
}
