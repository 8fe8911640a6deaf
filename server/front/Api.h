// The HTTP API: parses a request, authenticates its bearer token, calls the domain and
// answers JSON. It sees a request as plain values (method, path, query, token, body), never
// a socket, so tests call it directly. Domain refusals map to statuses here: 400 bad input,
// 401 no session, 403 not allowed, 404 not found, 409 not now, 402 overdrawn (with the true
// balance), 413 too large, 429 too many, 503 storage failure. The pictures' routes take and
// answer PNG bytes, not JSON. A request that changes something may carry the device's action
// id: it is carried out once per player, and the same id again answers the first answer.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "domain/Achievements.h"
#include "domain/Matchmaking.h"
#include "domain/Pictures.h"
#include "domain/Players.h"
#include "domain/Rooms.h"

namespace quintara::server {

struct ApiRequest {
    std::string method;  // "GET", "POST", "PUT", "DELETE"
    std::string path;    // without the query
    std::map<std::string, std::string> query;
    std::string token;  // the bearer token, empty when missing
    std::string body;
    std::optional<std::string> actionId = std::nullopt;  // the Action-Id header, when sent
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

struct Domain {
    Context& ctx;
    Players players{ctx};
    Economy economy{ctx};
    Rooms rooms{ctx, economy};
    Matchmaking matchmaking{ctx, economy};
    Pictures pictures{ctx};
    Achievements achievements{ctx};
    explicit Domain(Context& c) : ctx(c) {}
};

int statusOf(Refusal kind);
ApiResponse faultResponse(const Fault& fault);

// Splits "path?a=1&b=x" (percent-decoding the values).
void splitTarget(const std::string& target, std::string& path,
                 std::map<std::string, std::string>& query);

ApiResponse handleApi(Domain& domain, const ApiRequest& request);

}  // namespace quintara::server
