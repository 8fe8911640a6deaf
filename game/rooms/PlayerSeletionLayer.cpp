/*
 * Runs the player picker, a full-screen layer with the offered players, the selected ones, a
 * search box and the cancel and invite buttons. The two shared lists hold the real state; each
 * panel shows a copy that is refreshed when a notification reports a change. Inviting checks the
 * number selected, sends the ids and puts up a loading overlay until the notification that the
 * invitations were sent arrives. After a delay the main menu then replaces the scene, whereas
 * cancelling just empties the selection and takes the layer away.
 */
#include "game/rooms/PlayerSeletionLayer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Transition.h"
#include "game/online/ParseX_Android.h"
#include "game/rooms/PRPlayerSelection.h"
#include "game/rooms/PrivateRooms.h"
#include "game/rooms/RoomRecords.h"
#include "game/rooms/RoomsKit.h"
#include "game/rooms/SearchPlayerForRoom.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

// The picker set up last, not owned. Its destructor and cancelling clear it only if it still
// points at that same layer, so an older picker going away can't wipe out a newer one.
PlayerSeletionLayer* gInstance = nullptr;

constexpr const char* kRightKey = "reloadRightSectionList";
constexpr const char* kLeftKey = "reloadLeftSectionList";
constexpr const char* kDoneKey = "doneWithInvite";

void tooFew() {
    qe::messageBox(localized("You must add atleast one Player"), " ");
}
void tooMany() {
    qe::messageBox(localized("You can't add more than five Player"), " ");
}
void four() {
    qe::messageBox(localized("You can't add 4 Player"), localized("add or decrease 1"));
}

}  // namespace

PlayerSeletionLayer* PlayerSeletionLayer::create(int tag) {
    return qe::createAutoreleased<PlayerSeletionLayer>(tag);
}

PlayerSeletionLayer* PlayerSeletionLayer::getInstance() {
    return gInstance;
}

PlayerSeletionLayer::~PlayerSeletionLayer() {
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    if (gInstance == this) gInstance = nullptr;
}

bool PlayerSeletionLayer::init(int tag) {
    if (!qe::Layer::init()) return false;
    gInstance = this;
    setTag(tag);
    qe::NotificationCenter& centre = qe::NotificationCenter::getInstance();
    // The callbacks capture this layer, so they have to be removed before it dies; the destructor
    // does so for whichever way it goes.
    centre.addObserver(
        this, [this](qe::Ref* o) { reloadRightSection(o); }, "NOTIF_PLAYER_SEARCH_SECTION");
    centre.addObserver(
        this, [this](qe::Ref* o) { reloadLeftSection(o); }, "NOTIF_PLAYER_SELECTED_SECTION");
    centre.addObserver(
        this, [this](qe::Ref* o) { reloadAfterInvte(o); }, "NOTIF_INVITEES_SEND");
    setBackground();
    return true;
}

