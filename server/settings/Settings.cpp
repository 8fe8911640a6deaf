/*
 * Reads and writes the server's settings as JSON, driven by one table that ties each name to a
 * member of Settings. Parsing looks names up in the table and overlays the values found on a base,
 * while both printers walk the table in order and read the members through it. A setting missing
 * from the table can therefore be neither read nor printed.
 */
#include "settings/Settings.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <fstream>
#include <sstream>

namespace quintara::server {

namespace {

// Each entry holds the JSON name, the member it sets and a description; a final true also puts it
// into devicePricesJson. The size must follow the list: with too many entries it does not compile,
// and with too few the array is padded with blank entries that the loops below would still visit.
// The order here is the order of the printed JSON.
constexpr std::array<SettingKey, 36> kKeys{{
    {"startingCoins", &Settings::startingCoins, "coins of a new player"},
    {"hintPrice", &Settings::hintPrice, "coins a hint costs", true},
    {"powerUpPrice", &Settings::powerUpPrice, "coins the one-eyed-jack power-up costs", true},
    {"roomPrice", &Settings::roomPrice, "coins a new room costs", true},
    {"voiceMessagePrice", &Settings::voiceMessagePrice, "coins to buy a voice message", true},
    {"voiceSendPrice", &Settings::voiceSendPrice, "coins to send a voice message", true},
    {"onlineWinCoins", &Settings::onlineWinCoins, "coins for a won online or room match", true},
    {"onlineWinXp", &Settings::onlineWinXp, "experience for a won online or room match", true},
    {"offlineWinCoins", &Settings::offlineWinCoins, "coins for a won match against the computer",
     true},
    {"offlineWinXp", &Settings::offlineWinXp, "experience for a won match against the computer",
     true},
    {"referrerCoins", &Settings::referrerCoins,
     "coins for entering a friend's referrer code (once)", true},
    {"videoRewardCoins", &Settings::videoRewardCoins, "coins for watching the store's video", true},
    {"offlineWinsPerHour", &Settings::offlineWinsPerHour, "offline wins credited per hour at most"},
    {"videoRewardsPerDay", &Settings::videoRewardsPerDay, "video rewards credited per day at most"},
    {"matchmakingTimeoutSeconds", &Settings::matchmakingTimeoutSeconds,
     "seconds in the queue before the auto-pilot match is offered"},
    {"roomExpiryDays", &Settings::roomExpiryDays,
     "days after which a room expires, and the days a renewal adds"},
    {"finishedMatchDays", &Settings::finishedMatchDays,
     "days a finished room match is kept for its room's members to watch again"},
    {"actionIdHours", &Settings::actionIdHours,
     "hours a device's action id is kept with its first answer (a request sent again later "
     "is carried out anew)"},
    {"professionalRoomMinXp", &Settings::professionalRoomMinXp,
     "experience needed for professional rooms"},
    {"leaderboardPageSize", &Settings::leaderboardPageSize, "rows in a leaderboard page"},
    {"leaderboardMaxRows", &Settings::leaderboardMaxRows, "rows the leaderboard holds at most"},
    {"maxBodyBytes", &Settings::maxBodyBytes, "largest HTTP request body"},
    {"maxMessageBytes", &Settings::maxMessageBytes, "largest WebSocket message"},
    {"maxPictureBytes", &Settings::maxPictureBytes, "largest player's picture (a PNG file)"},
    {"maxPictureSide", &Settings::maxPictureSide, "widest and highest player's picture, in pixels"},
    {"requestsPerSecond", &Settings::requestsPerSecond,
     "sustained requests and messages per device"},
    {"requestBurst", &Settings::requestBurst, "burst of requests and messages per device"},
    {"socketsPerPlayer", &Settings::socketsPerPlayer, "open WebSockets per player at most"},
    {"idleSeconds", &Settings::idleSeconds, "seconds after which an idle connection is closed"},
    {"maxConnections", &Settings::maxConnections, "open connections at most"},
    {"awaySeconds", &Settings::awaySeconds,
     "seconds a player may be without a socket (pushes kept for it) before it leaves its match"},
    {"turnSeconds", &Settings::turnSeconds,
     "seconds a real-time match's player to move has before the server passes its turn (the "
     "devices' 30-second timer and a margin for the network)"},
    {"endedMatchSeconds", &Settings::endedMatchSeconds,
     "seconds an ended real-time match is still told to a device that asks for it"},
    {"ioThreads", &Settings::ioThreads, "threads serving the connections (at least 1)"},
    {"storageConnections", &Settings::storageConnections,
     "PostgreSQL connections of the storage workers (SQLite has one writer)"},
    {"subscriptionWaitMs", &Settings::subscriptionWaitMs,
     "milliseconds a socket's upgrade waits for its player's pushes to reach this process "
     "(the Redis subscription) before it answers 503"},
}};

}  // namespace

// The span points at the constant table, so it stays valid for the whole run.
std::span<const SettingKey> settingKeys() {
    return kKeys;
}

// Changes its own copy of base, so a refusal halfway through hands back only the fault and the
// caller's settings stay as they were. Names left out keep the base's value, and {} returns the
// base unchanged. The length is passed to the parser, so the text need not end in a null
// character.
Outcome<Settings> parseSettings(std::string_view json, Settings base) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    // Valid JSON such as [1] parses without an error, so the object test is needed as well:
    // GetObject may only be called on an object.
    if (doc.HasParseError() || !doc.IsObject())
        return refuse(Refusal::BadRequest, "The settings are not a JSON object.");
    for (const auto& member : doc.GetObject()) {
        // Built with the length, so a name with an embedded null character is compared whole and
        // not cut short to a known one.
        const std::string_view name(member.name.GetString(), member.name.GetStringLength());
        const SettingKey* key = nullptr;
        for (const SettingKey& k : kKeys)
            if (k.key == name) key = &k;
        // One unknown name refuses the whole text, so a misspelt setting is reported instead of
        // silently keeping its old value.
        if (!key)
            return refuse(Refusal::BadRequest, "Unknown setting \"" + std::string(name) + "\".");
        // 0 and 250 pass; -1, 2.5, "250" and true do not, nor does a number too large for 64
        // signed bits. Zero is the only bound checked here, with no upper limit for single
        // settings.
        if (!member.value.IsInt64() || member.value.GetInt64() < 0)
            return refuse(Refusal::BadRequest,
                          "Setting \"" + std::string(name) + "\" must be a whole number >= 0.");
        // The pointer to member picks the field: {"hintPrice": 7} writes 7 to base.hintPrice. A
        // name given twice is written twice, so the last value stands.
        base.*(key->member) = member.value.GetInt64();
    }
    return base;
}

