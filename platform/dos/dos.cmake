# The DOS build: the same core sources compiled for real-mode DOS (386+) with
# clang's code16 target and linked by lld into a small-model MZ executable.
# Built when the toolchain is present; BATRUN_DOS_RUNTIME says whether it is.
#
#   batrun_add_dos_executable(NAME OUTPUT FILE.EXE SOURCES a.cpp b.cpp ...)
# links crt0 and the byte routines with the sources into FILE.EXE (the DOS
# test fixtures use it too); the target NAME builds it.

find_program(BATRUN_DOS_CLANG NAMES clang-14 clang)
find_program(BATRUN_DOS_LLD NAMES ld.lld-14 ld.lld)
find_program(BATRUN_DOS_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy)

set(BATRUN_DOS_RUNTIME OFF)
if(BATRUN_DOS_CLANG AND BATRUN_DOS_LLD AND BATRUN_DOS_OBJCOPY)
  set(_probe ${CMAKE_BINARY_DIR}/dos/probe.cpp)
  file(WRITE ${_probe} "int Probe(int a) { return a + 1; }\n")
  execute_process(
    COMMAND ${BATRUN_DOS_CLANG} --target=i386-unknown-code16 -march=i386 -ffreestanding
            -c ${_probe} -o ${CMAKE_BINARY_DIR}/dos/probe.o
    RESULT_VARIABLE _probe_result OUTPUT_QUIET ERROR_QUIET)
  if(_probe_result EQUAL 0)
    set(BATRUN_DOS_RUNTIME ON)
  endif()
endif()
if(BATRUN_DOS_RUNTIME)
  message(STATUS "DOS runtime: built with ${BATRUN_DOS_CLANG} and ${BATRUN_DOS_LLD}")
else()
  message(STATUS "DOS runtime: not built (needs clang with the code16 target, ld.lld, llvm-objcopy)")
endif()

set(BATRUN_DOS_DIR ${CMAKE_SOURCE_DIR}/platform/dos)
set(BATRUN_DOS_CXX_FLAGS
  --target=i386-unknown-code16 -march=i386 -std=c++20 -Oz
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-pic
  -nostdlib -nostdinc++ -nostdlibinc -ffunction-sections -fdata-sections
  -Wall -Wextra -DBATRUN_DOS=1
  -I${BATRUN_DOS_DIR}/include -I${CMAKE_SOURCE_DIR})
if(BATRUN_WERROR)
  list(APPEND BATRUN_DOS_CXX_FLAGS -Werror)
endif()

# Compiles one source for DOS; the object's path goes to OUT_VAR.
function(batrun_dos_object SOURCE OUT_VAR)
  file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${SOURCE})
  set(_object ${CMAKE_BINARY_DIR}/dos/obj/${_relative}.o)
  get_filename_component(_dir ${_object} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  if(SOURCE MATCHES "\\.S$")
    add_custom_command(OUTPUT ${_object}
      COMMAND ${BATRUN_DOS_CLANG} --target=i386-unknown-code16 -c ${SOURCE} -o ${_object}
      DEPENDS ${SOURCE} VERBATIM)
  else()
    add_custom_command(OUTPUT ${_object}
      COMMAND ${BATRUN_DOS_CLANG} ${BATRUN_DOS_CXX_FLAGS} -MD -MF ${_object}.d
              -c ${SOURCE} -o ${_object}
      DEPENDS ${SOURCE} DEPFILE ${_object}.d VERBATIM)
  endif()
  set(${OUT_VAR} ${_object} PARENT_SCOPE)
endfunction()

function(batrun_add_dos_executable NAME)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES" ${ARGN})
  set(_objects)
  foreach(_source ${BATRUN_DOS_DIR}/crt0.S ${BATRUN_DOS_DIR}/byte_routines.cpp
                   ${BATRUN_DOS_DIR}/language_support.cpp ${ARG_SOURCES})
    get_filename_component(_absolute ${_source} ABSOLUTE)
    batrun_dos_object(${_absolute} _object)
    list(APPEND _objects ${_object})
  endforeach()
  set(_elf ${CMAKE_BINARY_DIR}/dos/${NAME}.elf)
  set(_bin ${CMAKE_BINARY_DIR}/dos/${NAME}.bin)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${BATRUN_DOS_LLD} -m elf_i386 --no-check-sections --gc-sections
            -T ${BATRUN_DOS_DIR}/dos.ld -o ${_elf} ${_objects}
    COMMAND ${BATRUN_DOS_OBJCOPY} -O binary ${_elf} ${_bin}
    COMMAND ${BATRUN_MAKE_MZ} ${_bin} -o ${ARG_OUTPUT}
    DEPENDS ${_objects} ${BATRUN_DOS_DIR}/dos.ld ${BATRUN_MAKE_MZ} VERBATIM)
  add_custom_target(${NAME} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

# The MZ writer runs while batrun is built, so it is a program of the
# machine that builds, whatever batrun is built for: the DOS toolchain's
# clang compiles it for that machine (in a cross build too, which then needs
# no emulator).
set(BATRUN_MAKE_MZ ${CMAKE_BINARY_DIR}/dos/batrun_make_mz)
if(BATRUN_DOS_RUNTIME)
  set(_werror)
  if(BATRUN_WERROR)
    set(_werror -Werror)
  endif()
  add_custom_command(OUTPUT ${BATRUN_MAKE_MZ}
    COMMAND ${BATRUN_DOS_CLANG} -x c++ -std=c++20 -O2 -Wall -Wextra ${_werror}
            ${BATRUN_DOS_DIR}/make_mz.cpp -o ${BATRUN_MAKE_MZ} -lstdc++
    DEPENDS ${BATRUN_DOS_DIR}/make_mz.cpp VERBATIM)
endif()
