/*
 * Plays the Java side of the process from a script. In one direction, install() makes static Java
 * methods resolve to closures that record each call as JSON and answer it from a stored JSON text.
 * In the other, invokeCallback() checks JSON arguments against the declared signature, turns them
 * into JNI values and calls the exported C function. registerAutomation() opens both directions to
 * the automation driver, whose commands set the answers and the missing methods that the resolver
 * and its closures consult, and drain the calls they record.
 */
#include "services/scripted/ScriptedJava.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/jni/Jni.h"
#include "services/scripted/NativeDeclarations.h"

namespace services {
namespace {

constexpr size_t kMaxRecordedCalls = 10000;

// Writes one argument as JSON, choosing the jvalue member by the type from the signature, because
// a jvalue does not tell which member was set. Exactly one JSON value comes out for each argument,
// so positions in the recorded array match those in the signature.
void writeArg(qe::JsonWriter& w, const std::string& type, const jvalue& v) {
    if (type == "I")
        w.Int(v.i);
    else if (type == "Z")
        w.Bool(v.z != JNI_FALSE);
    else if (type == "F")
        w.Double(v.f);
    else if (type == "D")
        w.Double(v.d);
    else if (type == "J")
        w.Int64(v.j);
    else if (type == "Ljava/lang/String;") {
        // The cast gives null both for a null reference and for an object that is not a string;
        // either is recorded as null.
        auto* s = dynamic_cast<jstring>(v.l);
        if (s)
            w.String(s->utf8.c_str(), static_cast<rapidjson::SizeType>(s->utf8.size()));
        else
            w.Null();
    } else if (type == "[Ljava/lang/String;") {
        auto* a = dynamic_cast<jobjectArray>(v.l);
        // The array is opened and closed outside the null check, so a null Java array is recorded
        // as [], while a null element inside an array keeps its place as null.
        w.StartArray();
        if (a)
            for (auto& e : a->items) {
                auto* s = dynamic_cast<_jstring*>(e.get());
                if (s)
                    w.String(s->utf8.c_str());
                else
                    w.Null();
            }
        w.EndArray();
    } else if (type == "[I") {
        auto* a = dynamic_cast<jintArray>(v.l);
        w.StartArray();
        if (a)
            for (jint x : a->items) w.Int(x);
        w.EndArray();
    } else {
        // A type with no branch still writes a value, or the arguments after it would move down
        // one position.
        w.Null();
    }
}

// Turns the scripted JSON text into the return value the signature asks for. Missing, unparsable
// or wrongly typed JSON falls back to the default of the type: for "I", the text 3 gives 3, while
// 2.5 or "3" in quotes gives 0. A float beyond FLT_MAX, such as 1e39, gives 0 because converting
// it would be undefined.
jvalue answerFor(JNIEnv* env, const std::string& returns, const std::string& json) {
    jvalue r{};
    // Clears the eight bytes of the widest integer member, so a void method or a return type
    // without a branch answers zero or null.
    r.j = 0;
    rapidjson::Document d;
    std::string parseError;
    bool have = !json.empty() && qe::parseJson(json, d, parseError);
    if (returns == "Z")
        r.z = have && d.IsBool() && d.GetBool() ? JNI_TRUE : JNI_FALSE;
    else if (returns == "I")
        r.i = have && d.IsInt() ? d.GetInt() : 0;
    else if (returns == "F")
        r.f = have && d.IsNumber() && std::fabs(d.GetDouble()) <= FLT_MAX
                  ? static_cast<float>(d.GetDouble())
                  : 0.f;
    else if (returns == "Ljava/lang/String;")
        r.l = env->NewStringUTF(have && d.IsString() ? d.GetString() : "");
    else if (returns == "[Ljava/lang/String;") {
        // Anything but a JSON array gives an empty Java array, not null. An element that is not a
        // string becomes an empty text and keeps its index.
        size_t n = have && d.IsArray() ? d.Size() : 0;
        jobjectArray arr = env->NewObjectArray(static_cast<jsize>(n), nullptr, nullptr);
        for (size_t i = 0; i < n; ++i) {
            jstring s = env->NewStringUTF(d[static_cast<rapidjson::SizeType>(i)].IsString()
                                              ? d[static_cast<rapidjson::SizeType>(i)].GetString()
                                              : "");
            env->SetObjectArrayElement(arr, static_cast<jsize>(i), s);
            // The array holds its own reference to the element, so the local one is given back
            // here instead of piling up over a long array.
            env->DeleteLocalRef(s);
        }
        r.l = arr;
    }
    return r;
}

// Calls an exported callback through its exact C type, chosen by its Java signature, as a
// Java VM's stub for that signature would. False for a signature no callback has.
bool callNative(void* fn, const std::string& sig, JNIEnv* env, jclass cls, const jint* i,
                jobject const* o, jint& intResult, jstring& textResult) {
    // Both i and o are indexed by argument position, not by how many of a kind came before: for an
    // int then a string the text is o[1], and for a string then an int the number is i[1].
    jobject thiz = cls;
    if (sig == "()V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject)>(fn)(env, thiz);
    } else if (sig == "()I") {
        intResult = reinterpret_cast<jint (*)(JNIEnv*, jobject)>(fn)(env, thiz);
    } else if (sig == "()Ljava/lang/String;") {
        textResult = reinterpret_cast<jstring (*)(JNIEnv*, jobject)>(fn)(env, thiz);
    } else if (sig == "(I)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jint)>(fn)(env, thiz, i[0]);
    } else if (sig == "(Z)V") {
        // A boolean travels in the int slots, so it is narrowed to a jboolean here to fit the
        // parameter type.
        reinterpret_cast<void (*)(JNIEnv*, jobject, jboolean)>(fn)(
            env, thiz, static_cast<jboolean>(i[0] ? JNI_TRUE : JNI_FALSE));
    } else if (sig == "(ILjava/lang/String;)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jint, jstring)>(fn)(env, thiz, i[0],
                                                                        static_cast<jstring>(o[1]));
    } else if (sig == "(Ljava/lang/String;I)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jstring, jint)>(fn)(
            env, thiz, static_cast<jstring>(o[0]), i[1]);
    } else if (sig == "(Ljava/lang/String;)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jstring)>(fn)(env, thiz,
                                                                  static_cast<jstring>(o[0]));
    } else if (sig == "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jstring, jstring, jstring)>(fn)(
            env, thiz, static_cast<jstring>(o[0]), static_cast<jstring>(o[1]),
            static_cast<jstring>(o[2]));
    } else if (sig == "([I)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jintArray)>(fn)(env, thiz,
                                                                    static_cast<jintArray>(o[0]));
    } else if (sig == "([Ljava/lang/String;)V") {
        reinterpret_cast<void (*)(JNIEnv*, jobject, jobjectArray)>(fn)(
            env, thiz, static_cast<jobjectArray>(o[0]));
    } else {
        // Nothing has been called at this point, and the two results are as the caller set them.
        return false;
    }
    return true;
}

}  // namespace

