#include "engine/storage/KeyValueStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace qe {

KeyValueStore& KeyValueStore::getInstance() {
    static KeyValueStore* s = new KeyValueStore();
    return *s;
}

void KeyValueStore::open(const std::string& dir) {
    std::string d = dir.empty() ? FileUtils::getInstance().getWritablePath() : dir;
    if (d.back() != '/') d += '/';
    path_ = d + kFileName;
    values_.clear();
    load();
    loaded_ = true;
}

void KeyValueStore::ensureLoaded() {
    if (loaded_) return;
    open(FileUtils::getInstance().getWritablePath());
}

void KeyValueStore::load() {
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return;  // first launch
    std::fclose(f);
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(path_.c_str());
    pugi::xml_node root = doc.child("store");
    if (!r || !root) {
        std::string aside = path_ + ".unreadable-" + std::to_string(std::time(nullptr));
        std::rename(path_.c_str(), aside.c_str());
        log("Key-value file %s is unreadable (%s); set aside as %s, starting empty", path_.c_str(),
            r ? "no <store> element" : r.description(), aside.c_str());
        return;
    }
    for (pugi::xml_node e : root.children("entry")) {
        std::string key = e.attribute("key").as_string();
        std::string type = e.attribute("type").as_string();
        const char* text = e.text().get();
        if (type == "bool")
            values_[key] = Value(std::string(text) == "true");
        else if (type == "int")
            values_[key] = Value(e.text().as_int());
        else if (type == "float")
            values_[key] = Value(e.text().as_double());
        else
            values_[key] = Value(std::string(text));
    }
}

bool KeyValueStore::flush() {
    ensureLoaded();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("store");
    std::vector<std::string> keys;
    for (auto& [k, _] : values_) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    for (auto& k : keys) {
        const Value& v = values_[k];
        pugi::xml_node e = root.append_child("entry");
        e.append_attribute("key") = k.c_str();
        switch (v.getType()) {
            case Value::Type::BOOLEAN:
                e.append_attribute("type") = "bool";
                e.text() = v.asBool() ? "true" : "false";
                break;
            case Value::Type::INTEGER:
                e.append_attribute("type") = "int";
                e.text() = v.asInt();
                break;
            case Value::Type::DOUBLE:
                e.append_attribute("type") = "float";
                e.text() = v.asDouble();
                break;
            default:
                e.append_attribute("type") = "string";
                e.text() = v.asString().c_str();
        }
    }
    std::ostringstream os;
    doc.save(os, "  ");
    return FileUtils::writeFileAtomically(path_, os.str());
}

std::optional<Value> KeyValueStore::getValue(const std::string& key) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool def) {
    auto v = getValue(key);
    return v ? v->asBool() : def;
}
int KeyValueStore::getIntegerForKey(const std::string& key, int def) {
    auto v = getValue(key);
    return v ? v->asInt() : def;
}
float KeyValueStore::getFloatForKey(const std::string& key, float def) {
    auto v = getValue(key);
    return v ? v->asFloat() : def;
}
double KeyValueStore::getDoubleForKey(const std::string& key, double def) {
    auto v = getValue(key);
    return v ? v->asDouble() : def;
}
std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& def) {
    auto v = getValue(key);
    return v ? v->asString() : def;
}
void KeyValueStore::setBoolForKey(const std::string& key, bool v) {
    ensureLoaded();
    values_[key] = Value(v);
}
void KeyValueStore::setIntegerForKey(const std::string& key, int v) {
    ensureLoaded();
    values_[key] = Value(v);
}
void KeyValueStore::setFloatForKey(const std::string& key, float v) {
    ensureLoaded();
    // Keep the float's shortest decimal form, so 0.37f reads back as 0.37.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    values_[key] = Value(std::strtod(std::string(buf, res.ptr).c_str(), nullptr));
}
void KeyValueStore::setDoubleForKey(const std::string& key, double v) {
    ensureLoaded();
    values_[key] = Value(v);
}
void KeyValueStore::setStringForKey(const std::string& key, const std::string& v) {
    ensureLoaded();
    values_[key] = Value(v);
}
void KeyValueStore::deleteValueForKey(const std::string& key) {
    ensureLoaded();
    values_.erase(key);
}

}  // namespace qe
