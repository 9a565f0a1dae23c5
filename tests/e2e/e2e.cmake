# End-to-end tests: each tests/e2e/*.sh drives the real program (in tmux
# where it needs a terminal) and is one CTest entry. They get the path of the
# batrun binary as their first argument, and run in strict mode from the first
# line, so a library that fails to load fails the test.
file(GLOB BATRUN_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${BATRUN_E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name} COMMAND bash -euo pipefail ${script} $<TARGET_FILE:batrun>)
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 120 LABELS e2e RESOURCE_LOCK tmux)
endforeach()
