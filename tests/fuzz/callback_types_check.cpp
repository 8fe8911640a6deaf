// Every declared native callback called once through the scripted Java side. This build
// checks each call through a function pointer against the callee's type, so a callback
// reached through a pointer of another type stops the run.
#include <cstdio>

#include "EveryCallback.h"

int main() {
    const std::string failures = services_testing::callEveryCallback();
    if (!failures.empty()) {
        std::fprintf(stderr, "callbacks refused their declared arguments:\n%s", failures.c_str());
        return 1;
    }
    std::printf("every declared callback ran through its own type\n");
    return 0;
}
