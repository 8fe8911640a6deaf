/*
 * Parses JSON text under limits and writes JSON that stays valid whatever strings it is given.
 * parseJson goes over the text twice: first DepthCheck counts the nesting without building
 * anything, then the real parse fills doc. JsonWriter puts strings and keys through the same UTF-8
 * test that validUtf8 relies on, and repairs only those that fail.
 */
#include "engine/base/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstring>

namespace qe {
namespace {

// The iterative flag keeps nesting off the call stack. Stopping after the root value is enough for
// counting depth, as the second parse reports any trailing text.
constexpr unsigned kReadFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;

// Counts nesting while a reader walks the text; stops it past the limit.
struct DepthCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCheck> {
    unsigned depth = 0, limit = 0;
    bool tooDeep = false;
    bool Default() { return true; }
    bool open() {
        // With a limit of 64, the 64th nested bracket passes and the 65th returns false, which
        // makes the reader stop.
        tooDeep = ++depth > limit;
        return !tooDeep;
    }
    bool StartObject() { return open(); }
    bool StartArray() { return open(); }
    bool EndObject(rapidjson::SizeType) { return --depth, true; }
    bool EndArray(rapidjson::SizeType) { return --depth, true; }
};

// Length of the UTF-8 sequence at s[0..n), or 0 when it is not one.
size_t utf8Length(const unsigned char* s, size_t n) {
    unsigned char c = s[0];
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms and F5 upwards lies beyond U+10FFFF, so they get
    // 0, as does a stray continuation byte.
    size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    if (len == 0 || len > n) return 0;
    for (size_t i = 1; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    // These second bytes would give an overlong form after E0 and a surrogate after ED; the next
    // line does the same for F0 and for values above U+10FFFF after F4.
    if (len == 3 && ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] >= 0xA0))) return 0;
    if (len == 4 && ((c == 0xF0 && s[1] < 0x90) || (c == 0xF4 && s[1] >= 0x90))) return 0;
    return len;
}

bool isValidUtf8(const char* s, size_t n) {
    auto* u = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        size_t len = utf8Length(u + i, n - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace

bool parseJson(std::string_view text, rapidjson::Document& doc, std::string& error,
               JsonLimits limits) {
    if (text.size() > limits.maxBytes) {
        error = "the text is " + std::to_string(text.size()) + " bytes, above the limit of " +
                std::to_string(limits.maxBytes);
        return false;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        error = "the text is empty";
        return false;
    }
    DepthCheck check;
    check.limit = limits.maxDepth;
    rapidjson::Reader reader;
    rapidjson::MemoryStream ms(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
    reader.Parse<kReadFlags>(in, check);
    // Other errors of this pass are left to the parse below, which can name their offset.
    if (check.tooDeep) {
        error = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        return false;
    }
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        error = "not valid JSON at offset " + std::to_string(doc.GetErrorOffset()) + " (" +
                rapidjson::GetParseError_En(doc.GetParseError()) + ")";
        return false;
    }
    return true;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto* u = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        size_t len = utf8Length(u + i, text.size() - i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte, so a cut-off pair E2 82 becomes two replacement characters.
            ++i;
        } else {
            out.append(text.data() + i, len);
            i += len;
        }
    }
    return out;
}

bool JsonWriter::String(const char* s, rapidjson::SizeType n, bool copy) {
    if (isValidUtf8(s, n)) return Base::String(s, n, copy);
    std::string fixed = validUtf8({s, n});
    // fixed ends with this call, hence copy is true.
    return Base::String(fixed.data(), static_cast<rapidjson::SizeType>(fixed.size()), true);
}
bool JsonWriter::String(const char* s) {
    return String(s, static_cast<rapidjson::SizeType>(std::strlen(s)));
}
bool JsonWriter::Key(const char* s, rapidjson::SizeType n, bool copy) {
    if (isValidUtf8(s, n)) return Base::Key(s, n, copy);
    std::string fixed = validUtf8({s, n});
    return Base::Key(fixed.data(), static_cast<rapidjson::SizeType>(fixed.size()), true);
}
bool JsonWriter::Key(const char* s) {
    return Key(s, static_cast<rapidjson::SizeType>(std::strlen(s)));
}
bool JsonWriter::Double(double d) {
    return std::isfinite(d) ? Base::Double(d) : Base::Null();
}

}  // namespace qe
