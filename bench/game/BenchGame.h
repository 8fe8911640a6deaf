#pragma once
// The game launched in-process for a benchmark, as the headless host launches it: a fresh data
// folder under the temporary folder, the generated assets, no renderer, the match commands;
// and the busy board the draw figures are taken on.
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/host/Host.h"
#include "engine/base/Log.h"
#include "game/core/KXGameplay.h"
#include "game/core/MatchReport.h"

inline host::Host* launchBenchGame(const std::string& folder) {
    qe::setLogToStderr(false);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::remove_all(dir);
    host::Options options;
    options.headless = true;
    options.automation = true;
    options.renderer = "none";
    options.dataDir = dir.string();
    options.assetDir = QUINTARA_ASSETS;
    auto* made = new host::Host();
    std::string error;
    if (!made->configure(options, error) || !made->launch())
        std::fprintf(stderr, "launch failed: %s\n", error.c_str());
    registerMatchAutomation(made->driver());
    return made;
}

// 60 chips of both colours in a pattern that makes no sequence (the figures of a busy board).
inline void placeBenchChips(KXGameplay& match) {
    int placed = 0;
    for (int y = 0; y < 10 && placed < 60; ++y)
        for (int x = 0; x < 10 && placed < 60; ++x) {
            const bool corner = (x == 0 || x == 9) && (y == 0 || y == 9);
            if (corner || (x * 7 + y * 3) % 8 >= 5) continue;
            match.putChip(x, y, (x + 2 * y) % 4 < 2 ? 1 : 2);
            ++placed;
        }
}
