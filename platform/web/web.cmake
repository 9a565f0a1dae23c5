# The playground: the core, the assembler and disassembler, and the browser
# platform as WebAssembly, in two forms that differ only in how a key is
# waited for (keys_worker.js, keys_async.js), and the page, all written to
# build-web/web/. Configured by `emcmake cmake -S . -B build-web -DBATRUN_WEB=ON`.
set(BATRUN_WEB_OUT ${CMAKE_BINARY_DIR}/web)
set(BATRUN_WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)

add_library(batrun_web_tools STATIC tools/assembler.cpp tools/disassembler.cpp
            tools/instruction_names.cpp tools/nearest_name.cpp tools/embedded_script.cpp)
target_link_libraries(batrun_web_tools PUBLIC batrun_core)

set(BATRUN_WEB_LINK
  -sMODULARIZE=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker,node
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stackSave,stackRestore,HEAPU8)

function(batrun_web_program name exportName library)
  add_executable(${name} ${BATRUN_WEB_DIR}/web_platform.cpp ${BATRUN_WEB_DIR}/web_entry.cpp)
  target_link_libraries(${name} PRIVATE batrun_web_tools batrun_fake batrun_platform_common
                        batrun_core)
  target_link_options(${name} PRIVATE ${BATRUN_WEB_LINK} -sEXPORT_NAME=${exportName}
                      --js-library ${BATRUN_WEB_DIR}/${library} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BATRUN_WEB_OUT}
                        SUFFIX .js LINK_DEPENDS ${BATRUN_WEB_DIR}/${library})
endfunction()

batrun_web_program(batrun_worker BatrunWorker keys_worker.js)
batrun_web_program(batrun_async BatrunAsync keys_async.js -sASYNCIFY=1
                   -sASYNCIFY_IMPORTS=web_wait,web_yield -sASYNCIFY_STACK_SIZE=262144)

file(GLOB BATRUN_WEB_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.bsa)
add_custom_command(OUTPUT ${BATRUN_WEB_OUT}/examples.js
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${BATRUN_WEB_OUT}/examples.js "-DEXAMPLES=${BATRUN_WEB_EXAMPLES}"
          -P ${BATRUN_WEB_DIR}/examples.cmake
  DEPENDS ${BATRUN_WEB_EXAMPLES} ${BATRUN_WEB_DIR}/examples.cmake VERBATIM)
set(BATRUN_WEB_PAGE index.html playground.js runner.js worker.js)
set(BATRUN_WEB_PAGE_OUT)
foreach(file ${BATRUN_WEB_PAGE})
  add_custom_command(OUTPUT ${BATRUN_WEB_OUT}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${BATRUN_WEB_DIR}/page/${file} ${BATRUN_WEB_OUT}/${file}
    DEPENDS ${BATRUN_WEB_DIR}/page/${file} VERBATIM)
  list(APPEND BATRUN_WEB_PAGE_OUT ${BATRUN_WEB_OUT}/${file})
endforeach()
add_custom_target(batrun_web_page ALL DEPENDS ${BATRUN_WEB_PAGE_OUT} ${BATRUN_WEB_OUT}/examples.js)
