// libFuzzer target: arbitrary bytes as a property list. A failure leaves an empty map and a
// reason; what parses, written out, parses again, and a second round trip changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/storage/Plist.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property list reader broke its contract: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const qe::PlistResult first = qe::parsePlistDict(xml);
    if (!first.error.empty()) {
        if (!first.map.empty()) fail("failed but returned entries", first.error);
        return 0;
    }
    const std::string written = qe::writePlistDict(first.map);
    const qe::PlistResult second = qe::parsePlistDict(written);
    if (!second.error.empty())
        fail("cannot read what the writer wrote", second.error + "\n" + written);

    // Text the reader normalizes (line ends, blank strings) settles after one round trip.
    const std::string rewritten = qe::writePlistDict(second.map);
    const qe::PlistResult third = qe::parsePlistDict(rewritten);
    if (!third.error.empty()) fail("cannot read the second round trip", third.error);
    if (qe::writePlistDict(third.map) != rewritten)
        fail("second round trip changed the list", rewritten);
    return 0;
}
