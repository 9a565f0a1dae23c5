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

# Starting inputs made from the examples and the script tests at build time,
# so they are not kept twice: build-fuzz/corpus/assemble/ gets the sources,
# build-fuzz/corpus/disasm_roundtrip/ their images. .ci/run adds these to
# what tests/fuzz/corpus/NAME holds.
file(GLOB_RECURSE BATRUN_FUZZ_SCRIPTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/examples/*.bsa ${CMAKE_SOURCE_DIR}/tests/scripts/*.bsa)
set(BATRUN_FUZZ_CORPUS_DIR ${CMAKE_BINARY_DIR}/corpus)
file(MAKE_DIRECTORY ${BATRUN_FUZZ_CORPUS_DIR}/assemble ${BATRUN_FUZZ_CORPUS_DIR}/disasm_roundtrip)
set(BATRUN_FUZZ_CORPUS)
foreach(script ${BATRUN_FUZZ_SCRIPTS})
  file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${script})
  string(REGEX REPLACE "\\.bsa$" "" name ${name})
  string(REPLACE "/" "-" name ${name})
  add_custom_command(
    OUTPUT ${BATRUN_FUZZ_CORPUS_DIR}/assemble/${name}.bsa ${BATRUN_FUZZ_CORPUS_DIR}/disasm_roundtrip/${name}.img
    COMMAND ${CMAKE_COMMAND} -E copy ${script} ${BATRUN_FUZZ_CORPUS_DIR}/assemble/${name}.bsa
    COMMAND batrun asm ${script} -o ${BATRUN_FUZZ_CORPUS_DIR}/disasm_roundtrip/${name}.img
    DEPENDS ${script} batrun VERBATIM)
  list(APPEND BATRUN_FUZZ_CORPUS ${BATRUN_FUZZ_CORPUS_DIR}/assemble/${name}.bsa
       ${BATRUN_FUZZ_CORPUS_DIR}/disasm_roundtrip/${name}.img)
endforeach()
add_custom_target(fuzz_corpus ALL DEPENDS ${BATRUN_FUZZ_CORPUS})
