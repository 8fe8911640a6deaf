# Project-wide warning and sanitizer flags, applied through an interface target.
add_library(quintara_flags INTERFACE)
target_compile_options(quintara_flags INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quintara_flags INTERFACE -Wshadow=local)
endif()
if(QUINTARA_WERROR)
  target_compile_options(quintara_flags INTERFACE -Werror)
endif()
if(QUINTARA_SANITIZE)
  target_compile_options(quintara_flags INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quintara_flags INTERFACE -fsanitize=address,undefined)
endif()
