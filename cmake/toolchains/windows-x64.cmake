# Cross build for Windows x64 from a Linux machine with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix:
# the posix thread model, which std::thread and std::mutex need). The module links its C++ runtime,
# libgcc and winpthread statically, so tessaly.node is one DLL that depends only on Windows' own DLLs;
# it binds Node-API to the executable that loads it (src/utils/platform/windows/node_api_host.cc), not to
# a DLL named node.exe. The tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
#   cmake -S . -B build/win32-x64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-x64.cmake
# scripts/test-platform.mjs drives it (build, ctest, the JavaScript suite with node.exe under Wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TESSALY_CROSS_PREFIX x86_64-w64-mingw32-)
set(CMAKE_C_COMPILER ${TESSALY_CROSS_PREFIX}gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSALY_CROSS_PREFIX}g++-posix)
set(CMAKE_RC_COMPILER ${TESSALY_CROSS_PREFIX}windres)
set(CMAKE_AR ${TESSALY_CROSS_PREFIX}ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSALY_CROSS_PREFIX}ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${TESSALY_CROSS_PREFIX}strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable and the module carry their runtime: no libstdc++-6.dll, libgcc_s_seh-1.dll or
# libwinpthread-1.dll beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Wine runs the tests. Debian's wine64 package puts the loader in /usr/lib/wine; the wine package adds
# a wrapper on PATH.
find_program(TESSALY_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TESSALY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSALY_WINE}")
endif()

set(TESSALY_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built with the cross toolchain")
