#pragma once
// Calls every declared native callback once, as the Java side would, with arguments of the
// declared types (zeros, empty texts and empty arrays). Built with -fsanitize=function, a
// callback reached through a pointer of another type stops the run.
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/Ref.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "services/scripted/NativeDeclarations.h"
#include "services/scripted/ScriptedJava.h"

namespace services_testing {

// The names of the callbacks that refused their arguments, with the reasons; empty when all ran.
inline std::string callEveryCallback() {
    // The callbacks that store counters write to a folder of their own, removed afterwards.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quintara-every-callback-" + std::to_string(::getpid()));
    qe::FileUtils::getInstance().setWritablePath(dir.string());
    qe::KeyValueStore::getInstance().open(dir.string());
    std::string failures;
    for (const auto& d : services::nativeDeclarations()) {
        const std::string& s = d.signature;
        rapidjson::Document args(rapidjson::kArrayType);
        auto& a = args.GetAllocator();
        for (size_t i = 1; i < s.size() && s[i] != ')'; ++i) {
            if (s[i] == 'I') {
                args.PushBack(0, a);
            } else if (s[i] == 'Z') {
                args.PushBack(false, a);
            } else if (s[i] == '[') {
                args.PushBack(rapidjson::Value(rapidjson::kArrayType), a);
                ++i;
                if (s[i] == 'L') i = s.find(';', i);
            } else if (s[i] == 'L') {
                args.PushBack(rapidjson::Value("", a), a);
                i = s.find(';', i);
            }
        }
        std::string error;
        if (!services::ScriptedJava::invokeCallback(d.name, args, error))
            failures += d.name + ": " + error + "\n";
        // What the callback left for the end of the frame goes, as the frame loop would.
        qe::AutoreleasePool::current().drain();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return failures;
}

}  // namespace services_testing
