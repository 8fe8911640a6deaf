/*
 * Holds typed values by key in memory and saves them together as one file. The first access loads
 * the file; setters change memory only, and flush() writes, or the outermost endBatch() when a
 * flush was requested inside the batch. saved_ is the copy that values_ returns to after a failed
 * write, and savedText_ lets an unchanged store skip writing. state_ decides whether writing is
 * allowed, so a file that could not be read is not overwritten. A damaged file is first copied
 * aside, and then its surviving entries are used.
 */
#include "engine/storage/KeyValueStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/StoreFile.h"

namespace qe {
namespace fs = std::filesystem;

namespace {

// The file a path names after following symlinks (at most 16); a dangling link gives the
// path it points to, so the first flush creates the target.
std::string followLinks(const std::string& path) {
    std::string t = path;
    // The limit ends the walk when links form a loop.
    for (int i = 0; i < 16; ++i) {
        struct stat st {};
        if (::lstat(t.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        fs::path link = fs::read_symlink(t, ec);
        if (ec) break;
        // A relative link counts from the folder that holds it: /a/b/store pointing to ../c/store
        // gives /a/c/store.
        if (link.is_relative()) link = fs::path(t).parent_path() / link;
        t = link.lexically_normal().string();
    }
    return t;
}

// Reads up to the end of the file and returns false with errno set on failure. The limit is
// checked after each chunk, so out may exceed it by up to one buffer when EFBIG is reported.
bool readWhole(int fd, size_t limit, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > limit) {
            errno = EFBIG;
            return false;
        }
    }
}

// A copy of `bytes` beside `path` under a name no earlier copy has: the time and a number.
std::string keepCopy(const std::string& path, const std::string& bytes) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    struct tm tmv {};
    ::localtime_r(&now, &tmv);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
    for (int n = 1; n < 10000; ++n) {
        std::string aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
        // O_EXCL makes the open fail with EEXIST when the name is taken, so an earlier copy is not
        // overwritten and the next number is tried.
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const char* p = bytes.data();
        size_t left = bytes.size();
        bool ok = true;
        while (ok && left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as failure; otherwise the loop could run forever.
            ok = w > 0;
            if (ok) {
                p += w;
                left -= static_cast<size_t>(w);
            }
        }
        ok = ok && ::fsync(fd) == 0;
        // close() stands first in the expression so that the descriptor is closed even after a
        // failed write.
        ok = ::close(fd) == 0 && ok;
        // An incomplete copy is removed, and the empty result tells load() that nothing was kept.
        if (!ok) {
            ::unlink(aside.c_str());
            return {};
        }
        return aside;
    }
    return {};
}

}  // namespace

KeyValueStore& KeyValueStore::getInstance() {
    static KeyValueStore* s = new KeyValueStore();
    return *s;
}

void KeyValueStore::open(const std::string& dir) {
    std::string d = dir.empty() ? FileUtils::getInstance().getWritablePath() : dir;
    if (d.back() != '/') d += '/';
    path_ = d + kFileName;
    // A flush renames a new file over its destination, which would replace a symlink by a plain
    // file. Resolving the links first keeps the link and updates the file behind it.
    target_ = followLinks(path_);
    // Everything tied to the previous file is reset, so the store can be opened again on another
    // folder; changes not yet flushed are lost.
    values_.clear();
    saved_.clear();
    savedText_.clear();
    asidePath_.clear();
    notice_ = {};
    blockedReason_.clear();
    blockedLogged_ = false;
    state_ = OpenState::Missing;
    writes_ = 0;
    // Uses target_, so it has to come after the links are resolved.
    removeStaleTemporaries();
    load();
    loaded_ = true;
}

void KeyValueStore::ensureLoaded() {
    if (loaded_) return;
    open(FileUtils::getInstance().getWritablePath());
}

