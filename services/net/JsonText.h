#pragma once
// Small JSON helpers for the Java side: an argument list for a native callback and a request
// body built in one expression, and tolerant readers of the server's replies (a missing or
// mistyped field reads as empty, zero or false).
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Json.h"
#include "engine/base/Log.h"

namespace services::net {

// The one reading rule for what the server sends: iterative, bounded in size and depth, so no
// answer or push can exhaust the stack. False (logged, and `d` an empty object) when `text`
// is not such a JSON text.
inline bool readJson(std::string_view text, rapidjson::Document& d) {
    std::string error;
    if (qe::parseJson(text, d, error, qe::JsonLimits{4u << 20, 64})) return true;
    qe::log("The server sent what is not JSON: %s", error.c_str());
    d.SetObject();
    return false;
}

// The caller keeps the structure valid: inside an object each value needs a key() before it, and
// each array() or object() needs its matching end before text() is a complete document. For
// example, object().key("n").num(3).endObject() gives {"n":3}.
class JsonText {
  public:
    JsonText() : w_(buf_) {}
    JsonText& array() {
        w_.StartArray();
        return *this;
    }
    JsonText& endArray() {
        w_.EndArray();
        return *this;
    }
    JsonText& object() {
        w_.StartObject();
        return *this;
    }
    JsonText& endObject() {
        w_.EndObject();
        return *this;
    }
    JsonText& key(const char* k) {
        w_.Key(k);
        return *this;
    }
    // The length is passed along, so the text is not cut at an embedded NUL; the writer adds the
    // quotes and escapes.
    JsonText& str(const std::string& s) {
        w_.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
        return *this;
    }
    JsonText& num(std::int64_t v) {
        w_.Int64(v);
        return *this;
    }
    JsonText& flag(bool v) {
        w_.Bool(v);
        return *this;
    }
    JsonText& strs(const std::vector<std::string>& items) {
        array();
        for (const auto& s : items) str(s);
        return endArray();
    }
    JsonText& nums(const std::vector<int>& items) {
        array();
        for (int v : items) num(v);
        return endArray();
    }
    std::string text() const { return std::string(buf_.GetString(), buf_.GetSize()); }

  private:
    // Declared before the writer, which keeps a pointer to it and so must not outlive it.
    rapidjson::StringBuffer buf_;
    rapidjson::Writer<rapidjson::StringBuffer> w_;
};

inline std::string textOf(const rapidjson::Value& v, const char* key) {
    if (!v.IsObject()) return {};
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}
// Only whole numbers that fit 64 signed bits count: 2.5 and "7" both read as 0, which a caller
// cannot tell from a real 0.
inline std::int64_t intOf(const rapidjson::Value& v, const char* key) {
    if (!v.IsObject()) return 0;
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsInt64() ? it->value.GetInt64() : 0;
}
inline bool flagOf(const rapidjson::Value& v, const char* key) {
    if (!v.IsObject()) return false;
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}
// Elements that are not strings are skipped, so ["a",5,"b"] gives two entries and positions may
// differ from the JSON array.
inline std::vector<std::string> textsOf(const rapidjson::Value& v, const char* key) {
    std::vector<std::string> out;
    if (!v.IsObject()) return out;
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || !it->value.IsArray()) return out;
    for (const auto& e : it->value.GetArray())
        if (e.IsString()) out.push_back(e.GetString());
    return out;
}
// Numbers outside the 32-bit int range are dropped like other mistyped elements: [1,3000000000,2]
// gives 1 and 2.
inline std::vector<int> intsOf(const rapidjson::Value& v, const char* key) {
    std::vector<int> out;
    if (!v.IsObject()) return out;
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || !it->value.IsArray()) return out;
    for (const auto& e : it->value.GetArray())
        if (e.IsInt()) out.push_back(e.GetInt());
    return out;
}

}  // namespace services::net
