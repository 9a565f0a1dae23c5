# Script tests: each tests/scripts/<dir>/<name>.bsa is one CTest entry,
# script.<dir>.<name>, run by the driver against the real batrun binary.
add_executable(batrun_script_driver ${CMAKE_SOURCE_DIR}/tests/scripts/script_driver.cpp)
add_dependencies(batrun_script_driver batrun)

file(GLOB_RECURSE BATRUN_SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.bsa)
foreach(script ${BATRUN_SCRIPT_TESTS})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests/scripts ${script})
  string(REGEX REPLACE "\\.bsa$" "" relative ${relative})
  string(REPLACE "/" "." name ${relative})
  add_test(NAME script.${name}
           COMMAND batrun_script_driver $<TARGET_FILE:batrun> ${script})
  set_tests_properties(script.${name} PROPERTIES TIMEOUT 60 LABELS script)
endforeach()
