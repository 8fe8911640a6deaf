#pragma once
// Calls every declared native callback once, as the Java side would, with arguments of the
// declared types (zeros, empty texts and empty arrays). Built with -fsanitize=function, a
// callback reached through a pointer of another type stops the run.
#include <rapidjson/document.h>

#include <string>

#include "engine/base/Ref.h"
#include "services/scripted/NativeDeclarations.h"
#include "services/scripted/ScriptedJava.h"

namespace services_testing {

// The names of the callbacks that refused their arguments, with the reasons; empty when all ran.
inline std::string callEveryCallback() {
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
    return failures;
}

}  // namespace services_testing
