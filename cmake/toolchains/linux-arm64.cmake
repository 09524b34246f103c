# Cross build for Linux arm64 (aarch64, glibc) from a Linux x64 machine with Debian's
# g++-aarch64-linux-gnu. The tests run under qemu-user-static (CMAKE_CROSSCOMPILING_EMULATOR), with
# the target's C library from /usr/aarch64-linux-gnu.
#   cmake -S . -B build/linux-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-arm64.cmake
# scripts/test-platform.mjs drives it (build, ctest, the JavaScript suite under qemu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TESSALY_CROSS_PREFIX aarch64-linux-gnu-)
set(CMAKE_C_COMPILER ${TESSALY_CROSS_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${TESSALY_CROSS_PREFIX}g++)
set(CMAKE_AR ${TESSALY_CROSS_PREFIX}ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSALY_CROSS_PREFIX}ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${TESSALY_CROSS_PREFIX}strip CACHE FILEPATH "")

set(TESSALY_TARGET_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${TESSALY_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TESSALY_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(TESSALY_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSALY_QEMU_AARCH64};-L;${TESSALY_TARGET_SYSROOT}")
endif()

# GoogleTest is compiled from Debian's sources (libgtest-dev) with this toolchain: the prebuilt
# libraries in /usr/lib are for the build machine.
set(TESSALY_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built with the cross toolchain")
