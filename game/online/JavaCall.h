#pragma once
// Calls a static Java method by class, name and signature with native arguments: texts
// become Java strings (local references deleted after the call). A method that cannot be
// looked up is skipped; void calls then answer false, yes/no calls false, text calls an empty
// text. The Java
// environment is the main thread's: call these there.
#include <string>
#include <vector>

#include "engine/jni/Jni.h"

namespace javacall {

// Every item followed by `separator` ("a^b^"); an empty list gives an empty text.
inline std::string joinFollowedBy(const std::vector<std::string>& items, char separator) {
    std::string out;
    for (const auto& item : items) {
        out += item;
        out += separator;
    }
    return out;
}
inline std::string joinFollowedBy(const std::vector<int>& items, char separator) {
    std::string out;
    for (int item : items) {
        out += std::to_string(item);
        out += separator;
    }
    return out;
}

class LocalRefs {
  public:
    explicit LocalRefs(JNIEnv* env) : env_(env) {}
    ~LocalRefs() {
        for (jobject o : refs_) env_->DeleteLocalRef(o);
    }
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;
    jvalue arg(const std::string& s) { return obj(env_->NewStringUTF(s.c_str())); }
    jvalue arg(const char* s) { return obj(env_->NewStringUTF(s ? s : "")); }
    jvalue arg(int i) {
        jvalue v;
        v.i = i;
        return v;
    }
    jvalue arg(bool b) {
        jvalue v;
        v.z = b ? JNI_TRUE : JNI_FALSE;
        return v;
    }
    jvalue arg(float f) {
        jvalue v;
        v.f = f;
        return v;
    }
    jvalue obj(jobject o) {
        refs_.push_back(o);
        jvalue v;
        v.l = o;
        return v;
    }
    void own(jobject o) { refs_.push_back(o); }

  private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

// True when the method was found and called.
template <class... A>
bool callVoid(const char* cls, const char* method, const char* sig, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, cls, method, sig)) return false;
    LocalRefs refs(info.env);
    refs.own(info.classID);
    jvalue v[sizeof...(A) + 1] = {refs.arg(args)...};
    info.env->CallStaticVoidMethodA(info.classID, info.methodID, v);
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    return true;
}

template <class... A>
bool callBool(const char* cls, const char* method, const char* sig, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, cls, method, sig)) return false;
    LocalRefs refs(info.env);
    refs.own(info.classID);
    jvalue v[sizeof...(A) + 1] = {refs.arg(args)...};
    jboolean r = info.env->CallStaticBooleanMethodA(info.classID, info.methodID, v);
    if (info.env->ExceptionCheck()) {
        info.env->ExceptionClear();
        return false;
    }
    return r != JNI_FALSE;
}

template <class... A>
std::string callString(const char* cls, const char* method, const char* sig, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, cls, method, sig)) return {};
    LocalRefs refs(info.env);
    refs.own(info.classID);
    jvalue v[sizeof...(A) + 1] = {refs.arg(args)...};
    jobject r = info.env->CallStaticObjectMethodA(info.classID, info.methodID, v);
    if (r) refs.own(r);
    if (info.env->ExceptionCheck()) {
        info.env->ExceptionClear();
        return {};
    }
    return JniHelper::jstring2string(dynamic_cast<jstring>(r));
}

}  // namespace javacall
