// libFuzzer target: random boards against the reference line walk and sequence check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "line_walk_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quintara::fuzz::FuzzBoard input = quintara::fuzz::boardFromBytes({data, size});
    const quintara::fuzz::Comparison comparison = quintara::fuzz::compareWithReference(input);
    if (!comparison.mismatch.empty()) {
        std::fprintf(stderr, "line walk differs from the reference: %s\n",
                     comparison.mismatch.c_str());
        std::abort();
    }
    return 0;
}
