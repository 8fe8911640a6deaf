// The in-process server the server fuzzers drive: the domain on an in-memory SQLite
// database with the local fan-out, made once per fuzzing process and kept for its life.
#pragma once

#include <memory>

#include "front/Api.h"

namespace quintara::server::fuzzing {

struct World {
    std::unique_ptr<Storage> storage;
    LocalFanout fanout;
    Settings settings;
    CardLayout layout = CardLayout::classic();
    std::unique_ptr<Context> ctx;
    std::unique_ptr<Domain> domain;

    World() {
        storage = std::move(openStorage("sqlite::memory:").value());
        ctx = std::make_unique<Context>(
            Context{*storage, fanout, settings, layout, [] { return std::int64_t{1}; }});
        domain = std::make_unique<Domain>(*ctx);
    }
};

}  // namespace quintara::server::fuzzing
