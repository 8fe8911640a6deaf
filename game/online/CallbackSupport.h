#pragma once
// Helpers for the exported callbacks: copying Java arguments on the calling thread and
// handing the work to the engine's main thread.
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/jni/Jni.h"

namespace callbacks {

// The text of a Java string; a null string reads as empty.
inline std::string readString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// The texts of a Java String[], in order; each element's local reference is deleted.
inline std::vector<std::string> readStringArray(JNIEnv* env, jobjectArray a) {
    std::vector<std::string> out;
    if (!a) return out;
    jsize n = env->GetArrayLength(a);
    out.reserve(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        jobject element = env->GetObjectArrayElement(a, i);
        out.push_back(readString(env, dynamic_cast<jstring>(element)));
        env->DeleteLocalRef(element);
    }
    return out;
}

// The values of a Java int[], in order; the elements are released.
inline std::vector<int> readIntArray(JNIEnv* env, jintArray a) {
    std::vector<int> out;
    if (!a) return out;
    jsize n = env->GetArrayLength(a);
    jint* values = env->GetIntArrayElements(a, nullptr);
    if (values) out.assign(values, values + n);
    env->ReleaseIntArrayElements(a, values, 0);
    return out;
}

// Runs `fn` on the main thread: at once when called there, else at the start of the next
// frame, in arrival order.
inline void onMainThread(std::function<void()> fn) {
    qe::Director::getInstance().performOnMainThread(std::move(fn));
}

// Runs `read` on the main thread and returns its result; from another thread this waits
// for the next frame.
template <class T>
T answerOnMainThread(const std::function<T()>& read) {
    qe::Director& director = qe::Director::getInstance();
    if (director.isMainThread()) return read();
    std::promise<T> answer;
    std::future<T> result = answer.get_future();
    director.runOnMainThread([&answer, &read] { answer.set_value(read()); });
    return result.get();
}

// Posts on the main thread; call there.
inline void post(const char* name) {
    qe::NotificationCenter::getInstance().postNotification(name);
}
inline void postText(const char* name, const std::string& text) {
    qe::NotificationCenter::getInstance().postNotification(name, qe::StringRef::create(text));
}

}  // namespace callbacks
