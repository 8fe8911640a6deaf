#pragma once
// The automation surface: JSON commands in, one JSON reply each. The same driver serves the
// headless host (lines on standard input) and in-process tests.
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Json.h"
#include "engine/input/Touch.h"

namespace qe {

class Node;
class Renderer;

class AutomationDriver {
  public:
    // Writes the reply's extra fields into the open object; returns false with `error` set
    // (and having changed nothing) when the command cannot run.
    using Handler =
        std::function<bool(const rapidjson::Value& cmd, JsonWriter& out, std::string& error)>;

    AutomationDriver();
    ~AutomationDriver();

    // One command line in, one reply line out (no trailing newline); a blank line, a line
    // above kMaxLineBytes or nested deeper than the JSON limit gets an error reply.
    std::string handleLine(const std::string& line);
    static std::string errorReply(const std::string& message);
    static constexpr size_t kMaxLineBytes = 16u << 20;
    bool quitRequested() const { return quit_; }

    void registerCommand(const std::string& name, Handler handler);
    // Draws frames for screenshots (not owned; frames are not drawn during `advance`).
    void setRenderer(Renderer* r) { renderer_ = r; }
    // Types into the focused edit box; false when none has the focus.
    void setTypeHandler(std::function<bool(const std::string&)> fn) {
        typeHandler_ = std::move(fn);
    }

    // Advances the virtual clock by whole frames of 1/60 s.
    static void advanceFrames(long frames);

    // Helpers for command handlers.
    static void writeNode(JsonWriter& w, Node* node, int id, int parent);
    static std::vector<Node*> visibleNodes(std::vector<int>* parents = nullptr);

  private:
    bool dispatchTouch(EventTouch::EventCode code, int id, Vec2 p, std::string& error);
    bool matchSelector(const rapidjson::Value& cmd, std::vector<Node*>& out, std::vector<int>& ids,
                       std::string& error);
    void registerBuiltins();

    std::map<std::string, Handler> handlers_;
    std::map<int, Touch*> touches_;
    Renderer* renderer_ = nullptr;
    std::function<bool(const std::string&)> typeHandler_;
    bool quit_ = false;
};

// Small readers for command fields: false when the field is missing or of another type.
bool jsonString(const rapidjson::Value& v, const char* key, std::string& out);
bool jsonNumber(const rapidjson::Value& v, const char* key, double& out);
// An optional whole-number field in [lo, hi]: true when absent (`present` false, `out` kept)
// or fitting; false with `error` naming the field otherwise.
bool jsonIntField(const rapidjson::Value& v, const char* key, int& out, bool& present,
                  std::string& error, int lo = INT_MIN, int hi = INT_MAX);

}  // namespace qe
