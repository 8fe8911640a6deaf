// The rooms screen's member photos. Each member record with a picture address is a slot
// (6 x room + seat); a game-service id is asked for once (`loadedUrls`), its texture kept in
// `imageCache`, and every slot of that id filled when the answer comes. The loading overlay
// stays while requests are unanswered, and goes back to the main menu with a server error when
// they are still unanswered 30 seconds after the screen was built.
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"
#include "game/rooms/PrivateRooms.h"
#include "game/rooms/RoomRecords.h"
#include "game/rooms/RoomsKit.h"
#include "game/screens/LoadingScene.h"
#include "game/screens/RoundPhoto.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

constexpr const char* kAllLoadedKey = "allImgesLoded";
constexpr const char* kReloadThisKey = "reloadThis";
constexpr float kAllLoadedDelay = 1.5f;
constexpr float kReloadDelay = 0.2f;

// The game-service id of the member in `slot`, or an empty text.
std::string serviceIdOf(int slot) {
    // A number no slot has comes back with seat 0, and the list may hold fewer rooms than when the
    // photo was asked for, so both are checked before the record is read. Seats count from 1,
    // hence `seat - 1`.
    const auto [room, seat] = rooms::slotPlace(slot);
    const auto& records = KXSharedData::getSharedInstance()->roomNameAndIds;
    if (seat == 0 || room >= records.size()) return {};
    const rooms::RoomRecord r = rooms::parseRoom(records[room]);
    return seat <= r.members.size() ? r.members[seat - 1].serviceId() : std::string();
}

// The cache holds one reference of its own to each texture. The new texture is retained before the
// old one is released, so storing the same texture again under its id can't free it.
void cacheTexture(const std::string& id, qe::Texture2D* texture) {
    auto& cache = KXSharedData::getSharedInstance()->imageCache;
    texture->retain();
    auto [it, added] = cache.try_emplace(id, texture);
    if (!added) {
        if (it->second) it->second->release();
        it->second = texture;
    }
}

}  // namespace

// Walks all members in list order. A cached photo is placed at once, an id already asked for
// leaves its slot in `waiting_`, and any other id gets a request. Room index 2, seat 3 is slot 6 x
// 2 + 3 = 15, and `nextSlot` becomes 16.
void PrivateRooms::hitImgUrl() {
    KXSharedData* shared = KXSharedData::getSharedInstance();
    std::weak_ptr<PrivateRooms*> weak = self_;
    for (size_t r = 0; r < shared->roomNameAndIds.size(); ++r) {
        const rooms::RoomRecord room = rooms::parseRoom(shared->roomNameAndIds[r]);
        for (size_t k = 1; k <= room.members.size(); ++k) {
            const rooms::RoomMember& member = room.members[k - 1];
            if (!member.hasPicture()) continue;
            const int slot = rooms::pictureSlot(r, k);
            nextSlot = slot + 1;
            const std::string& id = member.serviceId();
            auto cached = shared->imageCache.find(id);
            // An id whose photo has arrived is in both maps. The cache has to be looked at first,
            // or the slot would wait for an answer that has already been handled.
            if (cached != shared->imageCache.end()) {
                placeImage(slot, cached->second);
                continue;
            }
            if (shared->loadedUrls.count(id)) {
                waiting_[id].push_back(slot);  // filled when the first request answers
                continue;
            }
            if (!quietPictures_ && !getChildByTag(kPictureLoadingTag))
                showLoading(3, kPictureLoadingTag);
            // Marked before the request goes out, so a member with the same id further on in this
            // walk joins `waiting_` and sends no second request.
            shared->loadedUrls[id] = "loaded";
            qe::log("\n\n LOADING REQUEST for URL = %s\n\n", member.pictureUrl().c_str());
            ++requestsSent;
            // The slot number travels with the request as text; `loadImage` reads it back from the
            // request's tag.
            roomskit::fetchPicture(member.pictureUrl(), std::to_string(slot), weak);
        }
    }
}

