# The DOS test fixtures and the DOS script tests: built when the DOS runtime
# is (platform/dos/dos.cmake), run under DOSBox when it is installed.
set(BATRUN_DOS_FIXTURES shell keys screen freemem resident)
set(BATRUN_DOS_FIXTURE_DIR ${CMAKE_BINARY_DIR}/dos/fixtures)
file(MAKE_DIRECTORY ${BATRUN_DOS_FIXTURE_DIR})
foreach(fixture ${BATRUN_DOS_FIXTURES})
  string(TOUPPER ${fixture} upper)
  batrun_add_dos_executable(batrun_dos_fixture_${fixture}
    OUTPUT ${BATRUN_DOS_FIXTURE_DIR}/${upper}.EXE
    SOURCES ${CMAKE_SOURCE_DIR}/tests/dos/fixtures/${fixture}.cpp)
endforeach()
