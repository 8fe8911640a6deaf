/*
 * Reads the deployment's settings from a JSON file over a set of built-in defaults. Each failure
 * on the way returns the defaults untouched, so callers get a complete set of values and need no
 * error check. The file is read on first use, and the result is kept for the rest of the run.
 */
#include "game/app/DeploymentSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

DeploymentSettings DeploymentSettings::load(const std::string& path) {
    DeploymentSettings s;
    // Only a regular file is opened: a FIFO or a folder there must not hold the start.
    std::error_code ec;
    // The overload with an error code reports failure without throwing. A missing file is normal
    // and returns without a log line.
    const auto status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return s;
    if (status.type() != std::filesystem::file_type::regular) {
        qe::log("Settings file %s is not a regular file; using the defaults", path.c_str());
        return s;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return s;
    std::stringstream ss;
    ss << in.rdbuf();
    rapidjson::Document doc;
    std::string error;
    if (!qe::parseJson(ss.str(), doc, error, {1u << 20, 16})) {
        qe::log("Settings file %s cannot be used (%s); using the defaults", path.c_str(),
                error.c_str());
        return s;
    }
    if (!doc.IsObject()) {
        qe::log("Settings file %s is not a JSON object; using the defaults", path.c_str());
        return s;
    }
    struct Field {
        const char* key;
        std::string* value;
    };
    const Field fields[] = {
        {"signInClientId", &s.signInClientId},     {"leaderboardId", &s.leaderboardId},
        {"storePageUrl", &s.storePageUrl},         {"makerSiteUrl", &s.makerSiteUrl},
        {"makerFacebookUrl", &s.makerFacebookUrl}, {"makerTwitterUrl", &s.makerTwitterUrl},
        {"makerSnapchatUrl", &s.makerSnapchatUrl}, {"makerInstagramUrl", &s.makerInstagramUrl},
        {"tutorialVideoUrl", &s.tutorialVideoUrl}};
    // Each field stands alone: a missing key or a value of another type, such as a number, keeps
    // that field's default while the rest are still taken. An empty string counts as a value and
    // replaces the default.
    for (const auto& f : fields) {
        auto it = doc.FindMember(f.key);
        if (it != doc.MemberEnd() && it->value.IsString()) *f.value = it->value.GetString();
    }
    return s;
}

const DeploymentSettings& DeploymentSettings::get() {
    // Initialised on the first call only, so later edits to the file take effect at the next
    // start.
    static const DeploymentSettings settings =
        load(qe::FileUtils::getInstance().getWritablePath() + kFileName);
    return settings;
}
