# libFuzzer targets: each tests/fuzz/fuzz_NAME.cpp becomes build-fuzz/fuzz_NAME.
# The libraries carry the coverage hooks too, or the fuzzer would see only
# the few lines of each target and never learn its way into the code.
foreach(library batrun_core batrun_platform_common batrun_host batrun_fake batrun_tools)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()
file(GLOB BATRUN_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
foreach(source ${BATRUN_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE batrun_tools batrun_fake batrun_host batrun_core)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