ScriptedJava& ScriptedJava::getInstance() {
    // Allocated once and never deleted, so the pointer captured by the resolver and the driver
    // commands stays valid even while statics are destroyed at exit.
    static ScriptedJava* s = new ScriptedJava();
    return *s;
}

// The missing set is consulted when a method is looked up, the answer only when it is called. An
// answer set after the lookup therefore still takes effect.
void ScriptedJava::install() {
    qe::jni::JavaVM::getInstance().setResolver(
        [this](const std::string& cls, const std::string& name,
               const std::string& sig) -> qe::jni::StaticMethod {
            if (missing_.count({cls, name})) return nullptr;
            // The names and signature are captured by value, since the closure runs after the
            // resolver's reference parameters may have gone.
            return [this, cls, name, sig](JNIEnv* env, const std::vector<jvalue>& args) -> jvalue {
                qe::jni::MethodSignature ms = qe::jni::parseSignature(sig);
                rapidjson::StringBuffer buf;
                qe::JsonWriter w(buf);
                w.StartArray();
                for (size_t i = 0; i < args.size() && i < ms.params.size(); ++i)
                    writeArg(w, ms.params[i], args[i]);
                w.EndArray();
                // At the limit the oldest call makes room for the new one: with 10001 calls and no
                // drain, the first is gone and 10000 remain.
                if (calls_.size() >= kMaxRecordedCalls) calls_.erase(calls_.begin());
                calls_.push_back({cls, name, sig, std::string(buf.GetString(), buf.GetSize())});
                auto it = answers_.find({cls, name});
                return answerFor(env, ms.returns,
                                 it == answers_.end() ? std::string() : it->second);
            };
        });
}

