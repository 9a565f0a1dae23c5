# Tests that cannot run for want of a tool. Each stays a CTest entry that is
# reported as skipped (so ctest's summary names it), and its line in
# skipped_tests.txt says what it needs; ./test.sh prints that list last.
#
#   batrun_test_left_out(NAME "needs dosbox")
set(BATRUN_LEFT_OUT_FILE ${CMAKE_BINARY_DIR}/skipped_tests.txt)
file(WRITE ${BATRUN_LEFT_OUT_FILE} "")

function(batrun_test_left_out NAME WHY)
  add_test(NAME ${NAME} COMMAND ${CMAKE_COMMAND} -E echo "left out: ${WHY}")
  # The echo exits with 0, which is what SKIP_RETURN_CODE names here.
  set_tests_properties(${NAME} PROPERTIES SKIP_RETURN_CODE 0)
  file(APPEND ${BATRUN_LEFT_OUT_FILE} "${NAME}: ${WHY}\n")
endfunction()
