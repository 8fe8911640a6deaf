/*
 * Implements the Java-like side of native calls in plain C++. JavaVM maps class, name and
 * signature to a callable, asking the resolver when nothing is registered, and the address of the
 * Method found serves as the jmethodID. JNIEnv turns that id back into a Method and calls it with
 * as many arguments as the parsed signature lists. Objects are held by shared_ptr in the
 * environment's local reference table, and the raw pointers handed out are the keys to it.
 */
#include "engine/jni/Jni.h"

#include <dlfcn.h>

#include "engine/base/Log.h"

namespace qe::jni {

// Splits a signature into parameter types and a return type: "(I[Ljava/lang/String;)V" gives "I"
// and "[Ljava/lang/String;", returning "V". On bad input valid stays false, though params may
// already hold the types read so far, so check valid first.
MethodSignature parseSignature(const std::string& sig) {
    MethodSignature out;
    // The shortest signature is "()V", three characters.
    if (sig.size() < 3 || sig[0] != '(') return out;
    size_t i = 1;
    // Reads one type at i and moves i past it. Array brackets are skipped first but kept in the
    // result, because start was taken before them.
    auto readType = [&](std::string& t) -> bool {
        size_t start = i;
        while (i < sig.size() && sig[i] == '[') ++i;
        if (i >= sig.size()) return false;
        if (sig[i] == 'L') {
            size_t semi = sig.find(';', i);
            if (semi == std::string::npos) return false;
            i = semi + 1;
        } else if (std::string("ZBCSIJFDV").find(sig[i]) != std::string::npos) {
            ++i;
        } else {
            return false;
        }
        t = sig.substr(start, i - start);
        return true;
    };
    while (i < sig.size() && sig[i] != ')') {
        std::string t;
        // Void is allowed as a return type but not as a parameter.
        if (!readType(t) || t == "V") return out;
        out.params.push_back(t);
    }
    if (i >= sig.size()) return out;
    ++i;
    // The return type must end the string, so "()VV" is rejected.
    if (!readType(out.returns) || i != sig.size()) return out;
    out.valid = true;
    return out;
}

JavaVM& JavaVM::getInstance() {
    // Allocated once and not deleted, so it remains usable while other static objects are
    // destroyed at exit.
    static JavaVM* vm = new JavaVM();
    return *vm;
}

JNIEnv* JavaVM::getEnv() {
    // A local reference made on one thread is therefore unknown to the environment of another.
    static thread_local JNIEnv env;
    return &env;
}

void JavaVM::registerStaticMethod(const std::string& cls, const std::string& name,
                                  const std::string& sig, StaticMethod fn) {
    auto m = std::make_unique<Method>(Method{cls, name, sig, parseSignature(sig), std::move(fn)});
    // The signature is part of the key, so overloads coexist. Registering the same key again
    // destroys the earlier Method, and ids obtained for it end with it.
    methods_[cls + "." + name + sig] = std::move(m);
}

void JavaVM::clear() {
    // Ids are addresses of these entries, so look methods up again after clearing.
    methods_.clear();
    resolved_.clear();
    resolver_ = nullptr;
}

JavaVM::Method* JavaVM::find(const std::string& cls, const std::string& name,
                             const std::string& sig) {
    std::string key = cls + "." + name + sig;
    auto it = methods_.find(key);
    // Registered methods win over the resolver.
    if (it != methods_.end()) return it->second.get();
    if (!resolver_) return nullptr;
    MethodSignature parsed = parseSignature(sig);
    if (!parsed.valid) return nullptr;
    StaticMethod fn = resolver_(cls, name, sig);
    if (!fn) return nullptr;
    // Entries are never replaced, so an id handed out earlier stays valid.
    auto& slot = resolved_[key];
    if (!slot) slot = std::make_unique<Method>(Method{cls, name, sig, parsed, nullptr});
    // The resolver is asked on each lookup, and its newest answer goes into the existing slot,
    // keeping the address the same.
    slot->fn = std::move(fn);
    return slot.get();
}

void* findNativeCallback(const std::string& name) {
    return dlsym(RTLD_DEFAULT, name.c_str());
}

}  // namespace qe::jni

// ---- JNIEnv ---------------------------------------------------------------------------
jobject JNIEnv::newLocalRef(std::shared_ptr<_jobject> o) {
    if (!o) return nullptr;
    jobject raw = o.get();
    // The raw pointer is read before the move empties o. Registering an object twice keeps one
    // entry, so a single DeleteLocalRef drops it.
    locals_[raw] = std::move(o);
    return raw;
}

std::shared_ptr<_jobject> JNIEnv::shared(jobject o) const {
    // A pointer that is not a local reference of this environment gives nullptr.
    auto it = locals_.find(o);
    return it == locals_.end() ? nullptr : it->second;
}

