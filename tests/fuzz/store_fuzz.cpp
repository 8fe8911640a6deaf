// libFuzzer target: arbitrary bytes as the key-value store's file. Reading never fails hard;
// what it salvages, written out, reads back whole (not damaged) with the same values, and a
// second round trip gives the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/storage/StoreFile.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "key-value file reader broke its contract: %s\n%s\n", what,
                 detail.c_str());
    std::abort();
}

bool same(const qe::Value& a, const qe::Value& b) {
    if (a.getType() != b.getType()) return false;
    if (a.getType() == qe::Value::Type::DOUBLE) return a.asDouble() == b.asDouble();
    return a.asString() == b.asString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qe::StoreParse first = qe::parseStoreText(text);
    if (first.damaged == first.reason.empty()) fail("damage and its reason disagree", text);
    if (!first.damaged && first.droppedEntries != 0) fail("dropped entries, not damaged", text);
    const std::string written = qe::writeStoreText(first.values);
    const qe::StoreParse second = qe::parseStoreText(written);
    if (second.damaged) fail("cannot read what the writer wrote", second.reason + "\n" + written);
    if (second.values.size() != first.values.size()) fail("entries lost on a round trip", written);
    for (const auto& [key, value] : first.values) {
        auto it = second.values.find(key);
        if (it == second.values.end() || !same(it->second, value))
            fail("a value changed on a round trip", key);
    }
    if (qe::writeStoreText(second.values) != written) fail("a second round trip differs", written);
    return 0;
}
