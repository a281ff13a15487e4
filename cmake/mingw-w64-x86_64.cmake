# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (posix thread model, so
# std::thread and std::mutex work). Libraries for the target are looked up only below the
# MinGW sysroot and the folders listed in CMAKE_PREFIX_PATH, never in the build machine's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TAVREL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAVREL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TAVREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Prefixes of libraries built for the target (zstd, Qt): searched like the sysroot.
if(TAVREL_MINGW_ROOTS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TAVREL_MINGW_ROOTS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVREL_MINGW_ROOTS)
