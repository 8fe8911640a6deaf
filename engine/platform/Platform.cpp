/*
 * Provides the platform services as free functions over file-level globals. Random numbers come
 * from the system or, after seedRandom(), from a generator that repeats its sequence for a given
 * seed. Message boxes and accepted addresses are recorded until drained, and also go to the
 * presenter when one is set or to the browser when launching is enabled. gMutex is held while the
 * generator is used and the lists change, but not while the presenter or the drop handler runs.
 */
#include "engine/platform/Platform.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <utility>

#include "engine/base/Log.h"

extern char** environ;

namespace qe {
namespace {
std::mutex gMutex;
std::mt19937_64 gGen;
bool gSeeded = false;
std::string gLanguage;
std::vector<MessageBoxRecord> gBoxes;
std::function<void(const std::string&, const std::string&)> gPresenter;
std::vector<std::string> gUrls;
bool gLaunchBrowser = false;
}  // namespace

uint32_t arc4random() {
    std::lock_guard lock(gMutex);
    if (gSeeded) return static_cast<uint32_t>(gGen() >> 32);
    return ::arc4random();
}

// For upper = 10, min is (2^32 - 10) % 10 = 6, so draws 0 to 5 are thrown away. The 4294967290
// values left are a multiple of 10, which makes each remainder equally likely.
uint32_t arc4random_uniform(uint32_t upper) {
    if (upper < 2) return 0;
    // Rejection sampling keeps the seeded path as uniform as the C library's.
    uint32_t min = -upper % upper;
    for (;;) {
        uint32_t r = arc4random();
        if (r >= min) return r % upper;
    }
}

void seedRandom(uint64_t seed) {
    std::lock_guard lock(gMutex);
    gGen.seed(seed);
    gSeeded = true;
}
void useSystemRandom() {
    std::lock_guard lock(gMutex);
    gSeeded = false;
}
bool isRandomSeeded() {
    return gSeeded;
}

double wallClockSeconds() {
    timeval tv{};
    while (gettimeofday(&tv, nullptr) != 0) {
    }
    return tv.tv_sec + tv.tv_usec / 1000000.0;
}

// A language set by setDeviceLanguage() wins. Otherwise the first variable that is neither empty,
// "C" nor "POSIX" decides, cut to two characters: "ar_EG.UTF-8" gives "ar".
std::string deviceLanguage() {
    if (!gLanguage.empty()) return gLanguage;
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* v : vars) {
        const char* val = std::getenv(v);
        if (val && *val && std::string(val) != "C" && std::string(val) != "POSIX")
            return std::string(val).substr(0, 2);
    }
    return "en";
}
void setDeviceLanguage(const std::string& code) {
    gLanguage = code;
}

void messageBox(const std::string& text, const std::string& title) {
    log("MessageBox [%s] %s", title.c_str(), text.c_str());
    {
        std::lock_guard lock(gMutex);
        gBoxes.push_back({title, text});
    }
    // Called after the lock is released, so the presenter may itself use functions that take
    // gMutex.
    if (gPresenter) gPresenter(text, title);
}
std::vector<MessageBoxRecord> drainMessageBoxes() {
    std::lock_guard lock(gMutex);
    return std::exchange(gBoxes, {});
}
void setMessageBoxPresenter(std::function<void(const std::string&, const std::string&)> fn) {
    gPresenter = std::move(fn);
}

namespace {
std::function<void(const std::string&)> gDropHandler;
}

bool dropFile(const std::string& path) {
    if (!gDropHandler) {
        log("A file was dropped but nothing takes files here: %s", path.c_str());
        return false;
    }
    gDropHandler(path);
    return true;
}

void setFileDropHandler(std::function<void(const std::string&)> fn) {
    gDropHandler = std::move(fn);
}

bool openURL(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        log("openURL refused (only http and https open): %s", url.c_str());
        return false;
    }
    {
        // Recorded before any launch, so the address is listed even when xdg-open cannot be
        // started.
        std::lock_guard lock(gMutex);
        gUrls.push_back(url);
    }
    if (!gLaunchBrowser) return true;
    // No shell: the address is one argument of xdg-open.
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        log("openURL: xdg-open is not available");
        return false;
    }
    return true;
}
std::vector<std::string> drainOpenedURLs() {
    std::lock_guard lock(gMutex);
    return std::exchange(gUrls, {});
}
void setOpenURLEnabled(bool launch) {
    gLaunchBrowser = launch;
}

}  // namespace qe
