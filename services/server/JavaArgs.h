#pragma once
// Reading a Java call's arguments and making its result, for the class translations.
#include <string>
#include <vector>

#include "engine/jni/Jni.h"

namespace services {

inline std::string argText(const std::vector<jvalue>& args, size_t i) {
    if (i >= args.size()) return {};
    auto* s = dynamic_cast<jstring>(args[i].l);
    return s ? s->utf8 : std::string();
}
inline int argInt(const std::vector<jvalue>& args, size_t i) {
    return i < args.size() ? args[i].i : 0;
}
inline bool argFlag(const std::vector<jvalue>& args, size_t i) {
    return i < args.size() && args[i].z != JNI_FALSE;
}
inline jvalue none() {
    jvalue v;
    v.j = 0;
    return v;
}
inline jvalue yesNo(bool b) {
    jvalue v;
    v.j = 0;
    v.z = b ? JNI_TRUE : JNI_FALSE;
    return v;
}
inline jvalue text(JNIEnv* env, const std::string& s) {
    jvalue v;
    v.j = 0;
    v.l = env->NewStringUTF(s.c_str());
    return v;
}

// Registers static methods of `cls`: def(name, signature, fn).
inline auto methodsOf(const char* cls) {
    return [cls](const char* name, const char* sig, qe::jni::StaticMethod fn) {
        qe::jni::JavaVM::getInstance().registerStaticMethod(cls, name, sig, std::move(fn));
    };
}

// Items that each end with `separator` ("a^b^"), empty items dropped.
inline std::vector<std::string> splitFollowed(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        if (c == separator) {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty()) out.push_back(item);
    return out;
}

}  // namespace services
