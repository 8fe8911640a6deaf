#pragma once
// The text of the key-value store's file, "keyvalue.xml": one <entry> per key with its type
// ("bool", "int", "float", "string") and the value as the element's text. Reading is strict
// per entry and forgiving per file: a well-formed file is read whole; a damaged one is cut at
// each "<entry" and every entry that still parses on its own is salvaged. Texts keep blanks
// and line ends exactly; keys or texts holding a NUL byte are written as hexadecimal.
#include <string>
#include <unordered_map>

#include "engine/storage/Value.h"

namespace qe {

struct StoreParse {
    std::unordered_map<std::string, Value> values;
    bool damaged = false;  // the file as a whole, or some entry, did not parse
    size_t droppedEntries = 0;
    std::string reason;  // why it is damaged; empty when not
};

StoreParse parseStoreText(const std::string& text);
// Entries sorted by key, so equal contents give equal files.
std::string writeStoreText(const std::unordered_map<std::string, Value>& values);

}  // namespace qe
