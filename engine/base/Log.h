#pragma once
// printf-style log lines to stderr and to a ring buffer that automation drains.
#include <string>
#include <vector>

namespace qe {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lines written since the previous call (at most the ring's capacity).
std::vector<std::string> drainLogLines();
void setLogToStderr(bool on);

}  // namespace qe