void ScriptedJava::setMissing(const std::string& cls, const std::string& method, bool missing) {
    if (missing)
        missing_.insert({cls, method});
    else
        missing_.erase({cls, method});
}

void ScriptedJava::setAnswer(const std::string& cls, const std::string& method,
                             const std::string& json) {
    // Replaces an earlier answer. The key has no signature, so overloads of a method share one
    // answer, and the text is not parsed until a call needs it.
    answers_[{cls, method}] = json;
}

std::vector<RecordedCall> ScriptedJava::drainCalls() {
    // Moves the list out and leaves an empty one, so each recorded call is handed over once.
    return std::exchange(calls_, {});
}

// Passes three gates before anything is called: the name is declared, it is exported, and the
// arguments fit. A false return always comes with an error text and with nothing written to the
// result.
bool ScriptedJava::invokeCallback(const std::string& name, const rapidjson::Value& args,
                                  std::string& error, qe::JsonWriter* result) {
    const NativeDeclaration* decl = findNativeDeclaration(name);
    if (!decl) {
        error = "no native callback named \"" + name + "\" is declared";
        return false;
    }
    void* fn = qe::jni::findNativeCallback(name);
    if (!fn) {
        error = "the native callback \"" + name + "\" is declared but not exported";
        return false;
    }
    qe::jni::MethodSignature sig = qe::jni::parseSignature(decl->signature);
    if (!args.IsArray() || args.Size() != sig.params.size()) {
        error = name + " takes " + std::to_string(sig.params.size()) + " argument(s) " +
                decl->signature;
        return false;
    }
    // Check every argument before anything is made.
    for (rapidjson::SizeType i = 0; i < args.Size(); ++i) {
        const auto& a = args[i];
        const std::string& t = sig.params[i];
        // IsInt accepts only whole numbers in the 32-bit range, so 2147483648 is refused, not
        // wrapped.
        bool fits = (t == "I" && a.IsInt()) || (t == "Z" && a.IsBool()) ||
                    (t == "Ljava/lang/String;" && a.IsString());
        if (t == "[Ljava/lang/String;" || t == "[I") {
            fits = a.IsArray();
            // Stops at the first element that does not fit; an empty array passes.
            for (rapidjson::SizeType k = 0; fits && k < a.Size(); ++k)
                fits = t == "[I" ? a[k].IsInt() : a[k].IsString();
        }
        if (!fits) {
            error = "argument " + std::to_string(i) + " of " + name + " must be " +
                    (t == "I"                     ? "an integer"
                     : t == "Z"                   ? "a boolean"
                     : t == "[I"                  ? "an array of integers"
                     : t == "[Ljava/lang/String;" ? "an array of strings"
                                                  : "a string");
            return false;
        }
    }
    JNIEnv* env = JniHelper::getEnv();
    std::vector<jobject> refs;
    // Slots by argument position, as callNative expects them: an int or boolean fills its place in
    // the first array, an object its place in the second. Four are enough for its longest
    // signature, which takes three.
    jint ints[4] = {0, 0, 0, 0};
    jobject objects[4] = {nullptr, nullptr, nullptr, nullptr};
    for (rapidjson::SizeType i = 0; i < args.Size() && i < 4; ++i) {
        const auto& a = args[i];
        const std::string& t = sig.params[i];
        if (t == "I") {
            ints[i] = a.GetInt();
        } else if (t == "Z") {
            ints[i] = a.GetBool() ? 1 : 0;
        } else if (t == "Ljava/lang/String;") {
            objects[i] = env->NewStringUTF(a.GetString());
        } else if (t == "[I") {
            jintArray arr = env->NewIntArray(static_cast<jsize>(a.Size()));
            for (rapidjson::SizeType k = 0; k < a.Size(); ++k) {
                jint v = a[k].GetInt();
                env->SetIntArrayRegion(arr, static_cast<jsize>(k), 1, &v);
            }
            objects[i] = arr;
        } else {
            // Only an array of strings can reach this branch, as the check above let no other type
            // through.
            jobjectArray arr = env->NewObjectArray(static_cast<jsize>(a.Size()), nullptr, nullptr);
            for (rapidjson::SizeType k = 0; k < a.Size(); ++k) {
                jstring str = env->NewStringUTF(a[k].GetString());
                env->SetObjectArrayElement(arr, static_cast<jsize>(k), str);
                env->DeleteLocalRef(str);
            }
            objects[i] = arr;
        }
        if (objects[i]) refs.push_back(objects[i]);
    }
    // Each callback receives this same class as its receiver, whatever class its exported name
    // contains.
    jclass cls = env->FindClass("com/vessik/Callback");
    jint intResult = 0;
    jstring textResult = nullptr;
    if (!callNative(fn, decl->signature, env, cls, ints, objects, intResult, textResult)) {
        env->DeleteLocalRef(cls);
        for (jobject o : refs) env->DeleteLocalRef(o);
        error = "the native callback \"" + name + "\" has a signature " + decl->signature +
                " that cannot be called";
        return false;
    }
    if (result) {
        // Writes into a JSON object the caller has already opened. A void callback yields null,
        // and so does a null string, which stays distinct from an empty one.
        result->Key("result");
        if (sig.returns == "I") {
            result->Int(intResult);
        } else if (sig.returns == "Ljava/lang/String;") {
            if (textResult)
                result->String(textResult->utf8);
            else
                result->Null();
        } else {
            result->Null();
        }
    }
    // Released only now, because the result above is read from this string.
    if (textResult) env->DeleteLocalRef(textResult);
    env->DeleteLocalRef(cls);
    for (jobject o : refs) env->DeleteLocalRef(o);
    return true;
}

