/*
 * Turns one line of JSON into one call of a named handler and returns one line of JSON in answer.
 * handleLine parses the line, looks its "cmd" up in the handler table that the constructor fills,
 * and lets the handler add its fields to a reply already opened with "ok": true. Commands that act
 * on the game go through the Director singleton: they step its main loop by a fixed interval or
 * hand touch and key events to its dispatcher. Touches live in a map from begin to end, so a touch
 * must begin before it can move, end or be cancelled. Node ids in replies are positions in a walk
 * of the visible tree, made anew for each command.
 */
#include "engine/automation/Automation.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/storage/KeyValueStore.h"

namespace qe {

// On failure `out` keeps its old value, so callers can tell a missing field only by the result. A
// field of another type reads the same as a missing one; callers that must tell them apart look at
// the member themselves first, as matchSelector does.
bool jsonString(const rapidjson::Value& v, const char* key, std::string& out) {
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || !it->value.IsString()) return false;
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// Unlike jsonString, this may change `out` and still return false: a number that is not finite is
// stored before the check rejects it. Use `out` only after a true result.
bool jsonNumber(const rapidjson::Value& v, const char* key, double& out) {
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || !it->value.IsNumber()) return false;
    out = it->value.GetDouble();
    return std::isfinite(out);
}

// `present` is set before the value is checked, so it is also true when the field is there but
// refused. Callers that need the field must test both the result and `present`, since absence
// counts as success.
bool jsonIntField(const rapidjson::Value& v, const char* key, int& out, bool& present,
                  std::string& error, int lo, int hi) {
    auto it = v.FindMember(key);
    present = it != v.MemberEnd();
    if (!present) return true;
    // A value that is not a number becomes NaN, which isIntValue refuses, so a wrong type and a
    // bad number share one error message. The test is on the value, not the spelling: 3.0 passes
    // as 3, while 2.5 fails.
    double d = it->value.IsNumber() ? it->value.GetDouble() : NAN;
    if (!isIntValue(d) || d < lo || d > hi) {
        error = "\"" + std::string(key) + "\" must be a whole number from " + std::to_string(lo) +
                " to " + std::to_string(hi);
        return false;
    }
    // The cast cannot overflow, because isIntValue has already confirmed that `d` is whole and
    // within the int range.
    out = static_cast<int>(d);
    return true;
}

namespace {

// Screen points far outside any screen are refused before they become floats.
constexpr double kMaxPoint = 1e6;

// The main loop's longest stretch of work in real time since `frametime` last asked: each
// frame, and each input event handled between frames (a touch, a key, typed text). What the
// player feels as a frozen game, whatever the virtual clock says.
struct Busy {
    double longestMs = 0;
    long measured = 0;
};
// One record for the whole process, created on first use. It has to be reachable without a driver
// object because advanceFrames is static. There is no lock, so work must be timed and read on one
// thread.
Busy& busy() {
    static Busy b;
    return b;
}
// Runs `work`, hands back whatever it returns and adds its wall-clock duration to the busy record.
// Wrap one frame or one input event per call: two events in one call count as a single, longer
// stretch.
template <class Work>
auto timed(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    struct Note {
        std::chrono::steady_clock::time_point start;
        // Measuring in a destructor lets `return work()` serve both void and value-returning work,
        // and the time is still noted if the work throws.
        ~Note() {
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            busy().longestMs = std::max(busy().longestMs, took.count());
            ++busy().measured;
        }
    } note{start};
    return work();
}

// Reads an optional point. Absent coordinates are no error and only leave hasX or hasY false, so
// each caller decides what it requires: "touch" needs both, "tap" can fall back on a selector.
bool readPoint(const rapidjson::Value& c, double& x, double& y, bool& hasX, bool& hasY,
               std::string& error) {
    // A wrong type has to be caught here, because jsonNumber would report "x": "12" as if the
    // field were missing.
    for (const char* k : {"x", "y"}) {
        auto it = c.FindMember(k);
        if (it != c.MemberEnd() && !it->value.IsNumber()) {
            error = "\"" + std::string(k) + "\" must be a number";
            return false;
        }
    }
    hasX = jsonNumber(c, "x", x);
    hasY = jsonNumber(c, "y", y);
    if ((hasX && std::fabs(x) > kMaxPoint) || (hasY && std::fabs(y) > kMaxPoint)) {
        error = "\"x\" and \"y\" must lie within -1000000 to 1000000";
        return false;
    }
    return true;
}

}  // namespace

