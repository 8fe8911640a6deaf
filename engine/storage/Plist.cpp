/*
 * Converts XML property lists to Value trees and back. For reading, pugixml builds a document in
 * memory, parsePlistDict finds the root dict, and parseDict and parseValue call each other down
 * the tree, passing along a depth count and one error string. A failure at any depth sends false
 * back up to parsePlistDict, which then empties the result. For writing, writePlistDict wraps the
 * map in a Value and writeValue recurses through it into a single stream. No state is kept between
 * calls.
 */
#include "engine/storage/Plist.h"

#include <algorithm>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>

namespace qe {
namespace {

// Counts recursion steps, not XML nesting: a dict inside a dict costs two, one in parseValue and
// one in parseDict, while an array costs one. The root dict starts at 0, so a dict nested 32 deep
// below it reaches 64 and must be empty, because its values would be at 65.
constexpr int kMaxDepth = 64;

// Declared ahead because parseDict and parseValue call each other.
bool parseValue(const pugi::xml_node& n, Value& out, int depth, std::string& err);

// Walks the children as alternating key and value elements. On failure, out still holds the pairs
// read so far; callers must discard it.
bool parseDict(const pugi::xml_node& n, ValueMap& out, int depth, std::string& err) {
    if (depth > kMaxDepth) {
        err = "nesting deeper than 64 levels";
        return false;
    }
    for (pugi::xml_node k = n.first_child(); k; k = k.next_sibling()) {
        if (k.type() != pugi::node_element) continue;
        if (std::string_view(k.name()) != "key") {
            err = std::string("expected <key> in <dict>, found <") + k.name() + ">";
            return false;
        }
        pugi::xml_node v = k.next_sibling();
        while (v && v.type() != pugi::node_element) v = v.next_sibling();
        if (!v) {
            err = std::string("key \"") + k.text().get() + "\" has no value";
            return false;
        }
        Value val;
        if (!parseValue(v, val, depth + 1, err)) return false;
        out.emplace(k.text().get(), std::move(val));  // first occurrence wins
        // Leaves the loop standing on the value, so its own step moves to the next key. With key
        // a, true, key b, the cursor goes from a to true here and then to b. Without this the
        // value would be taken for a key and refused.
        k = v;
    }
    return true;
}

// The element name picks the type. On failure out is untouched, since containers are built in a
// local and assigned only once complete.
bool parseValue(const pugi::xml_node& n, Value& out, int depth, std::string& err) {
    if (depth > kMaxDepth) {
        err = "nesting deeper than 64 levels";
        return false;
    }
    std::string_view name = n.name();
    // Dates and data keep their raw text; nothing is decoded, and writing them back gives string
    // elements.
    if (name == "string" || name == "date" || name == "data")
        out = Value(std::string(n.text().get()));
    else if (name == "integer")
        out = Value(static_cast<int>(std::strtol(n.text().get(), nullptr, 10)));
    else if (name == "real")
        out = Value(std::strtod(n.text().get(), nullptr));
    else if (name == "true")
        out = Value(true);
    else if (name == "false")
        out = Value(false);
    else if (name == "array") {
        ValueVector vec;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            Value v;
            if (!parseValue(c, v, depth + 1, err)) return false;
            vec.push_back(std::move(v));
        }
        out = Value(std::move(vec));
    } else if (name == "dict") {
        ValueMap m;
        if (!parseDict(n, m, depth + 1, err)) return false;
        out = Value(std::move(m));
    } else {
        err = std::string("unknown element <") + std::string(name) + ">";
        return false;
    }
    return true;
}

void writeValue(std::ostringstream& os, const Value& v, int indent) {
    std::string pad(indent, '\t');
    // Works one character at a time, so the ampersands it adds are not escaped again. Escaping the
    // ampersand itself keeps text that already looks like an entity intact when it is read back.
    auto esc = [](const std::string& s) {
        std::string r;
        for (char c : s) {
            if (c == '<')
                r += "&lt;";
            else if (c == '>')
                r += "&gt;";
            else if (c == '&')
                r += "&amp;";
            else
                r += c;
        }
        return r;
    };
    switch (v.getType()) {
        case Value::Type::BOOLEAN:
            os << pad << (v.asBool() ? "<true/>" : "<false/>") << "\n";
            break;
        case Value::Type::INTEGER:
            os << pad << "<integer>" << v.asInt() << "</integer>\n";
            break;
        case Value::Type::DOUBLE:
            os << pad << "<real>" << v.asDouble() << "</real>\n";
            break;
        case Value::Type::STRING:
            os << pad << "<string>" << esc(v.asString()) << "</string>\n";
            break;
        case Value::Type::VECTOR:
            os << pad << "<array>\n";
            for (auto& e : v.asValueVector()) writeValue(os, e, indent + 1);
            os << pad << "</array>\n";
            break;
        case Value::Type::MAP: {
            os << pad << "<dict>\n";
            std::vector<std::string> keys;
            for (auto& [k, _] : v.asValueMap()) keys.push_back(k);
            std::sort(keys.begin(), keys.end());
            for (auto& k : keys) {
                os << pad << "\t<key>" << esc(k) << "</key>\n";
                writeValue(os, v.asValueMap().at(k), indent + 1);
            }
            os << pad << "</dict>\n";
            break;
        }
        // Null has no element of its own here, so it reads back as an empty string rather than as
        // null.
        case Value::Type::NONE:
            os << pad << "<string></string>\n";
            break;
    }
}

}  // namespace

PlistResult parsePlistDict(std::string_view xml) {
    PlistResult r;
    pugi::xml_document doc;
    pugi::xml_parse_result pr = doc.load_buffer(xml.data(), xml.size());
    if (!pr) {
        r.error = std::string("not well-formed XML: ") + pr.description() + " at offset " +
                  std::to_string(pr.offset);
        return r;
    }
    pugi::xml_node root = doc.child("plist");
    // Accepts a bare dict as the document root too. Once a plist element exists, though, the dict
    // must be inside it.
    pugi::xml_node dict = root ? root.child("dict") : doc.child("dict");
    if (!dict) {
        r.error = "no <dict> at the top of the property list";
        return r;
    }
    if (!parseDict(dict, r.map, 0, r.error)) r.map.clear();
    return r;
}

std::string writePlistDict(const ValueMap& map) {
    std::ostringstream os;
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    writeValue(os, Value(map), 0);
    os << "</plist>\n";
    return os.str();
}

}  // namespace qe
