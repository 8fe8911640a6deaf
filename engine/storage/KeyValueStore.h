#pragma once
// The persisted key-value store: typed values with defaults, kept in memory and written to
// "keyvalue.xml" in the writable folder by flush(), atomically (temporary file, fsync,
// rename, fsync of the folder), through a symlink to its target.
//
// Opening tells a missing file (first launch) from one that cannot be read (permissions, not
// a regular file, too large) and from a damaged one. A store that could not be read is never
// overwritten: the run starts with defaults in memory, flushes fail, the file stays as it
// was. A damaged store gives every entry that still parses and its bytes are kept under a
// name that is never reused before the next flush replaces it. A flush that fails returns
// false, leaves the last good file and drops the changes it could not write, so one value
// too big for the disk does not make every later flush fail. Batches (the launch) write once.
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/storage/Value.h"

namespace qe {

class KeyValueStore {
  public:
    static KeyValueStore& getInstance();

    enum class OpenState {
        Missing,     // no file: a first launch
        Loaded,      // read whole
        Salvaged,    // damaged; the entries that parse were kept, the file set aside
        Unreadable,  // exists but cannot be read (or set aside); never overwritten this run
    };

    bool getBoolForKey(const std::string& key, bool def = false);
    int getIntegerForKey(const std::string& key, int def = 0);
    // Non-finite stored numbers read as `def`.
    float getFloatForKey(const std::string& key, float def = 0);
    double getDoubleForKey(const std::string& key, double def = 0);
    std::string getStringForKey(const std::string& key, const std::string& def = "");
    // Setters return false (and store nothing) for values the store refuses: non-finite
    // numbers, floats out of float range, keys or texts above kMaxValueBytes.
    bool setBoolForKey(const std::string& key, bool v);
    bool setIntegerForKey(const std::string& key, int v);
    bool setFloatForKey(const std::string& key, float v);
    bool setDoubleForKey(const std::string& key, double v);
    bool setStringForKey(const std::string& key, const std::string& v);
    void deleteValueForKey(const std::string& key);
    // The stored value, if any, with its type.
    std::optional<Value> getValue(const std::string& key);
    // True when the file holds the values in memory (at once, or at the end of a batch).
    bool flush();

    // Flushes inside a batch only mark the store; the outermost end writes once.
    void beginBatch();
    bool endBatch();

    // The file lives in `dir`; reloads from it (tests and the host set this at start).
    void open(const std::string& dir);
    OpenState openState() const { return state_; }
    // What the player is told about an unreadable or damaged store, once; then empty. The
    // screens word it in the player's language.
    struct Notice {
        OpenState state = OpenState::Loaded;  // Unreadable or Salvaged when there is one
        std::string reason;                   // why an unreadable file was left alone
        size_t kept = 0, dropped = 0;         // entries of a damaged file
        std::string keptAs;                   // file name its bytes were kept under
        bool empty() const {
            return state != OpenState::Unreadable && state != OpenState::Salvaged;
        }
    };
    Notice takeNotice();
    const std::string& filePath() const { return path_; }
    // The file actually written: the symlink's target when the store is a link.
    const std::string& targetPath() const { return target_; }
    // Where a damaged file's bytes were kept; empty when none.
    const std::string& setAsidePath() const { return asidePath_; }
    // Number of times the file was written since open() (for tests and benchmarks).
    size_t writeCount() const { return writes_; }

    static constexpr const char* kFileName = "keyvalue.xml";
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxValueBytes = 1u << 20;

  private:
    void ensureLoaded();
    void load();
    bool put(const std::string& key, Value v);
    bool writeNow();
    void removeStaleTemporaries() const;
    std::string path_, target_, asidePath_, blockedReason_;
    Notice notice_;
    OpenState state_ = OpenState::Missing;
    bool loaded_ = false;
    bool blockedLogged_ = false;
    int batchDepth_ = 0;
    bool batchPending_ = false;
    size_t writes_ = 0;
    std::unordered_map<std::string, Value> values_;
    // What the file holds (the last good write, or what was read); flushes fall back to it.
    std::unordered_map<std::string, Value> saved_;
    std::string savedText_;
    bool fileMatchesSaved_ = false;
};

}  // namespace qe
