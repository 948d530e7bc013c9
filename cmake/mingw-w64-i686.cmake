# Cross build for 32-bit Windows on x86 with Debian's MinGW-w64 toolchain
# (packages g++-mingw-w64-i686 and binutils-mingw-w64-i686):
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#         -DTPLEX_BUILD_TESTS=OFF
#   cmake --build build-win32
#
# gives build-win32/bin/tplex.dll, its import library build-win32/libtplex.dll.a
# and build-win32/bin/tplex.exe. Every program is linked with the C runtime
# support and libstdc++ built in, so it needs nothing but Windows' own DLLs.
# With the tests (Debian's googletest sources needed), ctest runs the test
# programs under 32-bit Wine when it is installed: tests/run.sh windows does
# all that.
set(CMAKE_SYSTEM_PROCESSOR x86)
# SSE2, which every 32-bit Windows since Windows 8 requires: the library's
# 16-byte paths, as on x86-64. A 32-bit Windows caller may keep its stack
# only 4-byte aligned, so a function that keeps 16-byte values on the stack
# aligns its own frame (-mstackrealign) rather than trusting the caller's.
# The library itself aligns once at each export instead (TPLEX_API), and is
# built with -mno-stackrealign (CMakeLists.txt).
set(CMAKE_C_FLAGS_INIT "-msse2 -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mstackrealign")
set(TPLEX_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Prefix of the cross tools")
set(TPLEX_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
