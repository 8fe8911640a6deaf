// libFuzzer target: random positions for the three computer levels, every answer checked
// against the play rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "level_position.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault =
        quintara::fuzz::checkLevelMove(quintara::fuzz::positionFromBytes({data, size}));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
