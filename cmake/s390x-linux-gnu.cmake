# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake: IBM Z, a
# big-endian host (Debian: g++-s390x-linux-gnu; qemu-user to run what it
# builds).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BATRUN_CROSS_TRIPLE s390x-linux-gnu)
set(BATRUN_QEMU_NAME s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
