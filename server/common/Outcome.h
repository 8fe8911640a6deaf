// The result of a domain operation: a value, or a refusal with its kind and a sentence for
// the player. The front maps the kind to an HTTP status or a WebSocket error; nothing below
// the front knows about either.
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
    return Fault{kind, std::move(message), std::nullopt};
}

}  // namespace quintara::server
