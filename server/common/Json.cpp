/*
 * Turns a request text into a parsed document and reads typed members out of it, and writes a
 * refusal back as JSON. Parsing comes first and settles that the root is an object, which the
 * member lookups in the readers rely on. Each reader then finds its key, checks the kind before
 * the size or range, and returns a copy of the value or a fault whose sentence names the key.
 */
#include "common/Json.h"

#include <rapidjson/error/en.h>

namespace quintara::server {

namespace {
// Leaves the fault's own code empty, so codeOf() answers "bad-request" for it.
Fault bad(std::string message) {
    return refuse(Refusal::BadRequest, std::move(message));
}
std::string quoted(const char* key) {
    return std::string("\"") + key + "\"";
}
}  // namespace

Outcome<JsonIn> JsonIn::parse(std::string_view text) {
    JsonIn in;
    if (text.empty()) {
        // A new document holds null, on which a member lookup is not allowed. A body of spaces
        // alone is not empty and fails as a parse error below.
        in.doc_.SetObject();
        return in;
    }
    // Iterative (no input can exhaust the stack), UTF-8 checked, and nothing after the value.
    in.doc_.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(
        text.data(), text.size());
    if (in.doc_.HasParseError())
        return bad(std::string("The body is not JSON: ") +
                   rapidjson::GetParseError_En(in.doc_.GetParseError()));
    if (!in.doc_.IsObject()) return bad("The body must be a JSON object.");
    return in;
}

Outcome<std::string> JsonIn::text(const char* key, std::size_t maxLength, bool required) const {
    auto it = doc_.FindMember(key);
    if (it == doc_.MemberEnd()) {
        if (required) return bad(quoted(key) + " is missing.");
        // Absent and sent as "" look the same to the caller here; has() tells them apart. An
        // explicit null is present, so it is refused as not a text.
        return std::string();
    }
    if (!it->value.IsString()) return bad(quoted(key) + " must be a text.");
    // Counts UTF-8 bytes, not characters: "é" takes 2 of maxLength.
    if (it->value.GetStringLength() > maxLength)
        return bad(quoted(key) + " is longer than " + std::to_string(maxLength) + " bytes.");
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

Outcome<std::int64_t> JsonIn::integer(const char* key, std::int64_t min, std::int64_t max,
                                      std::optional<std::int64_t> fallback) const {
    auto it = doc_.FindMember(key);
    if (it == doc_.MemberEnd()) {
        // The fallback skips the range check, so it may lie outside min to max.
        if (fallback) return *fallback;
        return bad(quoted(key) + " is missing.");
    }
    // 5.0 is parsed as a double and refused, as is a number beyond 64 signed bits.
    if (!it->value.IsInt64()) return bad(quoted(key) + " must be a whole number.");
    const std::int64_t v = it->value.GetInt64();
    if (v < min || v > max)
        return bad(quoted(key) + " must be " + std::to_string(min) + " to " + std::to_string(max) +
                   ".");
    return v;
}

Outcome<bool> JsonIn::flag(const char* key, std::optional<bool> fallback) const {
    auto it = doc_.FindMember(key);
    if (it == doc_.MemberEnd()) {
        // Tests whether a fallback was given, not its value, so a fallback of false is returned
        // too.
        if (fallback) return *fallback;
        return bad(quoted(key) + " is missing.");
    }
    if (!it->value.IsBool()) return bad(quoted(key) + " must be true or false.");
    return it->value.GetBool();
}

Outcome<std::vector<std::string>> JsonIn::texts(const char* key, std::size_t maxItems,
                                                std::size_t maxLength) const {
    auto it = doc_.FindMember(key);
    if (it == doc_.MemberEnd()) return bad(quoted(key) + " is missing.");
    if (!it->value.IsArray()) return bad(quoted(key) + " must be a list of texts.");
    if (it->value.Size() > maxItems)
        return bad(quoted(key) + " holds more than " + std::to_string(maxItems) + " items.");
    std::vector<std::string> out;
    for (const auto& v : it->value.GetArray()) {
        // The kind test must come first, as only a string has a length to read. One bad item
        // refuses the whole list.
        if (!v.IsString() || v.GetStringLength() > maxLength)
            return bad(quoted(key) + " must hold texts of at most " + std::to_string(maxLength) +
                       " bytes.");
        out.emplace_back(v.GetString(), v.GetStringLength());
    }
    return out;
}

Outcome<std::vector<std::int64_t>> JsonIn::integers(const char* key, std::size_t maxItems) const {
    auto it = doc_.FindMember(key);
    if (it == doc_.MemberEnd()) return bad(quoted(key) + " is missing.");
    if (!it->value.IsArray()) return bad(quoted(key) + " must be a list of numbers.");
    if (it->value.Size() > maxItems)
        return bad(quoted(key) + " holds more than " + std::to_string(maxItems) + " items.");
    std::vector<std::int64_t> out;
    for (const auto& v : it->value.GetArray()) {
        if (!v.IsInt64()) return bad(quoted(key) + " must hold whole numbers.");
        out.push_back(v.GetInt64());
    }
    return out;
}

std::string errorJson(const Fault& fault) {
    JsonOut out;
    out.begin().field("error", fault.message).field("code", codeOf(fault));
    // Added while the object is still open; a balance of 0 is written too, since only its presence
    // is tested.
    if (fault.balance) out.field("coins", *fault.balance);
    return out.end().text();
}

}  // namespace quintara::server
