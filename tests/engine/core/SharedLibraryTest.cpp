// Libraries opened on first use: the functions of a present library, and one clear log line
// and no table for a missing library or function.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/SharedLibrary.h"

namespace qe {
namespace {

struct MathTable {
    double (*cos)(double);
};
bool loadMath(void* handle, MathTable& t) {
    return findSymbol(handle, "cos", t.cos);
}

struct MissingLibrary {
    void (*f)();
};
bool loadMissingLibrary(void* handle, MissingLibrary& t) {
    return findSymbol(handle, "f", t.f);
}

struct MissingFunction {
    double (*f)(double);
};
bool loadMissingFunction(void* handle, MissingFunction& t) {
    return findSymbol(handle, "quintara_no_such_function", t.f);
}

bool logged(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(SharedLibraryTest, OpensOnFirstUseAndSaysWhyNot) {
    drainLogLines();
    const MathTable* math = openLibrary<MathTable>("libm.so.6", loadMath);
    ASSERT_NE(math, nullptr);
    EXPECT_DOUBLE_EQ(math->cos(0), 1.0);
    EXPECT_EQ(openLibrary<MathTable>("libm.so.6", loadMath), math);  // opened once

    EXPECT_EQ(openLibrary<MissingLibrary>("libquintara-missing.so.0", loadMissingLibrary), nullptr);
    EXPECT_EQ(openLibrary<MissingFunction>("libm.so.6", loadMissingFunction), nullptr);
    const auto lines = drainLogLines();
    EXPECT_TRUE(logged(lines, "libquintara-missing.so.0 cannot be loaded"));
    EXPECT_TRUE(logged(lines, "libm.so.6 lacks a function"));
}

}  // namespace
}  // namespace qe
