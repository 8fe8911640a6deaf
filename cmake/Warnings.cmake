# Project-wide flags through interface targets: quintara_warnings for build tools,
# quintara_flags (warnings plus the sanitizers when enabled) for the product and its tests.
add_library(quintara_warnings INTERFACE)
target_compile_options(quintara_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false -Wrestrict overlaps in std::string at -O2/-O3 (GCC bug 105329).
  target_compile_options(quintara_warnings INTERFACE -Wshadow=local -Wno-restrict)
else()
  # RapidJSON 1.1's iterator comparisons trip clang's C++20 reversed-operator check; nodes
  # add init(...) overloads beside Node::init() on purpose.
  target_compile_options(quintara_warnings INTERFACE -Wno-ambiguous-reversed-operator
    -Wno-overloaded-virtual)
endif()
if(QUINTARA_WERROR)
  target_compile_options(quintara_warnings INTERFACE -Werror)
endif()

add_library(quintara_flags INTERFACE)
target_link_libraries(quintara_flags INTERFACE quintara_warnings)
if(QUINTARA_SANITIZE)
  target_compile_options(quintara_flags INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quintara_flags INTERFACE -fsanitize=address,undefined)
endif()
# The clang build also checks every call through a function pointer against the type of the
# function it reaches (the native callbacks are found by name and called through pointers).
if(QUINTARA_FUZZ)
  target_compile_options(quintara_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fsanitize=function -fno-sanitize-recover=function>)
  target_link_options(quintara_flags INTERFACE -fsanitize=function)
endif()
