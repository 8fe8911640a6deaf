/*
 * Loads the saved counters and settings into one shared object on first use and writes part of
 * them back on request. The constructor calls loadData first, then clears the session state and
 * reads the counters a second time, so that later pass decides their final values. The remaining
 * methods split texts and look things up in the dictionaries and caches held by the object.
 */
#include "game/core/KXSharedData.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"

namespace {
qe::KeyValueStore& store() {
    return qe::KeyValueStore::getInstance();
}
}  // namespace

KXSharedData* KXSharedData::getSharedInstance() {
    // Built on the first call. The constructor and loadData must not call getSharedInstance
    // themselves, since entering this initialisation again is undefined behaviour.
    static KXSharedData* instance = new KXSharedData();  // never released
    return instance;
}

KXSharedData::KXSharedData() : imageCache(10), loadedUrls(10) {
    auto& kv = store();
    if (kv.getIntegerForKey("coins") == 0) {
        kv.setIntegerForKey("coins", 0);
        kv.flush();
    }
    loadData();
    isMaster = isRoomCreator = isRoomMatch = roomMatchExists = allSynced = appInBackground = false;

    auto& files = qe::FileUtils::getInstance();
    cardDictionary = files.getValueMapFromFile("card.plist");
    soundsDictionary = files.getValueMapFromFile("sounds.plist");

    // Clears the score, wins and losses that loadData has just read; the loop below fills them
    // again, the score from "highScore" this time. coins is not cleared and keeps its loaded
    // value.
    score = xp = winCount = loseCount = 0;
    offlineMatchesStarted = onlineMatchesStarted = soundShopLevel = leaderboardSkip = 0;
    isProRoom = isEditingRoomSettings = reopenPrivateRooms = isAutoPilot = false;
    selectedRoomId.clear();
    voiceLanguage = "ENGLISH";

    struct Counter {
        const char* key;
        int* field;
    };
    const Counter counters[] = {{"highScore", &score},
                                {"coins", &coins},
                                {"Win", &winCount},
                                {"Lose", &loseCount},
                                {"xp", &xp}};
    for (const auto& c : counters) {
        int stored = kv.getIntegerForKey(c.key);
        // A stored count of 1 or more wins; otherwise the field's value is written to the store. A
        // stored "Win" of 7 makes winCount 7, while a stored 0 is written again as 0.
        if (stored >= 1)
            *c.field = stored;
        else
            kv.setIntegerForKey(c.key, *c.field);
    }
    for (const char* key : {"TWENTY_ONLINE_MATCHES", "FIFTY_EXP_POINTS", "TEN_SEQ_MATCH_VS_COMP",
                            "TEN_SEQ_MATCH_VS_OPO", "TWENTY_OFFLINE_MATCHES"}) {
        if (kv.getIntegerForKey(key) < 1) kv.setIntegerForKey(key, 0);
    }
    kv.flush();
}

void KXSharedData::loadData() {
    auto& kv = store();
    // The flag is stored in the negative, so a store without it counts as a first launch.
    bool firstLaunch = !kv.getBoolForKey("notFirstTime");
    if (!firstLaunch) {
        coins = kv.getIntegerForKey("coins");
        tutCount = kv.getIntegerForKey("tutCount");
        score = kv.getIntegerForKey("score");
        // Whatever number is stored, the volume stays between 0 and 1.
        volume = std::clamp(kv.getFloatForKey("0"), 0.0f, 1.0f);
        bgMusicOn = kv.getBoolForKey("BG_MUSIC");
        soundEffectsOn = kv.getBoolForKey("SOUND_EFFECTS");
        gamePlatformOn = kv.getBoolForKey("GAME_PLATFORM");
        winCount = kv.getIntegerForKey("Win");
        loseCount = kv.getIntegerForKey("Lose");
        zoomType = kv.getStringForKey("MODE_SELECTED", "ZOOM_PINCH");
    } else {
        bgMusicOn = soundEffectsOn = gamePlatformOn = true;
        volume = 1.0f;
        coins = score = tutCount = 0;
        winCount = loseCount = 0;
        saveData();
        zoomType = kv.getStringForKey("MODE_SELECTED", "ZOOM_PINCH");
    }
    // Done once per store: until the mark is set, any saved zoom mode is replaced. A first launch
    // on a new store also passes here and so ends with ZOOM_PINCH.
    if (kv.getIntegerForKey("versionUpdate", 0) == 0) {
        kv.setIntegerForKey("versionUpdate", 1);
        kv.setStringForKey("MODE_SELECTED", "ZOOM_PINCH");
        kv.flush();
        zoomType = "ZOOM_PINCH";
    }
    if (firstLaunch) {
        // Written last, after the defaults are saved, so a first launch that is cut short begins
        // again as a first launch.
        kv.setBoolForKey("notFirstTime", true);
        kv.flush();
    }
}

// winCount, loseCount and xp are not written here, so code that changes them has to store them
// itself.
void KXSharedData::saveData() {
    auto& kv = store();
    kv.setIntegerForKey("coins", coins);
    kv.setIntegerForKey("score", score);
    kv.setIntegerForKey("tutCount", tutCount);
    kv.setBoolForKey("BG_MUSIC", bgMusicOn);
    kv.setBoolForKey("SOUND_EFFECTS", soundEffectsOn);
    kv.setBoolForKey("GAME_PLATFORM", gamePlatformOn);
    kv.setFloatForKey("0", volume);
    kv.setStringForKey("MODE_SELECTED", zoomType);
    kv.flush();
}

std::vector<std::string> KXSharedData::splitBeforSlash(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Empty pieces are kept except at the end: "a//b" gives "a", "" and "b", while "a/b/" gives
    // just "a" and "b". An empty text gives no pieces.
    while (start < text.size()) {
        size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return pieces;
}

std::vector<std::string> KXSharedData::allKeysofDic(const qe::ValueMap& dictionary) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : dictionary) {
        qe::log("value key %s", key.c_str());
        keys.push_back(key);
    }
    return keys;
}

bool KXSharedData::urlAlreadyexist(const std::string& url) const {
    return loadedUrls.count(url) > 0;
}

bool KXSharedData::imgAlreadyexist(const std::string& key) const {
    qe::log("value key %s", key.c_str());
    for (const auto& [k, tex] : imageCache) {
        qe::log("value key %s", k.c_str());
        if (k == key) return true;
    }
    return false;
}

std::vector<std::string> KXSharedData::dummyPlayerNames(std::string* problem) const {
    std::vector<std::string> names;
    std::string why;
    auto it = cardDictionary.find("DummyPalyers");
    if (it == cardDictionary.end()) {
        why = "card.plist has no \"DummyPalyers\" list";
    } else if (it->second.getType() != qe::Value::Type::VECTOR) {
        why = "\"DummyPalyers\" in card.plist is not a list";
    } else {
        // Unusable entries are skipped and the others kept, so names and a problem can come back
        // together. An empty list gives neither, so a caller must also check whether there are any
        // names.
        for (const qe::Value& v : it->second.asValueVector())
            if (v.getType() == qe::Value::Type::STRING && !v.asString().empty())
                names.push_back(v.asString());
            else
                why = "\"DummyPalyers\" in card.plist holds an entry that is not a name";
    }
    // Assigned on success too, which clears a text left from an earlier call.
    if (problem) *problem = why;
    return names;
}
