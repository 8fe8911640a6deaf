// The JSON shapes the domain pushes and the front answers with, in one place: a player's
// counters, and the push envelope {"type": ..., ...}.
#pragma once

#include <string>

#include "common/Json.h"
#include "storage/Storage.h"

namespace quintara::server {

// The fields of a player: public ones, plus the counters when `self`.
void writePlayer(JsonOut& out, const PlayerRow& p, bool self);
std::string playerJson(const PlayerRow& p, bool self);
// {"type":"profile","player":{...}}
std::string profilePush(const PlayerRow& p);
// A voice message travels as the path of one of the game's clips: "sounds/....mp3", short,
// with no way out of the folder.
bool isVoiceClipPath(const std::string& path);

}  // namespace quintara::server
