// libFuzzer target: arbitrary WebSocket messages from a signed-in device. The answer is
// nothing or one JSON object with a "type"; the matchmaking state stays consistent.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/Api.h"
#include "front/SocketApi.h"
#include "server_fuzz_world.h"

using namespace quintara::server;

namespace {

struct World : fuzzing::World {
    Id a = 0, b = 0;
};

// The static pointer makes the world and both sign-ins on the first input. Every later input gets
// the same world, so what earlier messages left in the domain is still there. It is never deleted,
// so its destructor does not run at exit.
World& world() {
    static World* w = [] {
        auto* n = new World;
        n->a = n->domain->players.signIn("fuzz-a", "A")->player.id;
        n->b = n->domain->players.signIn("fuzz-b", "B")->player.id;
        return n;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    World& w = world();
    // The low bit of the first byte picks the sender: 0x03 speaks as a, 0x02 as b.
    const Id sender = data[0] & 1 ? w.a : w.b;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string reply = handleSocketMessage(*w.domain, sender, text);
    if (!reply.empty()) {
        rapidjson::Document doc;
        doc.Parse(reply.c_str());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("type")) {
            std::fprintf(stderr, "bad answer: %s\n", reply.c_str());
            std::abort();
        }
    }
    // Two devices can hold at most one queue entry each, and one match takes both, hence the
    // bounds 2 and 1.
    if (w.domain->matchmaking.queued() > 2 || w.domain->matchmaking.openMatches() > 1) {
        std::fprintf(stderr, "two devices made %zu queue entries and %zu matches\n",
                     w.domain->matchmaking.queued(), w.domain->matchmaking.openMatches());
        std::abort();
    }
    return 0;
}