AutomationDriver::AutomationDriver() {
    registerBuiltins();
}

// Touches that were begun and not yet ended still hold the reference dispatchTouch created, and it
// is given up here. No ended or cancelled event is sent for them.
AutomationDriver::~AutomationDriver() {
    for (auto& [id, t] : touches_) t->release();
}

// A later registration under the same name replaces the earlier one, and this includes the
// built-in commands, which the constructor registers first.
void AutomationDriver::registerCommand(const std::string& name, Handler handler) {
    handlers_[name] = std::move(handler);
}

// Builds the reply in a buffer of its own, so nothing a failed handler has already written can
// leak into it.
std::string AutomationDriver::errorReply(const std::string& message) {
    rapidjson::StringBuffer eb;
    JsonWriter ew(eb);
    ew.StartObject();
    ew.Key("ok");
    ew.Bool(false);
    ew.Key("error");
    ew.String(message);
    ew.EndObject();
    return std::string(eb.GetString(), eb.GetSize());
}

std::string AutomationDriver::handleLine(const std::string& line) {
    rapidjson::Document doc;
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    auto fail = [](const std::string& msg) { return errorReply(msg); };
    std::string parseError;
    if (!parseJson(line, doc, parseError, {kMaxLineBytes, 64}))
        return fail("not a JSON command: " + parseError + "; each line must be one command object");
    // This check must come before any field is read: a line such as [1] or 5 is valid JSON, but
    // FindMember may only be called on an object.
    if (!doc.IsObject()) return fail("not a JSON object: each line must be one command object");
    std::string cmd;
    if (!jsonString(doc, "cmd", cmd))
        return fail("missing \"cmd\": every command names itself with \"cmd\"");
    auto it = handlers_.find(cmd);
    if (it == handlers_.end()) return fail("unknown command \"" + cmd + "\"");
    // Success is written before the handler runs, so a handler adds only its own key and value
    // pairs and must leave the object open. When it fails, this buffer is dropped and errorReply
    // builds a fresh one.
    w.StartObject();
    w.Key("ok");
    w.Bool(true);
    std::string error;
    // A handler that fails must not have changed anything; its partial output is discarded.
    if (!it->second(doc, w, error)) return fail(error.empty() ? "command failed" : error);
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

// Each frame is told that exactly one animation interval has passed, however long it really took,
// while timed() measures the real duration frame by frame. A count of zero or less does nothing.
void AutomationDriver::advanceFrames(long frames) {
    Director& d = Director::getInstance();
    for (long i = 0; i < frames; ++i) timed([&d] { d.mainLoop(d.getAnimationInterval()); });
}

// ---- node reporting -------------------------------------------------------------------
std::vector<Node*> AutomationDriver::visibleNodes(std::vector<int>* parents) {
    std::vector<Node*> out;
    Scene* scene = Director::getInstance().getRunningScene();
    if (!scene || !scene->isVisible()) return out;
    struct Item {
        Node* node;
        int parent;
    };
    // Drawing order: negative z children, the node, the rest.
    std::function<void(Node*, int)> walk = [&](Node* n, int parent) {
        // Sorting first makes the ids follow the children's sorted order, so two walks with no
        // change between them give the same ids.
        n->sortAllChildren();
        const auto& kids = n->getChildren();
        size_t i = 0;
        int self = -1;
        auto emitSelf = [&] {
            self = static_cast<int>(out.size());
            out.push_back(n);
            if (parents) parents->push_back(parent);
        };
        // Children first need the parent's id, so emit the node before walking any child.
        emitSelf();
        // An invisible child is skipped together with everything below it, even descendants whose
        // own visible flag is set.
        for (; i < kids.size(); ++i)
            if (kids[i]->isVisible()) walk(kids[i], self);
    };
    walk(scene, -1);
    return out;
}

// dynamic_cast also succeeds for a base class, so specific types must be tested before general
// ones. A new type belongs above the types it derives from, or it will be reported under their
// name.
static std::string engineType(Node* n) {
    if (dynamic_cast<MenuItemImage*>(n)) return "MenuItemImage";
    if (dynamic_cast<MenuItemSprite*>(n)) return "MenuItemSprite";
    if (dynamic_cast<MenuItemLabel*>(n)) return "MenuItemLabel";
    if (dynamic_cast<MenuItem*>(n)) return "MenuItem";
    if (dynamic_cast<Menu*>(n)) return "Menu";
    if (dynamic_cast<Label*>(n)) return "Label";
    if (dynamic_cast<Sprite*>(n)) return "Sprite";
    if (dynamic_cast<LayerColor*>(n)) return "LayerColor";
    if (dynamic_cast<Layer*>(n)) return "Layer";
    if (dynamic_cast<Scene*>(n)) return "Scene";
    return n->getEngineTypeName();
}

void AutomationDriver::writeNode(JsonWriter& w, Node* n, int id, int parent) {
    // The content rectangle, taken from the node's own space to world space. The reply gives its
    // centre as x and y, which is the same point "tap" computes for a selected node, so the
    // reported values can be sent straight back as a tap.
    Rect box = applyToRect(n->getNodeToWorldTransform(),
                           Rect(0, 0, n->getContentSize().width, n->getContentSize().height));
    auto str = [&](const char* k, const std::string& v) {
        w.Key(k);
        w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    };
    w.StartObject();
    w.Key("id");
    w.Int(id);
    w.Key("parent");
    if (parent < 0)
        w.Null();
    else
        w.Int(parent);
    str("type", engineType(n));
    str("class", n->getClassName());
    w.Key("tag");
    w.Int(n->getTag());
    str("name", n->getName());
    str("picture", n->getPictureName());
    str("text", n->getDisplayText());
    w.Key("x");
    w.Double(box.getMidX());
    w.Key("y");
    w.Double(box.getMidY());
    w.Key("w");
    w.Double(box.size.width);
    w.Key("h");
    w.Double(box.size.height);
    w.Key("z");
    w.Int(n->getLocalZOrder());
    w.Key("enabled");
    auto* item = dynamic_cast<MenuItem*>(n);
    // Only menu items can be disabled here; other nodes report true.
    w.Bool(item ? item->isEnabled() : true);
    w.Key("opacity");
    w.Int(n->getDisplayedOpacity());
    w.EndObject();
}

// Collects the visible nodes that meet all the given fields, by exact comparison, in walk order.
// With "class" and "tag" both given, a node must match both. Finding nothing is still success with
// empty lists, so "find" answers with an empty array while "tap" makes its own error of it.
// Results are appended, so `out` and `ids` should start empty.
bool AutomationDriver::matchSelector(const rapidjson::Value& cmd, std::vector<Node*>& out,
                                     std::vector<int>& ids, std::string& error) {
    std::string picture, text, cls, name;
    // Without this check a field of the wrong type would be taken as absent, and the selector
    // would silently match more nodes than asked for.
    for (const char* k : {"picture", "text", "class", "name"}) {
        auto it = cmd.FindMember(k);
        if (it != cmd.MemberEnd() && !it->value.IsString()) {
            error = "selector field \"" + std::string(k) + "\" must be a text";
            return false;
        }
    }
    int tag = 0;
    bool hasTag = false;
    if (!jsonIntField(cmd, "tag", tag, hasTag, error)) return false;
    bool hasPicture = jsonString(cmd, "picture", picture), hasText = jsonString(cmd, "text", text);
    bool hasClass = jsonString(cmd, "class", cls), hasName = jsonString(cmd, "name", name);
    // The flags record presence rather than value, so a tag of 0 is a criterion like any other. An
    // empty selector is refused because it would match every visible node.
    if (!hasPicture && !hasText && !hasClass && !hasName && !hasTag) {
        error = "a selector needs at least one of picture, text, tag, class, name";
        return false;
    }
    std::vector<int> parents;
    auto nodes = visibleNodes(&parents);
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node* n = nodes[i];
        if (hasPicture && n->getPictureName() != picture) continue;
        if (hasText && n->getDisplayText() != text) continue;
        if (hasClass && n->getClassName() != cls) continue;
        if (hasName && n->getName() != name) continue;
        if (hasTag && n->getTag() != tag) continue;
        out.push_back(n);
        ids.push_back(static_cast<int>(i));
    }
    return true;
}