// Settings the file does not name keep the values of parseSettings' default base. A file that
// cannot be opened gives NotFound, while one that opens but is empty fails in the parser as
// BadRequest.
Outcome<Settings> loadSettingsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(Refusal::NotFound, "Cannot read the settings file " + path + ".");
    std::stringstream text;
    text << in.rdbuf();
    return parseSettings(text.str());
}

// Writes every setting, told to devices or not, indented and with a newline at the end. The names
// are those parseSettings looks up, so the output can be edited and loaded again.
std::string printSettings(const Settings& settings) {
    rapidjson::StringBuffer out;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
    writer.StartObject();
    for (const SettingKey& k : kKeys) {
        // The key is a view, so its length goes along and the writer does not search for a
        // terminating null.
        writer.Key(k.key.data(), static_cast<rapidjson::SizeType>(k.key.size()));
        writer.Int64(settings.*(k.member));
    }
    writer.EndObject();
    return std::string(out.GetString(), out.GetSize()) + "\n";
}

// Made for devices: compact, without a final newline, and limited to the entries marked as told.
// Those include experience and coin rewards besides the prices, while limits such as
// maxConnections stay out. Marking another table entry is enough to add it.
std::string devicePricesJson(const Settings& settings) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    writer.StartObject();
    for (const SettingKey& k : kKeys) {
        if (!k.told) continue;
        writer.Key(k.key.data(), static_cast<rapidjson::SizeType>(k.key.size()));
        writer.Int64(settings.*(k.member));
    }
    writer.EndObject();
    return std::string(out.GetString(), out.GetSize());
}

}  // namespace quintara::server