void KeyValueStore::removeStaleTemporaries() const {
    fs::path target(target_);
    // Matches the names writeFileAtomically() gives its temporaries: the target's name, ".tmp."
    // and a process id.
    std::string prefix = target.filename().string() + ".tmp.";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const char* digits = name.c_str() + prefix.size();
        long pid = 0;
        auto r = std::from_chars(digits, name.c_str() + name.size(), pid);
        // The rest of the name must be one positive number; "12a" is rejected because parsing
        // stops at the letter. Zero and negative values must not reach kill(), where they address
        // groups of processes.
        if (r.ec != std::errc() || r.ptr != name.c_str() + name.size() || pid <= 0) continue;
        // A flush of another live process (the same folder opened twice) is left alone.
        bool alive =
            pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        // Signal 0 only tests whether the process exists, and EPERM means it exists but belongs to
        // someone else. A file with this process's own id is a leftover, since no flush is under
        // way during open().
        if (alive || !it->is_regular_file(ec)) continue;
        if (::unlink(it->path().c_str()) == 0)
            log("Key-value store: removed %s left by an interrupted flush", it->path().c_str());
    }
}

// Leaves state_ as Missing (set by open()), Loaded, Salvaged or Unreadable. Of these, only
// Unreadable stops later flushes.
void KeyValueStore::load() {
    // Records the reason for writeNow() and for the notice, and blocks writing for as long as this
    // file stays open in the store.
    auto refuse = [&](const std::string& why) {
        state_ = OpenState::Unreadable;
        blockedReason_ = why;
        log("Key-value file %s cannot be read (%s); starting with defaults and leaving the file "
            "untouched",
            target_.c_str(), why.c_str());
        notice_ = {OpenState::Unreadable, why, 0, 0, {}};
    };
    struct stat st {};
    if (::stat(target_.c_str(), &st) != 0) {
        // state_ stays Missing, so the first flush may create the file.
        if (errno == ENOENT) return;  // first launch
        refuse(std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
        return;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        // Shifting by 20 bits turns bytes into MiB: 4194304 becomes 4.
        refuse("it is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        return;
    }
    // Non-blocking, so a FIFO put there in the meantime cannot hold the start.
    int fd = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        refuse(std::strerror(errno));
        return;
    }
    std::string text;
    struct stat fst {};
    // The path may name something else since the stat() above, so the type is checked again on the
    // open descriptor. The size limit is likewise applied again while reading.
    bool regular = ::fstat(fd, &fst) == 0 && S_ISREG(fst.st_mode);
    bool read = regular && readWhole(fd, kMaxFileBytes, text);
    // Saved at once, because close() may change errno before the message is built.
    int readErr = errno;
    ::close(fd);
    if (!regular) {
        refuse("it is not a regular file");
        return;
    }
    if (!read) {
        refuse(std::strerror(readErr));
        return;
    }
    StoreParse parsed = parseStoreText(text);
    values_ = std::move(parsed.values);
    if (!parsed.damaged) {
        state_ = OpenState::Loaded;
        saved_ = values_;
        // Keeping the text as read lets a flush without changes leave the file alone.
        savedText_ = std::move(text);
        return;
    }
    // The copy has to exist before state_ allows writing, because the next flush may replace the
    // damaged original.
    asidePath_ = keepCopy(target_, text);
    if (asidePath_.empty()) {
        refuse("it is damaged and no copy of it could be kept: " +
               std::string(std::strerror(errno)));
        return;
    }
    state_ = OpenState::Salvaged;
    // savedText_ stays empty here, so the damaged text is not mistaken for a saved form of these
    // values.
    saved_ = values_;
    log("Key-value file %s is damaged (%s); kept %zu entries, dropped %zu; the damaged file is "
        "kept as %s",
        target_.c_str(), parsed.reason.c_str(), values_.size(), parsed.droppedEntries,
        asidePath_.c_str());
    notice_ = {OpenState::Salvaged, parsed.reason, values_.size(), parsed.droppedEntries,
               fs::path(asidePath_).filename().string()};
}

KeyValueStore::Notice KeyValueStore::takeNotice() {
    // Hands the notice over once; a second call gets an empty one until open() produces another.
    return std::exchange(notice_, {});
}

bool KeyValueStore::flush() {
    ensureLoaded();
    if (batchDepth_ > 0) {
        // Inside a batch, true means only that the request was noted; the result of the write
        // comes from the outermost endBatch().
        batchPending_ = true;
        return true;
    }
    return writeNow();
}

void KeyValueStore::beginBatch() {
    ensureLoaded();
    ++batchDepth_;
}

bool KeyValueStore::endBatch() {
    // Only the call that brings the depth to zero writes, and only if a flush was requested. For
    // begin, begin, flush, end, end the depth runs 1, 2, 2, 1, 0 and the last call writes. A call
    // without a matching beginBatch() returns true and does nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0 || !batchPending_) return true;
    batchPending_ = false;
    return writeNow();
}

bool KeyValueStore::writeNow() {
    if (state_ == OpenState::Unreadable) {
        // Logged once per open(), however often the game flushes.
        if (!blockedLogged_)
            log("Key-value store not written: %s could not be read (%s) and is kept as it is",
                target_.c_str(), blockedReason_.c_str());
        blockedLogged_ = true;
        return false;
    }
    std::string text = writeStoreText(values_);
    // Compares the serialised text, so setting a key and then restoring its old value causes no
    // write.
    if (text == savedText_) return true;
    if (!FileUtils::writeFileAtomically(target_, text)) {
        log("Key-value store: the flush failed; %s keeps its last saved values and the unsaved "
            "changes are dropped",
            target_.c_str());
        // This undoes every change since the last successful write or load, not just the latest,
        // so after false a caller has to set its values again.
        values_ = saved_;
        return false;
    }
    ++writes_;
    saved_ = values_;
    savedText_ = std::move(text);
    return true;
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
    double d = getDoubleForKey(key, def);
    // Converting a double beyond the float range is undefined, so a stored 1e39 gives the default.
    // The comparison is also false for NaN.
    return std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : def;
}
double KeyValueStore::getDoubleForKey(const std::string& key, double def) {
    auto v = getValue(key);
    double d = v ? v->asDouble() : def;
    // A stored value that converts to infinity or NaN is treated like a missing one.
    return std::isfinite(d) ? d : def;
}
std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& def) {
    auto v = getValue(key);
    return v ? v->asString() : def;
}

