# Shared by the cross toolchain files beside it: Debian's cross compilers
# for BATRUN_CROSS_TRIPLE (g++-TRIPLE), with the target's libraries found
# under /usr/TRIPLE and the build machine's programs (the DOS toolchain,
# qemu-user) on PATH. Every program is linked statically, so qemu-user runs
# it without the target's library root (-L), which would also stand in for
# the host's /bin and /usr/bin, where the tests find the programs they run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BATRUN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BATRUN_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${BATRUN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(BATRUN_CROSS_QEMU qemu-${BATRUN_QEMU_NAME})
if(BATRUN_CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BATRUN_CROSS_QEMU})
endif()
