#pragma once
// One HTTP/1.1 exchange with the Quintara server over Boost.Beast, bounded by a deadline:
// connect, send, read, close. It blocks the calling thread (a worker, or the main thread
// for the few requests that must answer at once) for at most the deadline; a server that
// cannot be reached answers status 0 with a sentence in `error`.
#include <chrono>
#include <optional>
#include <string>
#include <utility>  // Asio's awaitable.hpp needs std::exchange declared first

namespace services::net {

// "http://HOST:PORT" (a trailing "/" allowed); only plain http on an explicit or default port.
struct Endpoint {
    std::string host;
    std::string port = "80";
    static std::optional<Endpoint> parse(const std::string& url);
    std::string url() const { return "http://" + host + ":" + port; }
};

struct HttpReply {
    int status = 0;  // 0: the server was not reached
    std::string body;
    std::string error;
    bool ok() const { return status >= 200 && status < 300; }
};

// `token` goes out as a bearer token when not empty; `body` as `contentType` when not empty;
// `actionId` as the Action-Id header when not empty (the server carries the request out once).
HttpReply httpExchange(const Endpoint& to, const std::string& method, const std::string& target,
                       const std::string& token, const std::string& body,
                       std::chrono::milliseconds deadline,
                       const std::string& contentType = "application/json",
                       const std::string& actionId = {});

// Percent-encodes a query value.
std::string urlEncode(const std::string& text);

}  // namespace services::net
