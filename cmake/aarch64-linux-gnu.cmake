# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake: 64-bit ARM
# (Debian: g++-aarch64-linux-gnu; qemu-user to run what it builds).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BATRUN_CROSS_TRIPLE aarch64-linux-gnu)
set(BATRUN_QEMU_NAME aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
