#pragma once
// Calls a static Java method by class, name and signature with native arguments: texts
// become Java strings (local references deleted after the call). A method that cannot be
// looked up is skipped; value-returning calls then answer false, 0 or an empty text.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/jni/Jni.h"

namespace javacall {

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

template <class... A>
void callVoid(const char* cls, const char* method, const char* sig, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, cls, method, sig)) return;
    LocalRefs refs(info.env);
    refs.own(info.classID);
    jvalue v[sizeof...(A) + 1] = {refs.arg(args)...};
    info.env->CallStaticVoidMethodA(info.classID, info.methodID, v);
}

template <class... A>
bool callBool(const char* cls, const char* method, const char* sig, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, cls, method, sig)) return false;
    LocalRefs refs(info.env);
    refs.own(info.classID);
    jvalue v[sizeof...(A) + 1] = {refs.arg(args)...};
    return info.env->CallStaticBooleanMethodA(info.classID, info.methodID, v) != JNI_FALSE;
}

template <class... A>
std::string callString(const char* cls, const char* method, const char* sig, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, cls, method, sig)) return {};
    LocalRefs refs(info.env);
    refs.own(info.classID);
    jvalue v[sizeof...(A) + 1] = {refs.arg(args)...};
    jobject r = info.env->CallStaticObjectMethodA(info.classID, info.methodID, v);
    if (!r) return {};
    refs.own(r);
    return JniHelper::jstring2string(dynamic_cast<jstring>(r));
}

}  // namespace javacall
