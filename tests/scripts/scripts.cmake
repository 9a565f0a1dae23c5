# Script tests: each tests/scripts/<dir>/<name>.bsa is one CTest entry,
# script.<dir>.<name>, run by the driver against the real batrun binary.
add_executable(batrun_script_driver ${CMAKE_SOURCE_DIR}/tests/scripts/script_driver.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/scripts/directives.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/scripts/checks.cpp)
add_dependencies(batrun_script_driver batrun)
target_include_directories(batrun_script_driver PRIVATE ${CMAKE_SOURCE_DIR})

file(GLOB_RECURSE BATRUN_SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.bsa)
foreach(script ${BATRUN_SCRIPT_TESTS})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests/scripts ${script})
  string(REGEX REPLACE "\\.bsa$" "" relative ${relative})
  string(REPLACE "/" "." name ${relative})
  add_test(NAME script.${name}
           COMMAND batrun_script_driver ${BATRUN_TEST_PROGRAM} ${script})
  set_tests_properties(script.${name} PROPERTIES TIMEOUT 60 LABELS script)
endforeach()

# The driver itself: what it refuses, and where it says a script went wrong.
foreach(case "expects_nothing|expects nothing" "unknown_directive|unknown_directive.bsa:2: unknown directive \"expct:\""
             "wrong_line|FAIL: standard output, from the expectation on line 3 of the script"
             "flag_value|flag_value.bsa:2: dos-hook: takes only the value on")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} fixture)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 message)
  add_test(NAME script_driver.${fixture}
           COMMAND batrun_script_driver ${BATRUN_TEST_PROGRAM}
                   ${CMAKE_SOURCE_DIR}/tests/driver/${fixture}.bsa)
  set_tests_properties(script_driver.${fixture} PROPERTIES
                       PASS_REGULAR_EXPRESSION "${message}" LABELS script
                       ENVIRONMENT BATRUN_SCRIPT_KEEP=0)
endforeach()

# The same scripts on the DOS build under DOSBox (tests/dos/dos.cmake).
add_executable(batrun_dos_driver ${CMAKE_SOURCE_DIR}/tests/scripts/dos_driver.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/scripts/directives.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/scripts/checks.cpp)
target_link_libraries(batrun_dos_driver PRIVATE batrun_host)
