// The result of a domain operation: a value, or a refusal with its kind, a sentence for the
// player and, where the device chooses its own words for it, a stable code. The front maps the
// kind to an HTTP status or a WebSocket error; nothing below the front knows about either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quintara::server {

enum class Refusal {
    BadRequest,    // malformed or out-of-range input
    Unauthorized,  // no valid session
    Forbidden,     // signed in, but not allowed to do this
    NotFound,
    Conflict,   // not now: not your turn, match over, already answered
    Overdrawn,  // a spend above the balance
    TooMany,    // rate limit or earning cap
    TooLarge,   // a body above its size limit
    Storage,    // the database failed; nothing was changed
};

struct Fault {
    Refusal kind = Refusal::BadRequest;
    std::string message;
    std::optional<std::int64_t> balance;  // the true balance, for Overdrawn
    // A stable name of the refusal ("not-enough-coins", "referrer-used", ...) that devices
    // map to a text in the player's language; empty: the kind's own (codeOf).
    std::string code;
    // Storage: the transaction met another writer (a deadlock, a serialisation failure) and
    // was rolled back whole, so the same work may simply run again.
    bool transient = false;
};

template <class T>
class Outcome {
  public:
    Outcome(T value) : v_(std::move(value)) {}
    Outcome(Fault fault) : v_(std::move(fault)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Fault& fault() const { return std::get<1>(v_); }

  private:
    std::variant<T, Fault> v_;
};

struct Done {};

inline Fault refuse(Refusal kind, std::string message) {
    Fault f;
    f.kind = kind;
    f.message = std::move(message);
    return f;
}
inline Fault refuse(Refusal kind, std::string code, std::string message) {
    Fault f = refuse(kind, std::move(message));
    f.code = std::move(code);
    return f;
}

// The code an answer carries: the fault's own, else one naming its kind.
inline const char* kindCode(Refusal kind) {
    switch (kind) {
        case Refusal::BadRequest:
            return "bad-request";
        case Refusal::Unauthorized:
            return "sign-in";
        case Refusal::Forbidden:
            return "forbidden";
        case Refusal::NotFound:
            return "not-found";
        case Refusal::Conflict:
            return "conflict";
        case Refusal::Overdrawn:
            return "not-enough-coins";
        case Refusal::TooMany:
            return "too-many";
        case Refusal::TooLarge:
            return "too-large";
        case Refusal::Storage:
            return "try-again";
    }
    return "refused";
}
inline std::string codeOf(const Fault& fault) {
    return fault.code.empty() ? kindCode(fault.kind) : fault.code;
}

}  // namespace quintara::server
