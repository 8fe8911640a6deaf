/*
 * Fills a Prices from JSON through one table of names and member pointers, which priceKeys() also
 * hands out, so a figure left out of the table is never read.
 */
#include "game/core/Prices.h"

#include <rapidjson/document.h>

#include <cstdint>

#include "engine/base/Json.h"
#include "game/core/KXSharedData.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace {

// Fits in an int, so the cast in read() loses nothing; the message there repeats the number by
// hand.
constexpr std::int64_t kMostCoins = 100'000'000;

constexpr PriceKey kFigures[] = {
    {"hintPrice", &Prices::hintPrice},
    {"powerUpPrice", &Prices::powerUpPrice},
    {"roomPrice", &Prices::roomPrice},
    {"voiceMessagePrice", &Prices::voiceMessagePrice},
    {"voiceSendPrice", &Prices::voiceSendPrice},
    {"onlineWinCoins", &Prices::onlineWinCoins},
    {"onlineWinXp", &Prices::onlineWinXp},
    {"offlineWinCoins", &Prices::offlineWinCoins},
    {"offlineWinXp", &Prices::offlineWinXp},
    {"referrerCoins", &Prices::referrerCoins},
    {"videoRewardCoins", &Prices::videoRewardCoins},
};

}  // namespace

bool Prices::read(const std::string& json, std::string& problem) {
    rapidjson::Document doc;
    if (!qe::parseJson(json, doc, problem)) return false;
    if (!doc.IsObject()) {
        problem = "the prices are not a JSON object";
        return false;
    }
    // Emptied because the result depends on it: {"hintPrice":200,"roomPrice":-1} sets hintPrice to
    // 200, keeps the held roomPrice and returns false.
    problem.clear();
    for (const PriceKey& f : kFigures) {
        auto it = doc.FindMember(f.key);
        if (it == doc.MemberEnd()) continue;
        // The type test must come first, since GetInt64 needs a value that holds one; 150.0 and
        // "150" fail it.
        if (!it->value.IsInt64() || it->value.GetInt64() < 0 || it->value.GetInt64() > kMostCoins) {
            problem += std::string(problem.empty() ? "" : ", ") + f.key +
                       " is not a whole number from 0 to 100000000";
            continue;
        }
        this->*(f.member) = static_cast<int>(it->value.GetInt64());
    }
    return problem.empty();
}

std::span<const PriceKey> priceKeys() {
    return kFigures;
}

// Refers to the shared object itself, so later changes to it show through.
const Prices& prices() {
    return KXSharedData::getSharedInstance()->prices;
}

std::string notEnoughCoinsText(int price) {
    // The English text is the lookup key, spacing included.
    return screenkit::fillIn(LanguageManager::getInstance()->getStringForKey(
                                 "You do not have enough coins , you need %s coins"),
                             {std::to_string(price)});
}
