// Deployment settings: prices, rewards, earning caps, time-outs and abuse limits, each a
// whole number under a JSON key. One table lists every key with its default and meaning;
// loading, printing, the --help text and the prices the devices are told all read it, so they
// cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/Outcome.h"

namespace quintara::server {

struct Settings {
    std::int64_t startingCoins = 1000;
    std::int64_t hintPrice = 150;
    std::int64_t powerUpPrice = 500;
    std::int64_t roomPrice = 1000;
    std::int64_t voiceMessagePrice = 50;
    std::int64_t voiceSendPrice = 50;
    std::int64_t onlineWinCoins = 50;
    std::int64_t onlineWinXp = 3;
    std::int64_t offlineWinCoins = 20;
    std::int64_t offlineWinXp = 1;
    std::int64_t referrerCoins = 750;
    std::int64_t videoRewardCoins = 100;
    std::int64_t offlineWinsPerHour = 20;
    std::int64_t videoRewardsPerDay = 3;
    std::int64_t matchmakingTimeoutSeconds = 30;
    std::int64_t roomExpiryDays = 30;
    std::int64_t finishedMatchDays = 30;
    std::int64_t actionIdHours = 48;
    std::int64_t professionalRoomMinXp = 50;
    std::int64_t leaderboardPageSize = 10;
    std::int64_t leaderboardMaxRows = 100;
    std::int64_t maxBodyBytes = 16384;
    std::int64_t maxMessageBytes = 4096;
    std::int64_t maxPictureBytes = 262144;
    std::int64_t maxPictureSide = 1024;
    std::int64_t requestsPerSecond = 50;
    std::int64_t requestBurst = 200;
    std::int64_t socketsPerPlayer = 4;
    std::int64_t idleSeconds = 300;
    std::int64_t maxConnections = 20000;
    std::int64_t awaySeconds = 20;
    std::int64_t turnSeconds = 35;
    std::int64_t endedMatchSeconds = 600;
    std::int64_t ioThreads = 2;
    std::int64_t storageConnections = 4;
    std::int64_t subscriptionWaitMs = 2000;
};

struct SettingKey {
    constexpr SettingKey(std::string_view k, std::int64_t Settings::*m, std::string_view what,
                         bool toDevices = false)
        : key(k), member(m), meaning(what), told(toDevices) {}
    std::string_view key;
    std::int64_t Settings::*member;
    std::string_view meaning;
    // A price or a reward: devices get it at sign-in to show and check before they ask.
    bool told;
};

std::span<const SettingKey> settingKeys();

// Reads a JSON object of the keys above; unknown keys and non-integer or negative values are
// refused with a sentence naming the key.
Outcome<Settings> parseSettings(std::string_view json, Settings base = {});
Outcome<Settings> loadSettingsFile(const std::string& path);
// Every key with its value, as a JSON object (what --print-settings shows).
std::string printSettings(const Settings& settings);
// The prices and rewards (the keys marked `told`) as one compact JSON object, under their keys.
std::string devicePricesJson(const Settings& settings);

}  // namespace quintara::server
