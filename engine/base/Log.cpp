/*
 * Formats messages and keeps the latest in gRing until drainLogLines takes them; gMutex guards the
 * ring and the stderr switch.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace qe {
namespace {
constexpr size_t kRingCapacity = 4096;
std::mutex gMutex;
std::deque<std::string> gRing;
bool gToStderr = true;
}  // namespace

void log(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    // Cuts a longer message to 2047 bytes plus the terminator.
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    std::lock_guard lock(gMutex);
    if (gToStderr) fprintf(stderr, "%s\n", buf);
    gRing.emplace_back(buf);
    // The 4097th line pushes out the oldest.
    if (gRing.size() > kRingCapacity) gRing.pop_front();
}

std::vector<std::string> drainLogLines() {
    std::lock_guard lock(gMutex);
    std::vector<std::string> out(gRing.begin(), gRing.end());
    gRing.clear();
    return out;
}

void setLogToStderr(bool on) {
    std::lock_guard lock(gMutex);
    gToStderr = on;
}

}  // namespace qe
