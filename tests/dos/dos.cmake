# The DOS test fixtures and the DOS script tests: built when the DOS runtime
# is (platform/dos/dos.cmake), run under DOSBox when it is installed.
set(BATRUN_DOS_FIXTURES shell keys screen freemem resident show)
set(BATRUN_DOS_FIXTURE_DIR ${CMAKE_BINARY_DIR}/dos/fixtures)
file(MAKE_DIRECTORY ${BATRUN_DOS_FIXTURE_DIR})
foreach(fixture ${BATRUN_DOS_FIXTURES})
  string(TOUPPER ${fixture} upper)
  batrun_add_dos_executable(batrun_dos_fixture_${fixture}
    OUTPUT ${BATRUN_DOS_FIXTURE_DIR}/${upper}.EXE
    SOURCES ${CMAKE_SOURCE_DIR}/tests/dos/fixtures/${fixture}.cpp)
endforeach()

# The script tests on the DOS build: one CTest entry for the whole DOSBox run.
find_program(BATRUN_DOSBOX dosbox)
if(BATRUN_DOSBOX)
  file(GLOB_RECURSE BATRUN_DOS_SCRIPTS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/scripts/*.bsa ${CMAKE_SOURCE_DIR}/tests/dos/*.bsa)
  add_test(NAME dos.scripts
           COMMAND batrun_dos_driver ${BATRUN_TEST_PROGRAM} ${BATRUN_DOS_FIXTURE_DIR}
                   --known ${CMAKE_SOURCE_DIR}/tests/dos/known_failures.txt ${BATRUN_DOS_SCRIPTS})
  set_tests_properties(dos.scripts PROPERTIES TIMEOUT 600 LABELS dos
                       ENVIRONMENT DOSBOX=${BATRUN_DOSBOX})
  message(STATUS "DOS tests: run under ${BATRUN_DOSBOX}")
else()
  message(STATUS "DOS tests: left out (no dosbox)")
  batrun_test_left_out(dos.scripts "needs dosbox")
endif()

# The same script tests under FreeDOS (kernel and FreeCOM on a boot floppy,
# tests/dos/freedos/) in QEMU, with drive C: a disk image made with mtools.
find_program(BATRUN_QEMU qemu-system-i386)
find_program(BATRUN_MCOPY mcopy)
find_program(BATRUN_MFORMAT mformat)
if(BATRUN_QEMU AND BATRUN_MCOPY AND BATRUN_MFORMAT)
  get_filename_component(BATRUN_MTOOLS_DIR ${BATRUN_MCOPY} DIRECTORY)
  file(GLOB_RECURSE BATRUN_DOS_SCRIPTS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/scripts/*.bsa ${CMAKE_SOURCE_DIR}/tests/dos/*.bsa)
  add_test(NAME dos.scripts.freedos
           COMMAND batrun_dos_driver $<TARGET_FILE:batrun> ${BATRUN_DOS_FIXTURE_DIR}
                   --known ${CMAKE_SOURCE_DIR}/tests/dos/known_failures.txt
                   --skip ${CMAKE_SOURCE_DIR}/tests/dos/freedos/not_on_freedos.txt
                   --freedos ${CMAKE_SOURCE_DIR}/tests/dos/freedos/FREEDOS.IMG ${BATRUN_DOS_SCRIPTS})
  set_tests_properties(dos.scripts.freedos PROPERTIES TIMEOUT 600 LABELS dos
                       ENVIRONMENT "QEMU=${BATRUN_QEMU};MCOPY=${BATRUN_MCOPY};MFORMAT=${BATRUN_MFORMAT}")
  # FreeCOM itself runs the programs from a batch file, in one more boot.
  add_test(NAME dos.freecom
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/dos/freecom.sh $<TARGET_FILE:batrun>
                   ${CMAKE_SOURCE_DIR}/tests/dos/freedos/FREEDOS.IMG)
  set_tests_properties(dos.freecom PROPERTIES TIMEOUT 120 LABELS dos
                       ENVIRONMENT "QEMU=${BATRUN_QEMU};PATH=${BATRUN_MTOOLS_DIR}:$ENV{PATH}")
  message(STATUS "DOS tests: run under FreeDOS in ${BATRUN_QEMU}")
else()
  message(STATUS "DOS tests under FreeDOS: left out (no qemu-system-i386 or mtools)")
  batrun_test_left_out(dos.scripts.freedos "needs qemu-system-i386 and mtools")
  batrun_test_left_out(dos.freecom "needs qemu-system-i386 and mtools")
endif()

# The harness itself: a script that hangs fails and ends its boot, the ones
# after it run in a new boot, and a wrong expectation fails the entry.
if(BATRUN_DOSBOX)
  add_test(NAME dos_driver.hang_and_failure
           COMMAND batrun_dos_driver ${BATRUN_TEST_PROGRAM} ${BATRUN_DOS_FIXTURE_DIR}
                   ${CMAKE_SOURCE_DIR}/tests/driver/endless_loop.bsa
                   ${CMAKE_SOURCE_DIR}/tests/driver/wrong_line.bsa
                   ${CMAKE_SOURCE_DIR}/tests/dos/programs.bsa)
  set_tests_properties(dos_driver.hang_and_failure PROPERTIES TIMEOUT 120 LABELS dos
    ENVIRONMENT "DOSBOX=${BATRUN_DOSBOX};BATRUN_SCRIPT_KEEP=0"
    PASS_REGULAR_EXPRESSION "FAIL  tests/driver/endless_loop.bsa\n  FAIL: no end after 10 seconds.*FAIL  tests/driver/wrong_line.bsa.*pass  tests/dos/programs.bsa\nDOS: 1 passed, 2 failed, 0 known failures, 0 host-only; 3 runs in 2 boots")
endif()
