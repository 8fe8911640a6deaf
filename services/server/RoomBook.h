#pragma once
// What the Java side knows of the player's rooms, so that the game's yes/no questions about a
// room (has it a match, has it expired, is an invitation's room a private one) are answered at
// once from memory: the game asks them on its own thread, which must never wait for the
// server. Every rooms list, room and invitations list the server sends fills it; the room,
// match and roomDeleted pushes and the answers to this device's own room requests keep it
// fresh. Any thread, under one lock.
#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

// Each fact is known or not: a room the game asks about before any list named it has none.
struct RoomFacts {
    std::optional<bool> hasMatch;
    std::optional<std::int64_t> expiresAt;  // the server's epoch seconds
    bool professional = false;
};

class RoomBook {
  public:
    // The "rooms" of a list of one kind (GET /v1/rooms): they replace the held rooms of that
    // kind, so a room that left the list is forgotten.
    void takeList(bool professional, const rapidjson::Value& rooms);
    // One room object (a room that took invitations).
    void takeRoom(const rapidjson::Value& room);
    void setMatch(const std::string& roomId, bool hasMatch);
    void setExpiry(const std::string& roomId, std::int64_t expiresAt);
    void forget(const std::string& roomId);
    std::optional<RoomFacts> find(const std::string& roomId) const;

    // The "invitations" of GET /v1/invitations: the kind of each open invitation's room.
    void takeInvitations(const rapidjson::Value& invitations);
    std::optional<bool> invitationProfessional(const std::string& roomId) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, RoomFacts> rooms_;
    std::map<std::string, bool> invited_;  // room id -> professional
};

}  // namespace services
