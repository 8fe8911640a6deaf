// libFuzzer target: arbitrary request bodies (and query texts) sent to every route of the
// HTTP API, signed in, on an in-memory SQLite database, with or without one of a few action
// ids (so that ids come again, on the same route or another). Every answer is one of the
// API's statuses with a JSON object body; a refusal carries a sentence; nothing crashes.
#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/Api.h"
#include "server_fuzz_world.h"

using namespace quintara::server;

namespace {

struct World : fuzzing::World {
    std::string token;
};

World& world() {
    static World* w = [] {
        auto* n = new World;
        ApiRequest in{"POST", "/v1/sign-in", {}, "", R"({"deviceId":"fuzz","name":"Fuzz"})"};
        rapidjson::Document d;
        d.Parse(handleApi(*n->domain, in).body.c_str());
        n->token = d["token"].GetString();
        // A room of its own, so that the room routes reach their checks.
        handleApi(*n->domain, {"POST", "/v1/rooms", {}, n->token, R"({"title":"r"})"});
        return n;
    }();
    return *w;
}

constexpr std::array<std::pair<const char*, const char*>, 22> kRoutes{{
    {"POST", "/v1/sign-in"},
    {"GET", "/v1/profile"},
    {"PUT", "/v1/profile"},
    {"POST", "/v1/coins/spend"},
    {"POST", "/v1/coins/earn"},
    {"POST", "/v1/results/loss"},
    {"GET", "/v1/voice-messages"},
    {"POST", "/v1/voice-messages"},
    {"POST", "/v1/referrer"},
    {"POST", "/v1/analytics"},
    {"GET", "/v1/players"},
    {"GET", "/v1/leaderboard"},
    {"GET", "/v1/rooms"},
    {"POST", "/v1/rooms"},
    {"PUT", "/v1/rooms/1"},
    {"POST", "/v1/rooms/1/invitations"},
    {"GET", "/v1/invitations"},
    {"POST", "/v1/invitations/1"},
    {"POST", "/v1/rooms/1/match"},
    {"GET", "/v1/rooms/1/match"},
    {"POST", "/v1/rooms/1/match/records"},
    {"GET", "/v1/rooms/1/expired"},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    World& w = world();
    const auto& route = kRoutes[data[0] % kRoutes.size()];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    ApiRequest req;
    req.method = route.first;
    // Bodies for writes; the same bytes as a query string for reads.
    if (req.method == "GET")
        splitTarget(std::string(route.second) + "?" + rest, req.path, req.query);
    else {
        req.path = route.second;
        req.body = rest;
    }
    req.token = w.token;
    static const char* const kActionIds[] = {nullptr, "fuzz-a", "fuzz-b", "not an id"};
    if (const char* id = kActionIds[data[0] / kRoutes.size() % 4]) req.actionId = id;
    const ApiResponse res = handleApi(*w.domain, req);
    static constexpr int kStatuses[] = {200, 400, 401, 402, 403, 404, 409, 429, 503};
    bool known = false;
    for (int s : kStatuses) known = known || s == res.status;
    rapidjson::Document doc;
    doc.Parse(res.body.c_str());
    if (!known || doc.HasParseError() || !doc.IsObject() ||
        (res.status != 200 && !(doc.HasMember("error") && doc["error"].IsString()))) {
        std::fprintf(stderr, "%s %s answered %d: %s\n", route.first, route.second, res.status,
                     res.body.c_str());
        std::abort();
    }
    return 0;
}
