/*
 * Publishes game state as JSON through named commands on an automation driver. Registration hands
 * the driver one handler that dumps the shared data singleton and another that forwards to
 * whichever match reporter is installed, and lets the match, room and screen modules add their own
 * commands. A handler writes its fields straight into the writer it is given and returns true, or
 * returns false to signal failure. The reporter pointer is the only state held here, and it is
 * looked up on each request, so registration may come before any match exists.
 */
#include "game/app/AutomationHooks.h"

#include "game/core/KXSharedData.h"
#include "game/core/MatchReport.h"
#include "game/core/Prices.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/RoomMatch.h"
#include "game/screens/ScreenOpener.h"

namespace {

// Null means no match can be reported. As a plain function pointer it carries no context, so the
// function behind it has to find its match by itself.
MatchReporter gMatchReporter = nullptr;

// Writes one key and value pair, so an object must be open in the writer. Passing the length keeps
// text after an embedded zero byte, which a bare C string would cut off.
void str(qe::JsonWriter& w, const char* key, const std::string& v) {
    w.Key(key);
    w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
}
// An empty vector still writes its key with [], so readers find the field in every reply.
void strings(qe::JsonWriter& w, const char* key, const std::vector<std::string>& v) {
    w.Key(key);
    w.StartArray();
    for (auto& s : v) w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
    w.EndArray();
}
// Same shape as strings but with unquoted numbers: {3, 7} under "k" becomes "k":[3,7].
void ints(qe::JsonWriter& w, const char* key, const std::vector<int>& v) {
    w.Key(key);
    w.StartArray();
    for (int i : v) w.Int(i);
    w.EndArray();
}

// Emits keys without opening an object, so the caller must already have one open. The request and
// the error text are unused because this command has no failing path.
bool writeShared(const rapidjson::Value&, qe::JsonWriter& w, std::string&) {
    KXSharedData* s = KXSharedData::getSharedInstance();
    const std::pair<const char*, int> intFields[] = {
        {"coins", s->coins},
        {"score", s->score},
        {"xp", s->xp},
        {"offlineMatchesStarted", s->offlineMatchesStarted},
        {"onlineMatchesStarted", s->onlineMatchesStarted},
        {"currentTurnInRoom", s->currentTurnInRoom},
        {"winCount", s->winCount},
        {"leaderboardSkip", s->leaderboardSkip},
        {"loseCount", s->loseCount},
        {"soundShopLevel", s->soundShopLevel},
        {"numberOfPlayers", s->numberOfPlayers},
        {"tutCount", s->tutCount},
        {"matchRoomIndex", s->matchRoomIndex},
        {"totalPlayersInRoom", s->totalPlayersInRoom},
        {"selectedRoomIndex", s->selectedRoomIndex},
        {"soundLanguageIndex", s->soundLanguageIndex}};
    for (auto& [k, v] : intFields) {
        w.Key(k);
        w.Int(v);
    }
    // Kept apart from the integers so that these come out as true or false; in the table above
    // they would convert to 1 or 0.
    const std::pair<const char*, bool> boolFields[] = {
        {"bgMusicOn", s->bgMusicOn},
        {"gamePlatformOn", s->gamePlatformOn},
        {"soundEffectsOn", s->soundEffectsOn},
        {"reopenPrivateRooms", s->reopenPrivateRooms},
        {"appInBackground", s->appInBackground},
        {"isRoomMatch", s->isRoomMatch},
        {"roomMatchExists", s->roomMatchExists},
        {"isMaster", s->isMaster},
        {"isRoomCreator", s->isRoomCreator},
        {"allSynced", s->allSynced},
        {"isProRoom", s->isProRoom},
        {"isEditingRoomSettings", s->isEditingRoomSettings},
        {"isAutoPilot", s->isAutoPilot},
        {"reloadRoomsAfterImages", s->reloadRoomsAfterImages}};
    for (auto& [k, v] : boolFields) {
        w.Key(k);
        w.Bool(v);
    }
    w.Key("screenScale");
    w.Double(s->screenScale);
    w.Key("volume");
    w.Double(s->volume);
    // Holds pointers to the members, so the strings are not copied just to be written.
    const std::pair<const char*, const std::string*> textFields[] = {
        {"deviceProfile", &s->deviceProfile},
        {"gameMode", &s->gameMode},
        {"currentTurn", &s->currentTurn},
        {"playersMode", &s->playersMode},
        {"zoomFocus", &s->zoomFocus},
        {"zoomType", &s->zoomType},
        {"playerName", &s->playerName},
        {"opponentName", &s->opponentName},
        {"matchRoomId", &s->matchRoomId},
        {"voiceLanguage", &s->voiceLanguage},
        {"selectedRoomId", &s->selectedRoomId},
        {"soundShopPath", &s->soundShopPath},
        {"soundShopCategory", &s->soundShopCategory}};
    for (auto& [k, v] : textFields) str(w, k, *v);
    strings(w, "allInvitersData", s->allInvitersData);
    strings(w, "roomOpponentIds", s->roomOpponentIds);
    strings(w, "roomPlayerIds", s->roomPlayerIds);
    strings(w, "roomPlayerNames", s->roomPlayerNames);
    ints(w, "masterCardIndices", s->masterCardIndices);
    strings(w, "selectedPlayers", s->selectedPlayers);
    strings(w, "allPlayersNameAndIds", s->allPlayersNameAndIds);
    strings(w, "roomBoardData", s->roomBoardData);
    strings(w, "roomPlayerCards", s->roomPlayerCards);
    ints(w, "removedFullHandCards", s->removedFullHandCards);
    strings(w, "roomNameAndIds", s->roomNameAndIds);
    strings(w, "purchasedVoiceMessages", s->purchasedVoiceMessages);
    w.Key("imageCacheSize");
    // Only the number of cached entries is reported, not their contents.
    w.Uint(static_cast<unsigned>(s->imageCache.size()));
    w.Key("prices");
    w.StartObject();
    for (const PriceKey& k : priceKeys()) {
        w.Key(k.key);
        // Each table entry pairs a JSON key with a pointer to member, so a price added to
        // priceKeys() appears here without a change to this loop.
        w.Int(s->prices.*(k.member));
    }
    w.EndObject();
    // The multiplayer bridge's own state.
    KXMultiplayerBridge* mp = KXMultiplayerBridge::shared();
    // Nested in its own object, which keeps the bridge's turn fields distinct from currentTurn and
    // currentTurnInRoom at the top level.
    w.Key("multiplayer");
    w.StartObject();
    w.Key("myTurn");
    w.Int(mp->myTurn);
    w.Key("currentPlayerTurn");
    w.Int(mp->currentPlayerTurn);
    strings(w, "playerNames", mp->playerNames);
    ints(w, "dealtIndices", mp->dealtIndices);
    w.EndObject();
    return true;
}

}  // namespace

// Replaces the previous reporter; passing nullptr makes the match command fail again.
void setMatchReporter(MatchReporter reporter) {
    gMatchReporter = reporter;
}

void registerGameAutomation(qe::AutomationDriver& driver) {
    driver.registerCommand("shared", writeShared);
    registerMatchAutomation(driver);
    online::registerRoomMatchAutomation(driver);
    registerScreenAutomation(driver);
    driver.registerCommand("match",
                           [](const rapidjson::Value&, qe::JsonWriter& w, std::string& err) {
                               // Tested on every call, since the reporter can change after
                               // registration. Nothing has been written at this point, so the
                               // failure leaves no partial fields behind.
                               if (!gMatchReporter) {
                                   err = "no match is on show";
                                   return false;
                               }
                               return gMatchReporter(w, err);
                           });
}
