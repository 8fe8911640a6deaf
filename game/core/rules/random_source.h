// The random source every random choice of a match takes: the game passes the platform's
// arc4random (or the seeded generator of --seed), tests pass a scripted or seeded one.
#pragma once

#include <cstdint>
#include <functional>

namespace quintara::rules {

using RandomSource = std::function<std::uint32_t()>;

// A uniformly random position below `size` as the game draws it: r = random() % size.
// `size` must not be 0.
inline std::uint32_t randomBelow(const RandomSource& random, std::uint32_t size) {
    return random() % size;
}

}  // namespace quintara::rules