// Keeps touches_ equal to the set of touches that are down. BEGAN needs an unused id, and the
// other codes need one that is down; a call that breaks this returns false before any event is
// sent.
bool AutomationDriver::dispatchTouch(EventTouch::EventCode code, int id, Vec2 p,
                                     std::string& error) {
    auto it = touches_.find(id);
    if (code == EventTouch::EventCode::BEGAN) {
        if (it != touches_.end()) {
            error = "touch " + std::to_string(id) + " is already down; end it first";
            return false;
        }
        auto* t = new Touch(id, p);
        // The map takes over the reference made by `new`, and it is given up when the touch ends,
        // is cancelled or the driver is destroyed.
        touches_[id] = t;
        EventTouch ev(code, {t});
        timed([&ev] { Director::getInstance().getEventDispatcher().dispatchTouchEvent(ev); });
        return true;
    }
    if (it == touches_.end()) {
        error = "touch " + std::to_string(id) + " is not down; begin it first";
        return false;
    }
    Touch* t = it->second;
    t->moveTo(p);
    EventTouch ev(code, {t});
    // Both ENDED and CANCELLED finish a touch. The entry goes before the dispatch, so the id is
    // already free while listeners run, but the reference is released only afterwards because the
    // event still points at the touch.
    if (code != EventTouch::EventCode::MOVED) touches_.erase(it);
    timed([&ev] { Director::getInstance().getEventDispatcher().dispatchTouchEvent(ev); });
    if (code != EventTouch::EventCode::MOVED) t->release();
    return true;
}

