# The portable build's own check: batrun's code calls nothing that only
# Linux has and reads nothing in /proc.
add_test(NAME portable.no_linux_calls
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/portable/no_linux_calls.sh
                 $<TARGET_FILE:batrun_core> $<TARGET_FILE:batrun_platform_common>
                 $<TARGET_FILE:batrun_host> $<TARGET_FILE:batrun_tools> $<TARGET_OBJECTS:batrun>)
