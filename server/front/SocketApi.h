// The WebSocket messages a signed-in device sends (JSON objects with a "type"): join and
// cancel the queue, deal, relay a text, quit, ask for the match's state, ping. An action may
// carry the device's "id" for it: it is then answered by an "ack" push and applied once. A message
// is read and checked for its shape first (anywhere: the front does it on the connection's strand),
// then carried out by the domain; the answer is an {"type":"error"} object for a refusal, a pong,
// or nothing. Pushes go out through the fan-out, not through the answer.
#pragma once

#include <string>
#include <string_view>

#include "common/Json.h"
#include "front/Api.h"

namespace quintara::server {

struct SocketMessage {
    std::string type;
    JsonIn in;
    // Carrying it out needs the sender's stored row: its name and picture to queue, its paid
    // power-ups for a converted move. Nothing else reads the database.
    bool needsRow = false;
};

// A device's action id: 1 to 64 of [A-Za-z0-9._-].
bool isActionId(std::string_view id);

// A refusal as the socket answers it.
std::string socketError(const std::string& type, const Fault& fault);

// The error answer when the text is not a message.
Outcome<SocketMessage> readSocketMessage(std::string_view text);
// `player` is the socket's authenticated player id; `row` its stored row when the message
// needs it (null: no longer stored).
std::string carryOutSocketMessage(Domain& domain, Id player, const SocketMessage& message,
                                  const PlayerRow* row);
// Both, reading the row from the domain's storage.
std::string handleSocketMessage(Domain& domain, Id player, std::string_view text);

}  // namespace quintara::server
