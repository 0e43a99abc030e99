# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads).
#
# The Windows libraries come from a private prefix that scripts/setup.sh builds: <source>/.deps/win
# by default, or the folder named by VELMORA_WIN_PREFIX (environment or cache variable). Only the
# compiler's own folder and that prefix are searched, so nothing built for Linux is ever found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Optimised as the Linux build is (-O2): at -O3 this GCC 12 warns falsely (-Wrestrict) inside
# std::string's concatenation.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Release flags")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Release flags")

if(NOT VELMORA_WIN_PREFIX)
  if(DEFINED ENV{VELMORA_WIN_PREFIX})
    set(VELMORA_WIN_PREFIX "$ENV{VELMORA_WIN_PREFIX}")
  else()
    set(VELMORA_WIN_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.deps/win")
  endif()
endif()
get_filename_component(VELMORA_WIN_PREFIX "${VELMORA_WIN_PREFIX}" ABSOLUTE)
set(VELMORA_WIN_PREFIX "${VELMORA_WIN_PREFIX}" CACHE PATH "The Windows dependencies' prefix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${VELMORA_WIN_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The header-only libraries (Debian's headers, linked into the prefix) have no package files
# usable here: ours describe them.
foreach(package fmt spdlog tomlplusplus)
  set(${package}_DIR "${CMAKE_CURRENT_LIST_DIR}/win-deps/${package}")
endforeach()
