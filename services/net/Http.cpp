/*
 * Runs one request as a chain of asynchronous steps on an io_context that lives only for the call,
 * each step started by the handler of the one before. The handlers fill one shared reply, handed
 * back when the loop runs out of work or out of time. Addresses are split and checked by a
 * separate parser, and query text is percent-encoded byte by byte.
 */
#include "services/net/Http.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

namespace services::net {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
// A longer body makes the read fail, so the caller gets status 0 and an error instead of a cut-off
// reply.
constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;
}

std::optional<Endpoint> Endpoint::parse(const std::string& url) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    std::string rest = url.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty() || rest.find('/') != std::string::npos) return std::nullopt;
    Endpoint e;
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        e.host = rest;
    } else {
        e.host = rest.substr(0, colon);
        e.port = rest.substr(colon + 1);
        if (e.port.empty() || e.port.size() > 5 ||
            e.port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        // At most five digits get this far, so stoi cannot overflow; "70000" passes the digit test
        // but fails the range.
        const int p = std::stoi(e.port);
        if (p < 1 || p > 65535) return std::nullopt;
    }
    if (e.host.empty()) return std::nullopt;
    return e;
}

std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because bytes above 127 would otherwise be negative, which neither isalnum nor the
    // index into hex can take: "é" in UTF-8 becomes "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

HttpReply httpExchange(const Endpoint& to, const std::string& method, const std::string& target,
                       const std::string& token, const std::string& body,
                       std::chrono::milliseconds deadline, const std::string& contentType,
                       const std::string& actionId) {
    HttpReply reply;
    asio::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    beast::flat_buffer buffer;
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, to.host);
    req.set(http::field::user_agent, "quintara");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    if (!actionId.empty()) req.set("Action-Id", actionId);
    if (!body.empty()) {
        req.set(http::field::content_type, contentType);
        req.body() = body;
    }
    // Derives Content-Length from the body, so it must come after the body is assigned.
    req.prepare_payload();
    http::response_parser<http::string_body> parser;
    parser.body_limit(kMaxReplyBytes);

    auto fail = [&](const char* what, beast::error_code ec) {
        if (reply.error.empty()) reply.error = std::string(what) + ": " + ec.message();
        reply.status = 0;
    };
    // Set once, not per step: connecting, writing and reading share the same deadline.
    stream.expires_after(deadline);
    resolver.async_resolve(
        to.host, to.port, [&](beast::error_code ec, const tcp::resolver::results_type& found) {
            if (ec) return fail("resolve", ec);
            stream.async_connect(found, [&](beast::error_code ec2, const tcp::endpoint&) {
                if (ec2) return fail("connect", ec2);
                http::async_write(stream, req, [&](beast::error_code ec3, std::size_t) {
                    if (ec3) return fail("send", ec3);
                    http::async_read(
                        stream, buffer, parser, [&](beast::error_code ec4, std::size_t) {
                            if (ec4) return fail("read", ec4);
                            // Set only when the whole reply has arrived. An HTTP error such as 404
                            // also ends here, with its body and an empty `error`.
                            reply.status = static_cast<int>(parser.get().result_int());
                            reply.body = std::move(parser.get().body());
                            beast::error_code ignored;
                            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                        });
                });
            });
        });
    // The resolver is not covered by the stream's expiry: the loop itself is bounded too.
    ioc.run_for(deadline + std::chrono::milliseconds(50));
    // Work is still pending, so the time ran out. The extra 50 ms let the stream's own expiry
    // report first: with a deadline of 2000 ms a stuck read fails at 2000, while a stuck resolve
    // is given up at 2050.
    if (!ioc.stopped()) {
        reply.status = 0;
        reply.error = "no answer within " + std::to_string(deadline.count()) + " ms";
    }
    return reply;
}

}  // namespace services::net
