/*
 * Turns a player row into JSON, alone or nested in a push. writePlayer appends to a JsonOut owned
 * by its caller, so one list of fields serves both forms.
 */
#include "domain/Messages.h"

namespace quintara::server {

void writePlayer(JsonOut& out, const PlayerRow& p, bool self) {
    out.begin()
        .field("playerId", std::to_string(p.id))
        .field("serviceId", p.serviceId)
        .field("invitationId", p.invitationId)
        .field("name", p.name)
        .field("picture", p.picture)
        .field("xp", p.xp);
    if (self) {
        // The score is derived, not read: twice the experience, so 150 xp gives 300.
        out.field("coins", p.coins)
            .field("score", 2 * p.xp)
            .field("wins", p.wins)
            .field("losses", p.losses)
            .field("powerUps", p.powerUps)
            .field("referred", p.referred);
    }
    out.end();
}

std::string playerJson(const PlayerRow& p, bool self) {
    JsonOut out;
    writePlayer(out, p, self);
    return out.text();
}

std::string profilePush(const PlayerRow& p) {
    JsonOut out;
    out.begin().field("type", "profile").key("player");
    writePlayer(out, p, true);
    return out.end().text();
}

bool isVoiceClipPath(const std::string& path) {
    // The prefix and the suffix take 11 characters together, so a size above 11 leaves a name
    // between them.
    return path.size() <= 128 && path.size() > 11 && path.rfind("sounds/", 0) == 0 &&
           path.ends_with(".mp3") && path.find("..") == std::string::npos;
}

}  // namespace quintara::server
