# 64-bit Windows with Debian's mingw-w64 (the posix thread model), against the libraries scripts/windows
# builds: VANTOREL_WINDOWS_DIR (a CMake variable, else the environment, else the script's default) is its
# cache, and the libraries lie in its prefix/.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_host}-windres)
set(CMAKE_AR ${_host}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_host}-ranlib CACHE FILEPATH "")

if(NOT VANTOREL_WINDOWS_DIR)
    if(DEFINED ENV{VANTOREL_WINDOWS_DIR})
        set(VANTOREL_WINDOWS_DIR "$ENV{VANTOREL_WINDOWS_DIR}")
    else()
        set(VANTOREL_WINDOWS_DIR /var/cache/vantorel/windows)
    endif()
endif()
# Try-compile projects see the same cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTOREL_WINDOWS_DIR)
set(VANTOREL_WINDOWS_PREFIX "${VANTOREL_WINDOWS_DIR}/prefix")

# Libraries and headers from the mingw sysroot and the cache only, never the machine's own; programs (the
# host Qt tools among them) from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_host} "${VANTOREL_WINDOWS_PREFIX}")
set(CMAKE_PREFIX_PATH "${VANTOREL_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (FFmpeg, libmpv) reads the cache's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "${VANTOREL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
