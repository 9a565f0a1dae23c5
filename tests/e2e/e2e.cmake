# End-to-end tests: each tests/e2e/*.sh drives the real program (in tmux
# where it needs a terminal) and is one CTest entry. They get the path of the
# batrun binary as their first argument, and run in strict mode from the first
# line, so a library that fails to load fails the test.
# A test that needs a tool the machine lacks (tmux for the terminal, faketime
# for the clock, the DOS toolchain for a DOS program) is left out and named
# as such.
file(GLOB BATRUN_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
find_program(BATRUN_TMUX tmux)
find_program(BATRUN_FAKETIME faketime)
# Under qemu-user none is run: qemu answers TIOCGSID with no session, so
# batrun takes standard output for another file than the terminal; packed
# programs and faketime's library (the build machine's) cannot run there.
set(BATRUN_E2E_UNDER_QEMU
    "its TIOCGSID names no session (the terminal is not taken for standard output), and packed programs and faketime's library cannot run")
foreach(script ${BATRUN_E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  file(READ ${script} text)
  if(BATRUN_TEST_ENVIRONMENT)
    batrun_test_left_out(e2e.${name} "under qemu-user: ${BATRUN_E2E_UNDER_QEMU}")
    continue()
  endif()
  if(NOT BATRUN_TMUX AND text MATCHES "lib/tmux.bash")
    batrun_test_left_out(e2e.${name} "needs tmux")
    continue()
  endif()
  if(NOT BATRUN_FAKETIME AND text MATCHES "faketime ")
    batrun_test_left_out(e2e.${name} "needs faketime")
    continue()
  endif()
  if(NOT BATRUN_DOS_RUNTIME AND text MATCHES "pack --target dos")
    batrun_test_left_out(e2e.${name} "needs the DOS toolchain (clang-14, lld-14, llvm-14)")
    continue()
  endif()
  add_test(NAME e2e.${name} COMMAND bash -euo pipefail ${script} ${BATRUN_TEST_PROGRAM})
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 120 LABELS e2e RESOURCE_LOCK tmux)
endforeach()
