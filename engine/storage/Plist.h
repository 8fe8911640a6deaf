#pragma once
// XML property lists (dict, array, string, integer, real, true, false).
#include <string>
#include <string_view>

#include "engine/storage/Value.h"

namespace qe {

struct PlistResult {
    ValueMap map;
    std::string error;  // empty on success
};

// Parses a plist whose root is a dict; on failure the map is empty and error says why.
PlistResult parsePlistDict(std::string_view xml);
// Serializes a dict as an XML plist.
std::string writePlistDict(const ValueMap& map);

}  // namespace qe
