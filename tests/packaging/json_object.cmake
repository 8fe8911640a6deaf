# Fails unless FILE holds one JSON object. Usage: cmake -DFILE=<file> -P json_object.cmake
file(READ "${FILE}" text)
string(JSON kind ERROR_VARIABLE error TYPE "${text}")
if(NOT kind STREQUAL "OBJECT")
  message(FATAL_ERROR "${FILE} is not a JSON object: ${error}")
endif()
