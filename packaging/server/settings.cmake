# Writes the server's settings file for /etc/quintara-server: every key with its default, as
# `quintara-server --print-settings` prints them, so the shipped file never drifts from the
# program. Usage: cmake -DSERVER=<program> -DOUT=<file> -P settings.cmake
execute_process(COMMAND ${SERVER} --print-settings OUTPUT_VARIABLE json RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(rc EQUAL 0)
  string(JSON kind ERROR_VARIABLE bad TYPE "${json}")
endif()
if(NOT rc EQUAL 0 OR NOT kind STREQUAL "OBJECT")
  message(WARNING "quintara-server --print-settings gave no JSON object (${rc}: ${err}); "
                  "the package ships an empty settings file")
  set(json "{}\n")
endif()
file(WRITE ${OUT}.tmp "${json}")
file(RENAME ${OUT}.tmp ${OUT})