jstring JNIEnv::NewStringUTF(const char* s) {
    return static_cast<jstring>(newLocalRef(std::make_shared<_jstring>(s ? s : "")));
}
const char* JNIEnv::GetStringUTFChars(jstring s, jboolean* isCopy) {
    // The caller gets the string's own buffer, which lives only as long as the string; with no
    // copy made, releasing has nothing to do.
    if (isCopy) *isCopy = JNI_FALSE;
    return s ? s->utf8.c_str() : "";
}
jsize JNIEnv::GetStringUTFLength(jstring s) {
    return s ? static_cast<jsize>(s->utf8.size()) : 0;
}
jsize JNIEnv::GetArrayLength(jarray a) {
    if (auto* oa = dynamic_cast<_jobjectArray*>(a)) return static_cast<jsize>(oa->items.size());
    if (auto* ia = dynamic_cast<_jintArray*>(a)) return static_cast<jsize>(ia->items.size());
    return 0;
}
jobject JNIEnv::GetObjectArrayElement(jobjectArray a, jsize i) {
    if (!a || i < 0 || static_cast<size_t>(i) >= a->items.size()) return nullptr;
    // The element gets its own local reference, so it can outlive the array.
    return newLocalRef(a->items[static_cast<size_t>(i)]);
}
jobjectArray JNIEnv::NewObjectArray(jsize len, jclass, jobject init) {
    auto arr = std::make_shared<_jobjectArray>();
    // All slots share the one init object; a negative length makes an empty array.
    arr->items.assign(static_cast<size_t>(len < 0 ? 0 : len), shared(init));
    return static_cast<jobjectArray>(newLocalRef(arr));
}
void JNIEnv::SetObjectArrayElement(jobjectArray a, jsize i, jobject v) {
    if (!a || i < 0 || static_cast<size_t>(i) >= a->items.size()) return;
    a->items[static_cast<size_t>(i)] = shared(v);
}
jintArray JNIEnv::NewIntArray(jsize len) {
    auto arr = std::make_shared<_jintArray>();
    arr->items.assign(static_cast<size_t>(len < 0 ? 0 : len), 0);
    return static_cast<jintArray>(newLocalRef(arr));
}
void JNIEnv::SetIntArrayRegion(jintArray a, jsize start, jsize len, const jint* buf) {
    // Widening to size_t before adding keeps the sum from overflowing jsize. With 5 items, start 3
    // and len 3 reach 6, so nothing is copied.
    if (!a || start < 0 || len < 0 ||
        static_cast<size_t>(start) + static_cast<size_t>(len) > a->items.size())
        return;
    for (jsize k = 0; k < len; ++k) a->items[static_cast<size_t>(start + k)] = buf[k];
}
void JNIEnv::GetIntArrayRegion(jintArray a, jsize start, jsize len, jint* buf) {
    if (!a || start < 0 || len < 0 ||
        static_cast<size_t>(start) + static_cast<size_t>(len) > a->items.size())
        return;
    for (jsize k = 0; k < len; ++k) buf[k] = a->items[static_cast<size_t>(start + k)];
}
jint* JNIEnv::GetIntArrayElements(jintArray a, jboolean* isCopy) {
    if (isCopy) *isCopy = JNI_FALSE;
    return a ? a->items.data() : nullptr;
}
jclass JNIEnv::FindClass(const char* name) {
    return static_cast<jclass>(newLocalRef(std::make_shared<_jclass>(name ? name : "")));
}
jmethodID JNIEnv::GetStaticMethodID(jclass cls, const char* name, const char* sig) {
    if (!cls || !name || !sig) return nullptr;
    auto* m = qe::jni::JavaVM::getInstance().find(cls->name, name, sig);
    return reinterpret_cast<jmethodID>(m);
}
void JNIEnv::DeleteLocalRef(jobject o) {
    if (o) locals_.erase(o);
}

jvalue JNIEnv::invoke(jclass, jmethodID m, const jvalue* args) {
    jvalue r{};
    // Clears the widest members too, so a missing method reads as zero, false or null whichever
    // member the caller takes.
    r.j = 0;
    auto* method = reinterpret_cast<qe::jni::JavaVM::Method*>(m);
    if (!method || !method->fn) return r;
    // The count comes from the signature, not the caller, so args must hold at least that many
    // values.
    std::vector<jvalue> argv(args, args + method->parsed.params.size());
    return method->fn(this, argv);
}
void JNIEnv::CallStaticVoidMethodA(jclass c, jmethodID m, const jvalue* a) {
    invoke(c, m, a);
}
jboolean JNIEnv::CallStaticBooleanMethodA(jclass c, jmethodID m, const jvalue* a) {
    return invoke(c, m, a).z;
}
jint JNIEnv::CallStaticIntMethodA(jclass c, jmethodID m, const jvalue* a) {
    return invoke(c, m, a).i;
}
jfloat JNIEnv::CallStaticFloatMethodA(jclass c, jmethodID m, const jvalue* a) {
    return invoke(c, m, a).f;
}
jobject JNIEnv::CallStaticObjectMethodA(jclass c, jmethodID m, const jvalue* a) {
    return invoke(c, m, a).l;
}

// ---- JniHelper ------------------------------------------------------------------------
bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature) {
    JNIEnv* env = getEnv();
    jclass cls = env->FindClass(className);
    jmethodID mid = env->GetStaticMethodID(cls, methodName, signature);
    if (!mid) {
        qe::log("Java method %s.%s%s not found; skipped", className, methodName, signature);
        // On failure the class reference is dropped and info is left untouched; on success the
        // caller owns classID and should delete it.
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = mid;
    return true;
}
JNIEnv* JniHelper::getEnv() {
    return qe::jni::JavaVM::getInstance().getEnv();
}
std::string JniHelper::jstring2string(jstring s) {
    return s ? s->utf8 : std::string();
}
