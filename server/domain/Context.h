// What every domain area works with: the storage, the fan-out for pushes, the deployment
// settings, the card layout the devices use, and the clock (seconds; tests move it).
#pragma once

#include <cstdint>
#include <functional>

#include "domain/MatchCheck.h"
#include "fanout/Fanout.h"
#include "settings/Settings.h"
#include "storage/Storage.h"

namespace quintara::server {

class Background;

struct Context {
    Storage& storage;
    Fanout& fanout;
    const Settings& settings;
    const CardLayout& layout;
    std::function<std::int64_t()> now;
    // Where writes nobody waits for go; null: done at once on the caller's thread.
    Background* background = nullptr;
};

}  // namespace quintara::server
