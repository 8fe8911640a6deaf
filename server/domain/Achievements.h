// The achievement steps a player's devices report, kept per player by name: only the game's
// five counters, each a whole number from 0 to kMaxSteps, and a kept value only ever rises
// (a device that reports less, an old one or one reinstalled, lowers nothing). Every answer
// holds all five, 0 for one never reported, so a new device of the player can catch up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "domain/Context.h"

namespace quintara::server {

using Steps = std::vector<std::pair<std::string, std::int64_t>>;

inline constexpr std::array<const char*, 5> kAchievementNames{
    "TWENTY_ONLINE_MATCHES", "FIFTY_EXP_POINTS", "TEN_SEQ_MATCH_VS_COMP", "TEN_SEQ_MATCH_VS_OPO",
    "TWENTY_OFFLINE_MATCHES"};
inline constexpr std::int64_t kMaxSteps = 1'000'000;

class Achievements {
  public:
    explicit Achievements(Context& ctx) : ctx_(ctx) {}

    // Raises the kept steps to `reported` where higher (names and range checked by the
    // caller against the constants above); answers all five, by the names' order above.
    Outcome<Steps> raise(const PlayerRow& me, const Steps& reported);

  private:
    Context& ctx_;
};

}  // namespace quintara::server
