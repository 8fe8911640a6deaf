#pragma once
// One reading rule and one writer for every JSON text that crosses the program's edge
// (automation lines, settings.json, the language files, the Java side's answers).
// Reading is bounded in size and nesting depth and iterative, so no input can exhaust the
// stack or memory, and every refusal says why. The writer replaces invalid UTF-8 with
// U+FFFD and writes non-finite numbers as null, so every reply is valid JSON.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qe {

struct JsonLimits {
    size_t maxBytes = 4u << 20;
    unsigned maxDepth = 64;
};

// Parses `text` into `doc`; false with `error` set (a sentence naming the offset or limit).
bool parseJson(std::string_view text, rapidjson::Document& doc, std::string& error,
               JsonLimits limits = {});

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);

class JsonWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
    using Base = rapidjson::Writer<rapidjson::StringBuffer>;

  public:
    explicit JsonWriter(rapidjson::StringBuffer& out) : Base(out) {}
    bool String(const char* s, rapidjson::SizeType n, bool copy = false);
    bool String(const char* s);
    bool String(const std::string& s) {
        return String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool copy = false);
    bool Key(const char* s);
    bool Key(const std::string& s) {
        return Key(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
    // Non-finite numbers are written as null.
    bool Double(double d);
};

}  // namespace qe
