#pragma once
// Arithmetic on numbers that come from outside (callbacks, files, the store, automation):
// additions saturate at the int limits and float-to-int conversions clamp, so no input can
// overflow a counter or reach a conversion the language leaves undefined.
#include <climits>
#include <cmath>
#include <cstdint>

namespace qe {

// a + b, held at INT_MIN or INT_MAX instead of overflowing.
constexpr int saturatingAdd(int a, int b) {
    int64_t s = int64_t(a) + int64_t(b);
    return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : static_cast<int>(s);
}

// a * b, held at the int limits.
constexpr int saturatingMul(int a, int b) {
    int64_t p = int64_t(a) * int64_t(b);
    return p > INT_MAX ? INT_MAX : p < INT_MIN ? INT_MIN : static_cast<int>(p);
}

// The integer part of `d` clamped to [lo, hi]; NaN counts as 0.
inline int clampToInt(double d, int lo = INT_MIN, int hi = INT_MAX) {
    if (std::isnan(d)) d = 0;
    if (d <= lo) return lo;
    if (d >= hi) return hi;
    return static_cast<int>(d);
}

// True when `d` is an integer that an int holds exactly.
inline bool isIntValue(double d) {
    return std::isfinite(d) && d >= INT_MIN && d <= INT_MAX && std::trunc(d) == d;
}

}  // namespace qe
