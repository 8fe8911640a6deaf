#pragma once
// Settings of the deployment, read from "settings.json" in the data folder; every value has a
// default, so a missing or partial file still gives a working game.
#include <string>

struct DeploymentSettings {
    std::string signInClientId = "quintara-desktop-client";
    std::string leaderboardId = "quintara-leaderboard";
    std::string storePageUrl = "https://quintara.example/store";
    std::string makerSiteUrl = "https://quintara.example";
    std::string makerFacebookUrl = "https://quintara.example/facebook";
    std::string makerTwitterUrl = "https://quintara.example/twitter";
    std::string makerSnapchatUrl = "https://quintara.example/snapchat";
    std::string makerInstagramUrl = "https://quintara.example/instagram";
    std::string tutorialVideoUrl = "https://quintara.example/tutorial";

    // Loaded once from the writable folder.
    static const DeploymentSettings& get();
    // Reads `path`; unknown keys are ignored, bad JSON logs one line and keeps the defaults.
    static DeploymentSettings load(const std::string& path);
    static constexpr const char* kFileName = "settings.json";
};