bool KeyValueStore::put(const std::string& key, Value v) {
    ensureLoaded();
    // The limit covers the key and a string value together, so a key of 10 bytes leaves 10 fewer
    // for the string. For other types only the key counts.
    size_t bytes = key.size() + (v.getType() == Value::Type::STRING ? v.asString().size() : 0);
    if (bytes > kMaxValueBytes) {
        log("Key-value store: the value of a key of %zu bytes is %zu bytes, above the limit of "
            "%zu; "
            "not stored",
            key.size(), bytes - key.size(), kMaxValueBytes);
        return false;
    }
    // Replaces an earlier value of any type, in memory only; the file changes at the next write.
    values_[key] = std::move(v);
    return true;
}

bool KeyValueStore::setBoolForKey(const std::string& key, bool v) {
    return put(key, Value(v));
}
bool KeyValueStore::setIntegerForKey(const std::string& key, int v) {
    return put(key, Value(v));
}
bool KeyValueStore::setFloatForKey(const std::string& key, float v) {
    if (!std::isfinite(v)) {
        log("Key-value store: a non-finite number for \"%s\" is not stored", key.c_str());
        return false;
    }
    // Keep the float's shortest decimal form, so 0.37f reads back as 0.37.
    char buf[32];
    // Widening 0.37f directly would store about 0.370000005. The buffer is large enough for the
    // shortest form of any finite float, so the error code is not checked.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return put(key, Value(std::strtod(std::string(buf, res.ptr).c_str(), nullptr)));
}
bool KeyValueStore::setDoubleForKey(const std::string& key, double v) {
    if (!std::isfinite(v)) {
        log("Key-value store: a non-finite number for \"%s\" is not stored", key.c_str());
        return false;
    }
    return put(key, Value(v));
}
bool KeyValueStore::setStringForKey(const std::string& key, const std::string& v) {
    return put(key, Value(v));
}
void KeyValueStore::deleteValueForKey(const std::string& key) {
    ensureLoaded();
    // Erasing an absent key has no effect; a present one leaves the file at the next successful
    // write.
    values_.erase(key);
}

}  // namespace qe
