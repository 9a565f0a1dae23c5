# Script tests: each tests/scripts/<dir>/<name>.bsa is one CTest entry,
# script.<dir>.<name>, run by the driver against the real batrun binary.
add_executable(batrun_script_driver ${CMAKE_SOURCE_DIR}/tests/scripts/script_driver.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/scripts/directives.cpp)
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

# The same scripts on the DOS build under DOSBox, built when the DOS runtime
# and its fixtures are (tests/dos/dos.cmake).
add_executable(batrun_dos_driver ${CMAKE_SOURCE_DIR}/tests/scripts/dos_driver.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/scripts/directives.cpp)
target_link_libraries(batrun_dos_driver PRIVATE batrun_host)
