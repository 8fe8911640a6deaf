#pragma once
// The persisted key-value store: typed values with defaults, kept in memory and written to
// "keyvalue.xml" in the writable folder by flush(), atomically.
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/storage/Value.h"

namespace qe {

class KeyValueStore {
  public:
    static KeyValueStore& getInstance();

    bool getBoolForKey(const std::string& key, bool def = false);
    int getIntegerForKey(const std::string& key, int def = 0);
    float getFloatForKey(const std::string& key, float def = 0);
    double getDoubleForKey(const std::string& key, double def = 0);
    std::string getStringForKey(const std::string& key, const std::string& def = "");
    void setBoolForKey(const std::string& key, bool v);
    void setIntegerForKey(const std::string& key, int v);
    void setFloatForKey(const std::string& key, float v);
    void setDoubleForKey(const std::string& key, double v);
    void setStringForKey(const std::string& key, const std::string& v);
    void deleteValueForKey(const std::string& key);
    // The stored value, if any, with its type.
    std::optional<Value> getValue(const std::string& key);
    bool flush();

    // The file lives in `dir`; reloads from it (tests and the host set this at start).
    void open(const std::string& dir);
    const std::string& filePath() const { return path_; }
    static constexpr const char* kFileName = "keyvalue.xml";

  private:
    void ensureLoaded();
    void load();
    std::string path_;
    bool loaded_ = false;
    std::unordered_map<std::string, Value> values_;
};

}  // namespace qe
