// libFuzzer target: arbitrary bytes as a language file. Loading never fails hard, and every
// lookup gives the key itself or the text of the first member of that name.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "game/screens/LanguageManager.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& key) {
    std::fprintf(stderr, "language lookup broke its contract: %s (key of %zu bytes)\n", what,
                 key.size());
    std::abort();
}

// The text the first member named `key` holds, or nullptr when none does.
const rapidjson::Value* firstText(const rapidjson::Document& doc, const std::string& key) {
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        if (std::string(it->name.GetString(), it->name.GetStringLength()) != key) continue;
        return it->value.IsString() ? &it->value : nullptr;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qe::setLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LanguageManager manager;
    const bool loaded = manager.loadFromString(text, "fuzz.json");
    if (loaded != manager.hasTexts()) fail("load result and held texts disagree", text);

    // The reading rule for outside JSON decides; a recursive parse of the same bytes could
    // overflow the stack on deep inputs.
    rapidjson::Document doc;
    std::string error;
    const bool valid = qe::parseJson(text, doc, error) && doc.IsObject();
    if (valid != loaded)
        fail("accepted a file that is not a JSON object, or refused one that is", text);

    std::vector<std::string> keys = {"", "Settings", "Background Music ", text,
                                     text.substr(0, size / 2)};
    if (valid) {
        size_t taken = 0;
        const rapidjson::Document& members = doc;
        for (auto it = members.MemberBegin(); it != members.MemberEnd() && taken < 64;
             ++it, ++taken)
            keys.emplace_back(it->name.GetString(), it->name.GetStringLength());
    }
    for (const std::string& key : keys) {
        const std::string got = manager.getStringForKey(key);
        if (got != manager.getStringForKey(key)) fail("two lookups of one key differ", key);
        const rapidjson::Value* expected = valid ? firstText(doc, key) : nullptr;
        if (expected) {
            if (got != std::string(expected->GetString(), expected->GetStringLength()))
                fail("not the text of the first member of that name", key);
        } else if (got != key) {
            fail("a key without text did not come back as itself", key);
        }
    }
    qe::drainLogLines();
    return 0;
}