void ScriptedJava::registerAutomation(qe::AutomationDriver& driver) {
    // Every scripted call is answered at once: only the frame is left to run.
    driver.registerCommand("sync", [](const rapidjson::Value&, qe::JsonWriter&, std::string&) {
        qe::Director::getInstance().processMainThreadQueue();
        qe::AutomationDriver::advanceFrames(1);
        return true;
    });
    driver.registerCommand(
        "java.calls", [this](const rapidjson::Value&, qe::JsonWriter& w, std::string&) {
            w.Key("calls");
            w.StartArray();
            // Reading drains: a second java.calls lists only what was recorded after the first.
            for (auto& c : drainCalls()) {
                w.StartObject();
                w.Key("class");
                w.String(c.cls.c_str());
                w.Key("method");
                w.String(c.method.c_str());
                w.Key("signature");
                w.String(c.signature.c_str());
                w.Key("args");
                // The arguments are already JSON text, so they go in raw; written as a string they
                // would arrive quoted and escaped.
                w.RawValue(c.argsJson.c_str(), c.argsJson.size(), rapidjson::kArrayType);
                w.EndObject();
            }
            w.EndArray();
            return true;
        });
    driver.registerCommand("java.answer", [this](const rapidjson::Value& c, qe::JsonWriter&,
                                                 std::string& err) {
        std::string cls, method;
        if (!qe::jsonString(c, "class", cls) || !qe::jsonString(c, "method", method)) {
            err = "java.answer needs \"class\", \"method\" and \"value\" (or \"missing\": true)";
            return false;
        }
        auto miss = c.FindMember("missing");
        // A boolean "missing" settles the command, and "value" is then not looked at. False makes
        // the method exist again; true leaves a stored answer in place for later.
        if (miss != c.MemberEnd() && miss->value.IsBool()) {
            setMissing(cls, method, miss->value.GetBool());
            return true;
        }
        auto v = c.FindMember("value");
        if (v == c.MemberEnd()) {
            err = "java.answer needs \"value\"";
            return false;
        }
        rapidjson::StringBuffer buf;
        qe::JsonWriter w(buf);
        // The value is written back to text because answers are stored that way: the JSON value
        // true is kept as the four letters true, and a string keeps its quotes.
        v->value.Accept(w);
        setAnswer(cls, method, std::string(buf.GetString(), buf.GetSize()));
        return true;
    });
    driver.registerCommand(
        "java.callback", [](const rapidjson::Value& c, qe::JsonWriter& w, std::string& err) {
            std::string name;
            if (!qe::jsonString(c, "name", name)) {
                err = "java.callback needs \"name\" and \"args\"";
                return false;
            }
            auto a = c.FindMember("args");
            // Stands for absent "args", so a callback without parameters can be named alone; one
            // with parameters is then refused by the count check.
            rapidjson::Value empty(rapidjson::kArrayType);
            return invokeCallback(name, a == c.MemberEnd() ? empty : a->value, err, &w);
        });
}

}  // namespace services
