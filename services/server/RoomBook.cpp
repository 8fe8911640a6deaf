// The room facts the Java side holds (RoomBook.h), and the rooms list that follows the room
// pushes: the server says only which room changed, so the list of the kind the game last asked
// for is fetched again and handed to the game, and an open rooms screen shows the change (a
// match started, a room renamed, renewed or deleted, a member gone).
#include "services/server/RoomBook.h"

#include <atomic>
#include <set>

#include "services/net/JsonText.h"
#include "services/server/ServerJava.h"

namespace services {
namespace {

RoomFacts factsOf(const rapidjson::Value& room) {
    RoomFacts f;
    f.hasMatch = net::flagOf(room, "hasMatch");
    f.professional = net::flagOf(room, "professional");
    if (room.HasMember("expiresAt") && room["expiresAt"].IsInt64())
        f.expiresAt = room["expiresAt"].GetInt64();
    return f;
}

// The rooms list the game asked for last: how many it has asked for, and of which kind. A list
// fetched on the Java side's own account reaches the game only while the game has asked for
// none since, so that it never overtakes the answer to a newer request (nor brings the other
// kind's rooms to a screen that asked for these).
std::atomic<int> gAsked{0};
std::atomic<bool> gProfessional{false};

}  // namespace

void RoomBook::takeList(bool professional, const rapidjson::Value& rooms) {
    if (!rooms.IsArray()) return;
    std::lock_guard lock(mutex_);
    std::set<std::string> listed;
    for (const auto& r : rooms.GetArray()) {
        const std::string id = net::textOf(r, "roomId");
        if (id.empty()) continue;
        listed.insert(id);
        rooms_[id] = factsOf(r);
    }
    for (auto it = rooms_.begin(); it != rooms_.end();)
        it = it->second.professional == professional && !listed.count(it->first) ? rooms_.erase(it)
                                                                                 : std::next(it);
}

void RoomBook::takeRoom(const rapidjson::Value& room) {
    const std::string id = net::textOf(room, "roomId");
    if (id.empty()) return;
    std::lock_guard lock(mutex_);
    rooms_[id] = factsOf(room);
}

void RoomBook::setMatch(const std::string& roomId, bool hasMatch) {
    std::lock_guard lock(mutex_);
    rooms_[roomId].hasMatch = hasMatch;
}

void RoomBook::setExpiry(const std::string& roomId, std::int64_t expiresAt) {
    std::lock_guard lock(mutex_);
    rooms_[roomId].expiresAt = expiresAt;
}

void RoomBook::forget(const std::string& roomId) {
    std::lock_guard lock(mutex_);
    rooms_.erase(roomId);
}

std::optional<RoomFacts> RoomBook::find(const std::string& roomId) const {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(roomId);
    if (it == rooms_.end()) return std::nullopt;
    return it->second;
}

void RoomBook::takeInvitations(const rapidjson::Value& invitations) {
    if (!invitations.IsArray()) return;
    std::lock_guard lock(mutex_);
    invited_.clear();
    for (const auto& i : invitations.GetArray()) {
        const std::string id = net::textOf(i, "roomId");
        if (!id.empty()) invited_[id] = net::flagOf(i, "professional");
    }
}

std::optional<bool> RoomBook::invitationProfessional(const std::string& roomId) const {
    std::lock_guard lock(mutex_);
    auto it = invited_.find(roomId);
    if (it == invited_.end()) return std::nullopt;
    return it->second;
}

void noteRoomsAsked(bool professional) {
    gProfessional = professional;
    ++gAsked;
}

void refreshRoomsList(ServerJava& java) {
    const int asked = gAsked;
    const bool professional = gProfessional;
    java.request("GET", std::string("/v1/rooms?professional=") + (professional ? "true" : "false"),
                 {}, [&java, asked, professional](const net::HttpReply& r) {
                     if (!r.ok()) return;  // the list on show stays as it is
                     rapidjson::Document d;
                     if (!net::readJson(r.body, d) || !d.IsObject() || !d.HasMember("rooms"))
                         return;
                     java.rooms().takeList(professional, d["rooms"]);
                     const std::string records =
                         net::JsonText()
                             .array()
                             .strs(java.withAddresses(net::textsOf(d, "records")))
                             .endArray()
                             .text();
                     java.onMain([asked, records] {
                         if (gAsked == asked)
                             deliverNow("Java_com_vessik_ParseX_setRoomNameAndIds", records);
                     });
                 });
}

bool handleRoomListPush(ServerJava& java, const std::string& type, const rapidjson::Value& m) {
    if (type != "room" && type != "match" && type != "roomDeleted") return false;
    const std::string room = net::textOf(m, "roomId");
    if (type == "match")
        java.rooms().setMatch(room, true);
    else if (type == "roomDeleted")
        java.rooms().forget(room);
    refreshRoomsList(java);
    return true;
}

}  // namespace services