void PlayerSeletionLayer::setBackground() {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const float scale = screenScale();
    const qe::Vec2 o = origin();
    const qe::Vec2 mid = centre();
    const qe::Size vis = visible();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    const float margin = 4 * scale;

    // A whole screen of its own: nothing of the screen below shows through.
    addCover(this, "brown_background.png", -1);
    // Pressing this button has no effect: it lies beneath the panels and controls to catch taps
    // that would otherwise reach the screen below.
    if (auto* blocker =
            ui->nodeButtonItemSprite("empty_overlay.png", "empty_overlay.png", "", scale, scale,
                                     mid.x, mid.y, [this](qe::Ref* s) { doNothing(s); }))
        addChild(roomskit::menuOf(blocker), 0);

    // Current invitees of an existing room are not offered again (whole texts compared).
    if (shared->isEditingRoomSettings) {
        for (const std::string& record : shared->selectedPlayers)
            if (std::find(shared->allPlayersNameAndIds.begin(), shared->allPlayersNameAndIds.end(),
                          record) != shared->allPlayersNameAndIds.end())
                qe::log("removing invitee %s from the offer", record.c_str());
        // The loop above only logs; the list is filtered here. Offered "Ann|1" and "Bo|2" with
        // "Bo|2" already selected leaves "Ann|1". This has to come before the panels are created,
        // as they copy the lists.
        shared->allPlayersNameAndIds =
            rooms::withoutInvitees(shared->allPlayersNameAndIds, shared->selectedPlayers);
    }

    // The top edge of the next item: it moves down by the height of whatever was really created,
    // so a missing heading leaves no hole.
    float y = top() - margin;
    if (qe::Label* heading =
            ui->nodeLabel(localized("PLAYER PICKER"), kGold, kBold, 16, mid.x, y)) {
        heading->setAnchorPoint({0.5f, 1});
        fitWidth(heading, vis.width - 2 * margin);
        addChild(heading, 2);
        y -= heading->getContentSize().height + margin / 2;
    }

    // The offered players on the reading side, the selected ones beside them.
    offeredPanel =
        PRPlayerSelection::create(shared->allPlayersNameAndIds, PRPlayerSelection::kOfferedTag);
    selectedPanel =
        PRPlayerSelection::create(shared->selectedPlayers, PRPlayerSelection::kSelectedTag);
    const qe::Size panelSize = offeredPanel && offeredPanel->panel
                                   ? offeredPanel->panel->getContentSize() * scale
                                   : qe::Size{180 * scale, 180 * scale};
    // The gap shrinks on narrow screens. At scale 1 with panels 180 wide, a 480 wide screen gives
    // min(16, 112) = 16, and a 380 wide one gives min(16, 12) = 12, which still leaves the margin
    // of 4 at each edge.
    const float gap = std::min(16 * scale, vis.width - 2 * panelSize.width - 2 * margin);
    const float side = panelSize.width / 2 + gap / 2;
    const bool rtl = arabic();
    const float offeredX = mid.x + (rtl ? side : -side);
    const float selectedX = mid.x + (rtl ? -side : side);

    // The lower end of the two headings, whose heights can differ once fitted to the width; what
    // follows starts below both.
    float sectionBottom = y;
    for (const auto& [key, x] :
         {std::pair{"SEARCH FOR PLAYERS", offeredX}, std::pair{"SELECTED PLAYERS", selectedX}}) {
        if (qe::Label* l = ui->nodeLabel(localized(key), kGold, kBold, 12, x, y)) {
            l->setAnchorPoint({0.5f, 1});
            fitWidth(l, panelSize.width);
            addChild(l, 2);
            sectionBottom = std::min(sectionBottom, y - l->getContentSize().height);
        }
    }
    y = sectionBottom - margin / 2;

    searchBox = SearchPlayerForRoom::create(0);
    float boxHeight = 0;
    if (searchBox) {
        boxHeight = searchBox->frame ? searchBox->frame->getContentSize().height * scale : 0;
        searchBox->setPosition(offeredX, y - boxHeight / 2);
        addChild(searchBox, 3);
    }
    // Both panels hang from this height, although the search box stands above the offered one
    // only, so their rows stay level.
    const float panelTop = y - boxHeight - margin / 2;
    if (offeredPanel) {
        offeredPanel->setPosition(offeredX, panelTop - panelSize.height / 2);
        addChild(offeredPanel, 2);
    }
    if (selectedPanel) {
        selectedPanel->setPosition(selectedX, panelTop - panelSize.height / 2);
        addChild(selectedPanel, 2);
    }

    // Cancel and invite below the panels, cancel on the reading side.
    qe::Menu* buttons = roomskit::menuOf(nullptr);
    const float panelBottom = panelTop - panelSize.height;
    for (const auto& [picture, x] :
         {std::pair{"UI/cancel_btm.png", offeredX}, std::pair{"UI/invite_Btm.png", selectedX}}) {
        const std::string p = localized(picture);
        // Decided by the key and not by the localized path, which may differ with the language.
        const bool cancel = std::string(picture) == "UI/cancel_btm.png";
        if (auto* b =
                ui->nodeButtonItemSprite(p, p, "", scale, scale, x, 0, [this, cancel](qe::Ref* s) {
                    if (cancel)
                        cancelCall(s);
                    else
                        inviteCall(s);
                })) {
            const float h = b->getContentSize().height * scale;
            // Placed only now that the height is known: midway between the screen's bottom and the
            // panels, but never cut off below. With the origin at 0, scale 1 and a button 40 high,
            // panels ending at 60 give 30, while panels ending at 30 give 24 instead of 15.
            b->setPositionY(std::max(o.y + margin + h / 2, (o.y + panelBottom) / 2));
            buttons->addChild(b);
        }
    }
    addChild(buttons, 3);
}

