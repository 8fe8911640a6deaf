// The WebSocket messages a signed-in device sends (JSON objects with a "type"): join and
// cancel the queue, deal, relay a text, quit. Parsed and checked here, carried out by the
// domain; the answer is an {"type":"error"} object for a refusal, or nothing. Pushes go
// out through the fan-out, not through the answer.
#pragma once

#include <string>
#include <string_view>

#include "front/Api.h"

namespace quintara::server {

// `player` is the socket's authenticated player id.
std::string handleSocketMessage(Domain& domain, Id player, std::string_view text);

}  // namespace quintara::server