// Handles one answer: the slot in the tag leads to the member's id, under which a good texture is
// cached, and then the slot and those waiting for the same id are filled. A failed answer passes
// on a null texture, which `placeImage` turns into the no-photo picture.
void PrivateRooms::loadImage(qe::HttpClient*, qe::HttpResponse* response) {
    if (!response) return;
    const std::string& tag =
        response->getHttpRequest() ? response->getHttpRequest()->getTag() : std::string();
    char* end = nullptr;
    const long slot = std::strtol(tag.c_str(), &end, 10);
    // Counted before the body and tag are examined, so a failed answer also brings the two counts
    // together.
    ++requestsAnswered;
    qe::Texture2D* texture = nullptr;
    if (response->getBody().empty())
        qe::log("image data null loaded");
    else if (response->isSucceed())
        texture = response->getTexture();
    // The whole tag must be a number: "15" ends at the terminator, "15x" does not. An empty tag
    // would also end there, so it is tested separately.
    if (!tag.empty() && *end == '\0' && rooms::slotPlace(slot).second != 0) {
        const int s = static_cast<int>(slot);
        const std::string id = serviceIdOf(s);
        if (texture && !id.empty()) cacheTexture(id, texture);
        placeImage(s, texture);
        auto sharing = waiting_.find(id);
        if (sharing != waiting_.end()) {
            for (int other : sharing->second) placeImage(other, texture);
            waiting_.erase(sharing);
        }
    }
    // Every request answered, with or without a picture: the overlay may go.
    if (requestsAnswered == requestsSent)
        scheduleOnce([this](float dt) { allImgesLoded(dt); }, kAllLoadedDelay, kAllLoadedKey);
}

// Updates two places: the shared row, which keeps the sprite for opening a match, and the cell's
// round photo if the table has a cell for that room now.
void PrivateRooms::placeImage(int slot, qe::Texture2D* texture) {
    const auto [room, seat] = rooms::slotPlace(slot);
    if (seat == 0) return;
    auto& rows = KXSharedData::getSharedInstance()->roomsPlayerSprites;
    if (room >= rows.size()) return;
    std::vector<qe::Sprite*>& row = rows[room];
    if (row.size() < rooms::kSeats) row.resize(rooms::kSeats, nullptr);
    qe::Sprite* sprite =
        texture ? qe::Sprite::createWithTexture(texture) : qe::Sprite::create(roundphoto::kNoPhoto);
    // The row owns its sprites, so the new one is retained and the one it replaces released. A
    // sprite that could not be made leaves a null entry, which readers of the rows must expect.
    if (sprite) sprite->retain();
    if (row[seat - 1]) row[seat - 1]->release();
    row[seat - 1] = sprite;
    ++picturesPlaced;
    if (!tableView) return;
    if (qe::TableViewCell* cell = tableView->cellAtIndex(static_cast<ssize_t>(room)))
        if (qe::Node* background = cell->getChildByTag(kBackgroundTag))
            roundphoto::show(dynamic_cast<qe::Sprite*>(
                                 background->getChildByTag(kFrameTag + static_cast<int>(seat))),
                             texture);
}

// Without the overlay there is nothing to end, as with photos fetched quietly. With it, the screen
// is torn down and built again only when `reloadRoomsAfterImages` is set.
void PrivateRooms::allImgesLoded(float) {
    unschedule(kAllLoadedKey);
    if (!getChildByTag(kPictureLoadingTag)) return;
    removeChildByTag(kPictureLoadingTag);
    if (!KXSharedData::getSharedInstance()->reloadRoomsAfterImages) return;
    stopWork();
    // These point at children about to be removed. `placeImage` tests `tableView`, so while it is
    // null a photo goes to the shared row alone.
    tableView = nullptr;
    titleBox = nullptr;
    removeAllChildren();
    scheduleOnce([this](float dt) { reloadThis(dt); }, kReloadDelay, kReloadThisKey);
}

void PrivateRooms::reloadThis(float) {
    stopWork();
    // Cleared so that the next `allImgesLoded` just takes the overlay away instead of rebuilding
    // the screen again.
    KXSharedData::getSharedInstance()->reloadRoomsAfterImages = false;
    buildScreen();
}

void PrivateRooms::pictureTimeOut(float) {
    if (!getChildByTag(kPictureLoadingTag)) return;
    removeChildByTag(kPictureLoadingTag);
    qe::messageBox(localized("Server Connection Failed, please try again later"),
                   localized("Server error"));
    toMainMenu();
}