// ---- reloading the panels -------------------------------------------------------------------

void PlayerSeletionLayer::reloadRightSection(qe::Ref*) {
    // The reload is left to the scheduler because the notification is posted from inside the
    // touched panel's handler, which can then finish its own move first. "Right" means the offered
    // list here, which stands on the left unless the layout is Arabic.
    scheduleOnce([this](float dt) { reloadRightSectionList(dt); }, 0, kRightKey);
}

void PlayerSeletionLayer::reloadLeftSection(qe::Ref*) {
    scheduleOnce([this](float dt) { reloadLeftSectionList(dt); }, 0, kLeftKey);
}

void PlayerSeletionLayer::reloadRightSectionList(float) {
    unschedule(kRightKey);
    if (!offeredPanel) return;
    offeredPanel->setPlayers(KXSharedData::getSharedInstance()->allPlayersNameAndIds);
    offeredPanel->reloadList();
}

// Adding a player to the selection leads here, so the warning about four comes as soon as the
// fourth is added; inviting checks the count again.
void PlayerSeletionLayer::reloadLeftSectionList(float) {
    unschedule(kLeftKey);
    const auto& selected = KXSharedData::getSharedInstance()->selectedPlayers;
    if (selectedPanel) {
        selectedPanel->setPlayers(selected);
        selectedPanel->reloadList();
    }
    if (selected.size() == 4) four();
}

void PlayerSeletionLayer::addLoadingScene() {
    // An overlay left from an earlier call goes first, so no two are stacked under the same tag.
    removeChildByTag(kLoadingTag);
    if (LoadingScene* overlay = LoadingScene::create(1)) addChild(overlay, 1000, kLoadingTag);
}

void PlayerSeletionLayer::removeloadScene() {
    removeChildByTag(kLoadingTag);
}

// ---- inviting -------------------------------------------------------------------------------

void PlayerSeletionLayer::inviteCall(qe::Ref*) {
    click(kButton2);
    KXSharedData* shared = KXSharedData::getSharedInstance();
    const size_t n = shared->selectedPlayers.size();
    qe::log("%lu", static_cast<unsigned long>(n));
    switch (rooms::checkInviteCount(n)) {
        case rooms::InviteCount::None:
            return tooFew();
        case rooms::InviteCount::TooMany:
            return tooMany();
        case rooms::InviteCount::Four:
            return four();
        case rooms::InviteCount::Fine:
            break;
    }
    // The ids are taken out into a list of their own before the selection is cleared below.
    const std::vector<std::string> ids = rooms::invitationIdsOf(shared->selectedPlayers);
    for (const std::string& id : ids) qe::log("inviteList IDs %s", id.c_str());
    ParseX_Android::shared()->addInviteesInRoom(ids, shared->selectedRoomId,
                                                shared->selectedRoomIndex);
    shared->selectedPlayers.clear();
    addLoadingScene();
}

void PlayerSeletionLayer::cancelCall(qe::Ref*) {
    click(kButton2);
    KXSharedData::getSharedInstance()->selectedPlayers.clear();
    // Callbacks, timers and the instance pointer are dropped before the removal, so nothing can
    // reach this layer through them while it is on its way out.
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    unscheduleAllCallbacks();
    if (gInstance == this) gInstance = nullptr;
    removeSafely(this);
}

void PlayerSeletionLayer::reloadAfterInvte(qe::Ref*) {
    scheduleOnce([this](float dt) { doneWithInvite(dt); }, kDoneDelay, kDoneKey);
}

void PlayerSeletionLayer::doneWithInvite(float) {
    unschedule(kDoneKey);
    // The old scene lives on during the half-second transition; without this, another sent
    // notification in that time could start a second replacement.
    qe::NotificationCenter::getInstance().removeAllObservers(this);
    PrivateRooms::resetPlayerSprites(0);
    // Set before the main menu's scene is created, so that the flag is already there while it is
    // being built.
    KXSharedData::getSharedInstance()->reopenPrivateRooms = true;
    qe::Director::getInstance().replaceScene(
        qe::TransitionMoveInR::create(0.5, KXMainMenu::scene()));
}
