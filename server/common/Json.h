// JSON in and out with RapidJSON. JsonOut writes one compact text; JsonIn reads a request
// body or a socket message and answers a sentence naming the field that is missing or of
// the wrong kind, so the front can refuse bad input with a 400 and never crash.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Outcome.h"

namespace quintara::server {

class JsonOut {
  public:
    JsonOut() : w_(buf_) {}
    JsonOut& begin() {
        w_.StartObject();
        return *this;
    }
    JsonOut& end() {
        w_.EndObject();
        return *this;
    }
    JsonOut& beginArray(std::string_view k) {
        key(k);
        w_.StartArray();
        return *this;
    }
    JsonOut& beginArray() {
        w_.StartArray();
        return *this;
    }
    JsonOut& endArray() {
        w_.EndArray();
        return *this;
    }
    JsonOut& key(std::string_view k) {
        w_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
        return *this;
    }
    JsonOut& str(std::string_view v) {
        w_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
        return *this;
    }
    JsonOut& num(std::int64_t v) {
        w_.Int64(v);
        return *this;
    }
    JsonOut& boolean(bool v) {
        w_.Bool(v);
        return *this;
    }
    JsonOut& field(std::string_view k, std::string_view v) { return key(k).str(v); }
    JsonOut& field(std::string_view k, const char* v) { return key(k).str(v); }
    JsonOut& field(std::string_view k, const std::string& v) { return key(k).str(v); }
    JsonOut& field(std::string_view k, std::int64_t v) { return key(k).num(v); }
    JsonOut& field(std::string_view k, int v) { return key(k).num(v); }
    JsonOut& field(std::string_view k, bool v) { return key(k).boolean(v); }
    JsonOut& strings(std::string_view k, const std::vector<std::string>& items) {
        beginArray(k);
        for (const auto& s : items) str(s);
        return endArray();
    }
    JsonOut& raw(std::string_view k, std::string_view json) {
        key(k);
        w_.RawValue(json.data(), json.size(), rapidjson::kObjectType);
        return *this;
    }
    std::string text() const { return std::string(buf_.GetString(), buf_.GetSize()); }

  private:
    rapidjson::StringBuffer buf_;
    rapidjson::Writer<rapidjson::StringBuffer> w_;
};

class JsonIn {
  public:
    // An empty body reads as an empty object.
    static Outcome<JsonIn> parse(std::string_view text);

    Outcome<std::string> text(const char* key, std::size_t maxLength, bool required = true) const;
    Outcome<std::int64_t> integer(const char* key, std::int64_t min, std::int64_t max,
                                  std::optional<std::int64_t> fallback = std::nullopt) const;
    Outcome<bool> flag(const char* key, std::optional<bool> fallback = std::nullopt) const;
    Outcome<std::vector<std::string>> texts(const char* key, std::size_t maxItems,
                                            std::size_t maxLength) const;
    Outcome<std::vector<std::int64_t>> integers(const char* key, std::size_t maxItems) const;
    bool has(const char* key) const { return doc_.HasMember(key); }

  private:
    // Small chunks: a message or a body is small, and RapidJSON's own first chunk is 64 KiB.
    // The pool stays where it is when the JsonIn moves.
    std::unique_ptr<rapidjson::MemoryPoolAllocator<>> pool_ =
        std::make_unique<rapidjson::MemoryPoolAllocator<>>(1024);
    rapidjson::Document doc_{pool_.get(), 256};
};

// {"error": "<sentence>", "code": "<stable code>"} (and "coins", the true balance, when known).
std::string errorJson(const Fault& fault);

}  // namespace quintara::server
