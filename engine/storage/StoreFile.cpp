/*
 * Converts the store's map of values to XML text and back. Reading first parses the text as one
 * document and passes its entries through take to readEntry; if that parse fails or the root is
 * wrong, salvage cuts the text into pieces and sends those down the same path. Results, drop
 * counts and the damage reason gather in one StoreParse. Writing sorts the keys, builds a document
 * and prints it, using the encodings readEntry expects, so the two sides must change together.
 */
#include "engine/storage/StoreFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

namespace qe {
namespace {

// Blanks, "\r\n" and lone "\r" come back as written.
constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single;

// Two lowercase digits per byte, high half first: a newline, byte 10, gives 0a. The loop reads
// unsigned chars because a negative char would index outside the digit table.
std::string toHex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses toHex and also takes uppercase digits. Empty input succeeds with empty output; on
// failure out may hold the bytes decoded so far.
bool fromHex(const std::string& s, std::string& out) {
    if (s.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
        // The end check demands two digits per pair: 1g parses as 1 but stops a character early,
        // so it is refused.
        if (r.ec != std::errc() || r.ptr != s.data() + i + 2) return false;
        out += static_cast<char>(v);
    }
    return true;
}

bool hasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// One entry's key and value; false when any part of it is malformed.
bool readEntry(const pugi::xml_node& e, std::string& key, Value& value) {
    // The hexadecimal key wins when both attributes are present. A missing key drops the entry,
    // but an empty one is accepted.
    if (auto hex = e.attribute("keyhex")) {
        if (!fromHex(hex.as_string(), key)) return false;
    } else if (auto k = e.attribute("key")) {
        key = k.as_string();
    } else {
        return false;
    }
    std::string type = e.attribute("type").as_string();
    std::string text = e.text().get();
    const char* b = text.data();
    const char* end = b + text.size();
    if (type == "bool") {
        if (text != "true" && text != "false") return false;
        value = Value(text == "true");
    } else if (type == "int") {
        int i = 0;
        // from_chars skips no blanks and reports overflow, so 12x, a leading space and 2147483648
        // are all refused instead of being read as something close.
        auto r = std::from_chars(b, end, i);
        if (text.empty() || r.ec != std::errc() || r.ptr != end) return false;
        value = Value(i);
    } else if (type == "float") {
        double d = 0;
        auto r = std::from_chars(b, end, d);
        // from_chars also understands inf and nan, hence the separate finite test.
        if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(d)) return false;
        value = Value(d);
    } else if (type == "string") {
        std::string enc = e.attribute("encoding").as_string();
        if (enc == "hex") {
            std::string raw;
            if (!fromHex(text, raw)) return false;
            value = Value(std::move(raw));
        } else if (enc.empty()) {
            value = Value(std::move(text));
        } else {
            // An unknown encoding is refused, since storing its text undecoded would pass off a
            // wrong value as good.
            return false;
        }
    } else {
        return false;
    }
    return true;
}

// Both reading paths end here. For a repeated key, emplace keeps the first value, and the later
// one is not counted as dropped.
void take(StoreParse& out, const pugi::xml_node& e) {
    std::string key;
    Value v;
    if (readEntry(e, key, v))
        out.values.emplace(std::move(key), std::move(v));
    else
        ++out.droppedEntries;
}

// Every "<entry" of a damaged text parsed on its own.
void salvage(const std::string& text, StoreParse& out) {
    const std::string open = "<entry";
    size_t p = text.find(open);
    while (p != std::string::npos) {
        // A piece runs up to the next entry opening, so damage in one entry cannot swallow its
        // neighbours.
        size_t next = text.find(open, p + open.size());
        std::string chunk =
            text.substr(p, next == std::string::npos ? std::string::npos : next - p);
        p = next;
        size_t close = chunk.rfind("</entry>");
        size_t tagEnd = chunk.find('>');
        // Cuts whatever follows the closing tag, which is 8 characters long, such as the store's
        // own end tag, which would make the piece malformed. Without a closing tag, only a
        // self-closing entry is usable.
        if (close != std::string::npos)
            chunk.resize(close + 8);
        else if (tagEnd != std::string::npos && tagEnd > 0 && chunk[tagEnd - 1] == '/')
            chunk.resize(tagEnd + 1);
        else {
            ++out.droppedEntries;
            continue;
        }
        pugi::xml_document doc;
        if (!doc.load_buffer(chunk.data(), chunk.size(), kParseOptions | pugi::parse_fragment,
                             pugi::encoding_utf8)) {
            ++out.droppedEntries;
            continue;
        }
        pugi::xml_node e = doc.child("entry");
        // The text search also matches longer names: a self-closing entryx gets this far but has
        // no child named entry, so it counts as dropped.
        if (!e || e.next_sibling("entry")) {
            ++out.droppedEntries;
            continue;
        }
        take(out, e);
    }
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 stays 0.1. That takes at most 24 characters, so the buffer cannot run
// out.
std::string shortestDouble(double d) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

}  // namespace

StoreParse parseStoreText(const std::string& text) {
    StoreParse out;
    pugi::xml_document doc;
    pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    // Malformed XML and a wrong root element both leave root null, so both go to salvage.
    pugi::xml_node root = r ? doc.child("store") : pugi::xml_node();
    if (root) {
        for (pugi::xml_node e : root.children("entry")) take(out, e);
    } else {
        out.damaged = true;
        out.reason = r ? "no <store> element" : r.description();
        salvage(text, out);
    }
    // A well-formed file with one bad entry is damaged too. A reason already set for the whole
    // file is kept.
    if (out.droppedEntries > 0) {
        out.damaged = true;
        if (out.reason.empty()) out.reason = "malformed entries";
    }
    return out;
}

std::string writeStoreText(const std::unordered_map<std::string, Value>& values) {
    // Sorts pointers to avoid copying values; they stay valid because the map is not changed here.
    std::vector<const std::pair<const std::string, Value>*> sorted;
    sorted.reserve(values.size());
    for (const auto& kv : values) sorted.push_back(&kv);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("store");
    for (const auto* kv : sorted) {
        const std::string& k = kv->first;
        const Value& v = kv->second;
        pugi::xml_node e = root.append_child("entry");
        // pugixml takes C strings here, which end at the first NUL. A key of a, NUL, b is written
        // as 610062 instead of being cut to a.
        if (hasNul(k))
            e.append_attribute("keyhex") = toHex(k).c_str();
        else
            e.append_attribute("key") = k.c_str();
        switch (v.getType()) {
            case Value::Type::BOOLEAN:
                e.append_attribute("type") = "bool";
                e.text() = v.asBool() ? "true" : "false";
                break;
            case Value::Type::INTEGER:
                e.append_attribute("type") = "int";
                e.text() = std::to_string(v.asInt()).c_str();
                break;
            case Value::Type::DOUBLE:
                e.append_attribute("type") = "float";
                e.text() = shortestDouble(v.asDouble()).c_str();
                break;
            // Null, array and map values land here as well; asString gives them an empty text, so
            // they read back as empty strings.
            default: {
                e.append_attribute("type") = "string";
                std::string s = v.asString();
                if (hasNul(s)) {
                    e.append_attribute("encoding") = "hex";
                    e.text() = toHex(s).c_str();
                } else if (!s.empty()) {
                    e.text() = s.c_str();
                }
            }
        }
    }
    std::ostringstream os;
    doc.save(os, "  ", pugi::format_default, pugi::encoding_utf8);
    return os.str();
}

}  // namespace qe
