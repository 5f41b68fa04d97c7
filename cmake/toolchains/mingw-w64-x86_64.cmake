# Cross build for 64-bit Windows with the MinGW-w64 g++ (POSIX threads, for std::thread and
# std::mutex), tests run under Wine.
#
#   cmake --workflow --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVIX_MINGW_TRIPLET}-windres)

# Only the cross toolchain's own headers and libraries; header-only dependencies come through
# cmake/TavixCrossPackages.cmake, never from the build machine's /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine (through wine-run.sh), in a prefix of the build tree (created on
# first use; a build made by a test passes its own TAVIX_WINE_PREFIX), so that a user's own Wine
# settings do not change the results.
find_program(TAVIX_WINE wine REQUIRED)
find_program(TAVIX_WINESERVER wineserver REQUIRED)
if(NOT TAVIX_WINE_PREFIX)
  set(TAVIX_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${TAVIX_WINE_PREFIX}")
