#pragma once
// The game launched in-process for a benchmark, as the headless host launches it: a fresh data
// folder under the temporary folder, the generated assets, no renderer, the match commands.
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/host/Host.h"
#include "engine/base/Log.h"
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