// ---- built-in commands ----------------------------------------------------------------
void AutomationDriver::registerBuiltins() {
    // Only sets a flag. The command still gets its normal reply, and the host finds out through
    // quitRequested().
    registerCommand("quit", [this](const rapidjson::Value&, JsonWriter&, std::string&) {
        quit_ = true;
        return true;
    });

    registerCommand("advance", [](const rapidjson::Value& c, JsonWriter& w, std::string& err) {
        double seconds = 0;
        if (!jsonNumber(c, "seconds", seconds) || seconds < 0 || seconds > 86400) {
            err = "advance needs \"seconds\": a number from 0 to 86400";
            return false;
        }
        double interval = Director::getInstance().getAnimationInterval();
        // Rounds up to whole frames. At an interval of 1/60, 0.02 seconds is 1.2 frames and runs
        // 2, while 0.5 seconds is 30 and runs 30. Subtracting 1e-6 stops a rounding error such as
        // 30.000000001 from costing an extra frame. Zero seconds runs none.
        advanceFrames(static_cast<long>(std::ceil(seconds / interval - 1e-6)));
        w.Key("time");
        w.Double(Director::getInstance().getTotalTime());
        return true;
    });

    registerCommand("tree", [](const rapidjson::Value&, JsonWriter& w, std::string&) {
        Scene* scene = Director::getInstance().getRunningScene();
        std::string sceneClass;
        if (scene) {
            sceneClass = scene->getClassName();
            // The scene's main layer names the screen.
            for (Node* c : scene->getChildren())
                if (c->getClassName() != "Node" && c->getClassName() != "Layer") {
                    sceneClass = c->getClassName();
                    break;
                }
        }
        w.Key("scene");
        w.String(sceneClass.c_str());
        w.Key("nodes");
        w.StartArray();
        std::vector<int> parents;
        auto nodes = visibleNodes(&parents);
        for (size_t i = 0; i < nodes.size(); ++i)
            writeNode(w, nodes[i], static_cast<int>(i), parents[i]);
        w.EndArray();
        return true;
    });

    registerCommand("find", [this](const rapidjson::Value& c, JsonWriter& w, std::string& err) {
        std::vector<Node*> found;
        std::vector<int> ids;
        if (!matchSelector(c, found, ids, err)) return false;
        std::vector<int> parents;
        // A second walk, made only for the parent ids. The ids from matchSelector are valid
        // indexes into it because nothing changes the tree between the two walks.
        visibleNodes(&parents);
        w.Key("nodes");
        w.StartArray();
        for (size_t i = 0; i < found.size(); ++i)
            writeNode(w, found[i], ids[i], parents[static_cast<size_t>(ids[i])]);
        w.EndArray();
        return true;
    });

    registerCommand("tap", [this](const rapidjson::Value& c, JsonWriter& w, std::string& err) {
        double x = 0, y = 0;
        bool hasX = false, hasY = false;
        if (!readPoint(c, x, y, hasX, hasY, err)) return false;
        // A full point wins and any selector fields are then ignored. Half a point is an error
        // even beside a valid selector, since it is more likely a mistake than a wish to use the
        // selector.
        if (!(hasX && hasY)) {
            if (hasX || hasY) {
                err = "tap needs both \"x\" and \"y\", or a selector";
                return false;
            }
            std::vector<Node*> found;
            std::vector<int> ids;
            if (!matchSelector(c, found, ids, err)) return false;
            int index = 0;
            bool hasIndex = false;
            // The lower limit of 0 is what makes the later cast to size_t sound. Without "index"
            // the first match is taken, so with 3 matches the values 0 to 2 are accepted and 3 is
            // refused.
            if (!jsonIntField(c, "index", index, hasIndex, err, 0)) return false;
            if (found.empty()) {
                err = "no visible node matches the selector";
                return false;
            }
            if (static_cast<size_t>(index) >= found.size()) {
                err = "index " + std::to_string(index) +
                      " is out of range: " + std::to_string(found.size()) + " nodes match";
                return false;
            }
            Node* n = found[static_cast<size_t>(index)];
            // The position is read before the touch is sent, since listeners may change or remove
            // the node. The touch goes to this point and not to the node itself, so the dispatcher
            // decides who receives it.
            Rect box =
                applyToRect(n->getNodeToWorldTransform(),
                            Rect(0, 0, n->getContentSize().width, n->getContentSize().height));
            x = box.getMidX();
            y = box.getMidY();
        }
        // An id far from small hand-picked ones, so a tap can be made while touches from the
        // "touch" command are down. If that same id is already down, the tap fails.
        const int tapId = 1 << 20;
        if (!dispatchTouch(EventTouch::EventCode::BEGAN, tapId, {float(x), float(y)}, err))
            return false;
        // The end follows at once, with no frame in between, so game code sees both events at the
        // same virtual time.
        dispatchTouch(EventTouch::EventCode::ENDED, tapId, {float(x), float(y)}, err);
        w.Key("x");
        w.Double(x);
        w.Key("y");
        w.Double(y);
        return true;
    });

    registerCommand("touch", [this](const rapidjson::Value& c, JsonWriter&, std::string& err) {
        std::string phase;
        double x = 0, y = 0;
        int id = 0;
        bool hasId = false, hasX = false, hasY = false;
        if (!jsonIntField(c, "id", id, hasId, err) || !readPoint(c, x, y, hasX, hasY, err))
            return false;
        // All four fields are required for each phase, so "ended" and "cancelled" need a point
        // too, and the touch is moved there before the event goes out.
        if (!jsonString(c, "phase", phase) || !hasId || !hasX || !hasY) {
            err = "touch needs \"phase\" (began, moved, ended, cancelled), \"id\", \"x\" and \"y\"";
            return false;
        }
        EventTouch::EventCode code;
        if (phase == "began")
            code = EventTouch::EventCode::BEGAN;
        else if (phase == "moved")
            code = EventTouch::EventCode::MOVED;
        else if (phase == "ended")
            code = EventTouch::EventCode::ENDED;
        else if (phase == "cancelled")
            code = EventTouch::EventCode::CANCELLED;
        else {
            err = "unknown phase \"" + phase + "\": use began, moved, ended or cancelled";
            return false;
        }
        return dispatchTouch(code, id, {float(x), float(y)}, err);
    });

    registerCommand("key", [](const rapidjson::Value& c, JsonWriter&, std::string& err) {
        std::string key;
        if (!jsonString(c, "key", key) || key != "back") {
            err = "key needs \"key\": \"back\"";
            return false;
        }
        EventKeyboard down(KeyCode::KEY_BACK, true), up(KeyCode::KEY_BACK, false);
        // Press and release are timed together and count as one measured event in "frametime",
        // whereas a tap counts as two.
        timed([&] {
            Director::getInstance().getEventDispatcher().dispatchKeyEvent(down);
            Director::getInstance().getEventDispatcher().dispatchKeyEvent(up);
        });
        return true;
    });

    registerCommand("type", [this](const rapidjson::Value& c, JsonWriter&, std::string& err) {
        std::string text;
        if (!jsonString(c, "text", text)) {
            err = "type needs \"text\"";
            return false;
        }
        // No handler and a handler that returns false give the same error. Only in the second case
        // is time measured, because the first stops before timed() is called.
        if (!typeHandler_ || !timed([&] { return typeHandler_(text); })) {
            err = "no edit box has the focus; tap one first";
            return false;
        }
        return true;
    });

    registerCommand("kv", [](const rapidjson::Value& c, JsonWriter& w, std::string& err) {
        std::string key;
        if (!jsonString(c, "key", key)) {
            err = "kv needs \"key\"";
            return false;
        }
        auto v = KeyValueStore::getInstance().getValue(key);
        w.Key("value");
        // An unknown key is not an error: the reply is still ok and its value is null.
        if (!v)
            w.Null();
        else if (v->getType() == Value::Type::BOOLEAN)
            w.Bool(v->asBool());
        else if (v->getType() == Value::Type::INTEGER)
            w.Int(v->asInt());
        else if (v->getType() == Value::Type::DOUBLE)
            w.Double(v->asDouble());
        else {
            std::string s = v->asString();
            w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
        }
        return true;
    });

    registerCommand("kvset", [](const rapidjson::Value& c, JsonWriter&, std::string& err) {
        std::string key, type;
        if (!jsonString(c, "key", key) || !jsonString(c, "type", type)) {
            err = "kvset needs \"key\", \"value\" and \"type\" (bool, int, float, string)";
            return false;
        }
        auto it = c.FindMember("value");
        if (it == c.MemberEnd()) {
            err = "kvset needs \"value\"";
            return false;
        }
        const auto& v = it->value;
        auto& kv = KeyValueStore::getInstance();
        bool fits = false;
        // The JSON value must already have the named type; nothing is converted. "int" uses IsInt,
        // so 1.0 is refused here although jsonIntField would accept it. An unknown type name
        // leaves `fits` false and ends in the same error as a value that does not match.
        if (type == "bool" && v.IsBool())
            fits = kv.setBoolForKey(key, v.GetBool());
        else if (type == "int" && v.IsInt())
            fits = kv.setIntegerForKey(key, v.GetInt());
        else if (type == "float" && v.IsNumber() && std::fabs(v.GetDouble()) <= FLT_MAX)
            fits = kv.setFloatForKey(key, static_cast<float>(v.GetDouble()));
        else if (type == "string" && v.IsString())
            fits = kv.setStringForKey(key, std::string(v.GetString(), v.GetStringLength()));
        if (!fits) {
            err = "\"value\" does not fit type \"" + type +
                  "\" (bool, int, float within float range, string; key and text up to 1 MiB)";
            return false;
        }
        if (!kv.flush()) {
            err = "the key-value store could not be written (see the log); the value is not saved";
            return false;
        }
        return true;
    });

    registerCommand("screenshot",
                    [this](const rapidjson::Value& c, JsonWriter& w, std::string& err) {
                        std::string path;
                        if (!jsonString(c, "path", path) || path.empty()) {
                            err = "screenshot needs \"path\"";
                            return false;
                        }
                        if (!renderer_) {
                            err = "no renderer draws frames; start with --renderer offscreen";
                            return false;
                        }
                        Scene* scene = Director::getInstance().getRunningScene();
                        // Frames are not drawn during "advance", so the scene is rendered here to
                        // make the picture show the current state. This drawing is not timed and
                        // does not count in "frametime".
                        if (scene) renderer_->render(scene);
                        if (!renderer_->saveScreenshot(path, err)) return false;
                        w.Key("path");
                        w.String(path.c_str());
                        return true;
                    });

    registerCommand("log", [](const rapidjson::Value&, JsonWriter& w, std::string&) {
        w.Key("lines");
        w.StartArray();
        for (auto& l : drainLogLines())
            w.String(l.c_str(), static_cast<rapidjson::SizeType>(l.size()));
        w.EndArray();
        return true;
    });

    registerCommand("sounds", [](const rapidjson::Value&, JsonWriter& w, std::string&) {
        w.Key("played");
        w.StartArray();
        for (auto& r : AudioEngine::getInstance().drainRecords()) {
            w.StartObject();
            w.Key("kind");
            w.String(r.kind.c_str());
            w.Key("file");
            w.String(r.file.c_str());
            w.Key("action");
            w.String(r.action.c_str());
            w.EndObject();
        }
        w.EndArray();
        return true;
    });

    registerCommand("drop", [](const rapidjson::Value& c, JsonWriter& w, std::string& err) {
        std::string path;
        if (!jsonString(c, "path", path) || path.empty()) {
            err = "drop needs \"path\", the file dropped on the window";
            return false;
        }
        w.Key("taken");
        // A file that nobody accepts is not a failed command: the reply is ok with "taken" false.
        w.Bool(dropFile(path));
        return true;
    });

    registerCommand("frametime", [](const rapidjson::Value&, JsonWriter& w, std::string&) {
        w.Key("longestMs");
        w.Double(busy().longestMs);
        w.Key("measured");
        w.Int64(busy().measured);
        // Reset only after both values are written, so each call covers the time since the one
        // before. Two calls in a row give 0 and 0 the second time.
        busy() = Busy{};
        return true;
    });

    registerCommand("messageboxes", [](const rapidjson::Value&, JsonWriter& w, std::string&) {
        w.Key("shown");
        w.StartArray();
        for (auto& m : drainMessageBoxes()) {
            w.StartObject();
            w.Key("title");
            w.String(m.title.c_str());
            w.Key("text");
            w.String(m.text.c_str());
            w.EndObject();
        }
        w.EndArray();
        return true;
    });
}

}  // namespace qe
