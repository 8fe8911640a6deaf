#pragma once
// The scripted Java side: every static method exists unless told otherwise, every call is
// recorded (class, method, signature, arguments), and value-returning methods answer what the
// script set (false, 0 or an empty text by default).
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/automation/Automation.h"

namespace services {

struct RecordedCall {
    std::string cls, method, signature;
    std::string argsJson;  // a JSON array
};

class ScriptedJava {
  public:
    static ScriptedJava& getInstance();
    // Becomes the Java side of the process.
    void install();

    void setMissing(const std::string& cls, const std::string& method, bool missing = true);
    // `json` is the answer as JSON text (true, 3, "text", ["a","b"]).
    void setAnswer(const std::string& cls, const std::string& method, const std::string& json);
    std::vector<RecordedCall> drainCalls();
    const std::vector<RecordedCall>& calls() const { return calls_; }

    // java.calls, java.answer, java.callback.
    void registerAutomation(qe::AutomationDriver& driver);

    // Calls an exported native callback as the Java side would, with JSON arguments checked
    // against its declared Java signature; a returned value is written as "result".
    static bool invokeCallback(const std::string& name, const rapidjson::Value& args,
                               std::string& error, qe::JsonWriter* result = nullptr);

  private:
    std::set<std::pair<std::string, std::string>> missing_;
    std::map<std::pair<std::string, std::string>, std::string> answers_;
    std::vector<RecordedCall> calls_;
};

}  // namespace services
