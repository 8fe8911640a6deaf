// One game per test program, launched at the default screen (1136 x 640) without drawing.
#include "SecondaryFixture.h"

namespace {
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new secondary_testing::GameEnvironment());
}  // namespace
