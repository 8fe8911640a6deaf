// settings.json from the data folder: hostile files keep the defaults with one clear line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "game/app/DeploymentSettings.h"

namespace fs = std::filesystem;

TEST(DeploymentSettingsTest, HostileFilesKeepTheDefaults) {
    // The process id in the name keeps test runs side by side from writing the same file.
    fs::path file =
        fs::temp_directory_path() / ("quintara-settings-" + std::to_string(::getpid()) + ".json");
    const DeploymentSettings defaults;
    // The texts are refused in turn for depth (100000 open brackets), size (2 << 20 = 2097152
    // padding spaces), syntax (a trailing comma) and an array at the root.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"{\"leaderboardId\":" + std::string(100000, '[') + "}", "nested deeper"},
        {"{\"leaderboardId\":\"x\"" + std::string(2u << 20, ' ') + "}", "above the limit"},
        {"{\"leaderboardId\":\"x\",}", "not valid JSON"},
        {"[\"leaderboardId\"]", "not a JSON object"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.text;
        // Emptied first, so the count below holds only this load's lines.
        qe::drainLogLines();
        DeploymentSettings s = DeploymentSettings::load(file.string());
        EXPECT_EQ(s.leaderboardId, defaults.leaderboardId);
        auto lines = qe::drainLogLines();
        ASSERT_EQ(lines.size(), 1u) << c.reason;
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
    // A FIFO or a folder in its place is refused without blocking.
    fs::remove(file);
    // mkfifo fails on a path that exists, hence the removal before it. A plain blocking open of a
    // FIFO without a writer would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    qe::drainLogLines();
    EXPECT_EQ(DeploymentSettings::load(file.string()).leaderboardId, defaults.leaderboardId);
    EXPECT_EQ(qe::drainLogLines().size(), 1u);
    fs::remove(file);
    // A shallow nested value under another key does not spoil the file.
    std::ofstream(file, std::ios::binary) << R"({"leaderboardId":"board-7","other":[[1]]})";
    EXPECT_EQ(DeploymentSettings::load(file.string()).leaderboardId, "board-7");
    fs::remove(file);
}
