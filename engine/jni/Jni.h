#pragma once
// A small JNI-shaped facility of our own: Java-like objects (strings, string arrays, int
// arrays) passed as local references, static methods looked up by class, name and
// signature, and native callbacks found by their exported names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using jint = int32_t;
using jsize = int32_t;
using jlong = int64_t;
using jboolean = uint8_t;
using jfloat = float;
using jdouble = double;
constexpr jboolean JNI_TRUE = 1;
constexpr jboolean JNI_FALSE = 0;

class _jobject {
  public:
    virtual ~_jobject() = default;
};
class _jstring : public _jobject {
  public:
    explicit _jstring(std::string s) : utf8(std::move(s)) {}
    std::string utf8;
};
class _jobjectArray : public _jobject {
  public:
    std::vector<std::shared_ptr<_jobject>> items;
};
class _jintArray : public _jobject {
  public:
    std::vector<jint> items;
};
class _jclass : public _jobject {
  public:
    explicit _jclass(std::string n) : name(std::move(n)) {}
    std::string name;
};
using jobject = _jobject*;
using jstring = _jstring*;
using jobjectArray = _jobjectArray*;
using jintArray = _jintArray*;
using jarray = _jobject*;
using jclass = _jclass*;

union jvalue {
    jboolean z;
    jint i;
    jlong j;
    jfloat f;
    jdouble d;
    jobject l;
};

struct _jmethodID;
using jmethodID = _jmethodID*;

struct JNIEnv;

namespace qe::jni {

// A Java static method: receives the arguments as the signature orders them.
using StaticMethod = std::function<jvalue(JNIEnv* env, const std::vector<jvalue>& args)>;

struct MethodSignature {
    std::vector<std::string>
        params;           // "I", "Z", "F", "Ljava/lang/String;", "[Ljava/lang/String;", "[I"
    std::string returns;  // "V", "Z", "I", "Ljava/lang/String;" ...
    bool valid = false;
};
MethodSignature parseSignature(const std::string& sig);

}  // namespace qe::jni

struct JNIEnv {
    jstring NewStringUTF(const char* s);
    const char* GetStringUTFChars(jstring s, jboolean* isCopy);
    void ReleaseStringUTFChars(jstring, const char*) {}
    jsize GetStringUTFLength(jstring s);
    jsize GetArrayLength(jarray a);
    jobject GetObjectArrayElement(jobjectArray a, jsize i);
    jobjectArray NewObjectArray(jsize len, jclass cls, jobject init);
    void SetObjectArrayElement(jobjectArray a, jsize i, jobject v);
    jintArray NewIntArray(jsize len);
    void SetIntArrayRegion(jintArray a, jsize start, jsize len, const jint* buf);
    void GetIntArrayRegion(jintArray a, jsize start, jsize len, jint* buf);
    jint* GetIntArrayElements(jintArray a, jboolean* isCopy);
    void ReleaseIntArrayElements(jintArray, jint*, jint) {}
    jclass FindClass(const char* name);
    jmethodID GetStaticMethodID(jclass cls, const char* name, const char* sig);
    void DeleteLocalRef(jobject o);
    jboolean ExceptionCheck() { return JNI_FALSE; }
    void ExceptionClear() {}

    void CallStaticVoidMethodA(jclass c, jmethodID m, const jvalue* args);
    jboolean CallStaticBooleanMethodA(jclass c, jmethodID m, const jvalue* args);
    jint CallStaticIntMethodA(jclass c, jmethodID m, const jvalue* args);
    jfloat CallStaticFloatMethodA(jclass c, jmethodID m, const jvalue* args);
    jobject CallStaticObjectMethodA(jclass c, jmethodID m, const jvalue* args);

    template <class... A>
    void CallStaticVoidMethod(jclass c, jmethodID m, A... a) {
        jvalue v[sizeof...(A) + 1] = {toValue(a)...};
        CallStaticVoidMethodA(c, m, v);
    }
    template <class... A>
    jboolean CallStaticBooleanMethod(jclass c, jmethodID m, A... a) {
        jvalue v[sizeof...(A) + 1] = {toValue(a)...};
        return CallStaticBooleanMethodA(c, m, v);
    }
    template <class... A>
    jint CallStaticIntMethod(jclass c, jmethodID m, A... a) {
        jvalue v[sizeof...(A) + 1] = {toValue(a)...};
        return CallStaticIntMethodA(c, m, v);
    }
    template <class... A>
    jobject CallStaticObjectMethod(jclass c, jmethodID m, A... a) {
        jvalue v[sizeof...(A) + 1] = {toValue(a)...};
        return CallStaticObjectMethodA(c, m, v);
    }

    // Objects handed to Java code keep living while Java holds them.
    std::shared_ptr<_jobject> shared(jobject o) const;
    // Registers an object the Java side made as a new local reference.
    jobject newLocalRef(std::shared_ptr<_jobject> o);
    size_t liveLocalRefs() const { return locals_.size(); }

  private:
    static jvalue toValue(jint i) {
        jvalue v;
        v.i = i;
        return v;
    }
    static jvalue toValue(bool b) {
        jvalue v;
        v.z = b ? JNI_TRUE : JNI_FALSE;
        return v;
    }
    static jvalue toValue(jfloat f) {
        jvalue v;
        v.f = f;
        return v;
    }
    static jvalue toValue(jdouble d) {
        jvalue v;
        v.d = d;
        return v;
    }
    static jvalue toValue(jlong j) {
        jvalue v;
        v.j = j;
        return v;
    }
    static jvalue toValue(jobject o) {
        jvalue v;
        v.l = o;
        return v;
    }
    jvalue invoke(jclass c, jmethodID m, const jvalue* args);

    std::unordered_map<_jobject*, std::shared_ptr<_jobject>> locals_;
};

namespace qe::jni {

// The Java side: static methods registered by class, name and signature. A resolver may
// supply methods that were not registered (the scripted side answers every method).
class JavaVM {
  public:
    static JavaVM& getInstance();
    // Each thread has its own environment and local references, as in a Java VM.
    JNIEnv* getEnv();
    void registerStaticMethod(const std::string& cls, const std::string& name,
                              const std::string& sig, StaticMethod fn);
    using Resolver = std::function<StaticMethod(const std::string& cls, const std::string& name,
                                                const std::string& sig)>;
    void setResolver(Resolver r) {
        resolver_ = std::move(r);
        resolved_.clear();
    }
    void clear();

    struct Method {
        std::string cls, name, sig;
        MethodSignature parsed;
        StaticMethod fn;
    };
    Method* find(const std::string& cls, const std::string& name, const std::string& sig);

  private:
    std::unordered_map<std::string, std::unique_ptr<Method>> methods_;
    // Methods the resolver supplied; a looked-up method stays valid until the resolver changes.
    std::unordered_map<std::string, std::unique_ptr<Method>> resolved_;
    Resolver resolver_;
};

// Looks up the exported native callback by name in the loaded program (as a Java VM
// resolves native methods); nullptr when there is none.
void* findNativeCallback(const std::string& exportedName);

}  // namespace qe::jni

// The classic helper: one lookup gives env, class and method, or false when missing.
struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

class JniHelper {
  public:
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature);
    static JNIEnv* getEnv();
    static std::string jstring2string(jstring s);
};
