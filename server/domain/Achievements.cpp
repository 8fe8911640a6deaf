/*
 * Refuses a report as a whole if one counter fails the check, then raises the stored values and
 * builds the full answer from what the storage kept.
 */
#include "domain/Achievements.h"

namespace quintara::server {

Outcome<Steps> Achievements::raise(const PlayerRow& me, const Steps& reported) {
    for (const auto& [name, value] : reported) {
        bool known = false;
        for (const char* n : kAchievementNames) known = known || name == n;
        if (!known || value < 0 || value > kMaxSteps)
            return refuse(Refusal::BadRequest, "\"" + name + "\" is not an achievement counter.");
    }
    // Reached once every pair has passed, so one bad name or value keeps the whole report from the
    // storage.
    auto kept = ctx_.storage.raiseSteps(me.id, reported);
    if (!kept) return kept.fault();
    Steps all;
    for (const char* name : kAchievementNames) {
        std::int64_t value = 0;
        for (const auto& [n, v] : kept.value())
            if (n == name) value = v;
        all.emplace_back(name, value);
    }
    return all;
}

}  // namespace quintara::server
