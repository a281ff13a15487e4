# The libraries of other projects, as targets tavrel::zstd, tavrel::spng, tavrel::zlib,
# tavrel::simpleini, tavrel::cli11 and tavrel::json (and tavrel::zip, tavrel::sha256 below).
#
# Linux: Debian's packages through pkg-config or their CMake files (SimpleIni built against
# ICU).
# Windows (cross build): zstd and libspng (with the zlib it needs) are the static libraries
# that scripts/build-mingw-deps.sh builds from Debian's source packages, found through
# TAVREL_MINGW_ROOTS. SimpleIni, CLI11 and nlohmann-json are headers only: Debian's copies
# are copied alone into the build tree, so the build machine's /usr/include never comes on
# the include path. SimpleIni uses its Win32 conversion there.

# tavrel_copy_headers(TARGET SOURCE...): an interface target whose include folder holds only
# the given header files or folders of /usr/include.
function(tavrel_copy_headers target)
  set(header_dir ${CMAKE_BINARY_DIR}/third_party/${target})
  foreach(name ${ARGN})
    set(found found-NOTFOUND)
    find_file(found ${name} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT found)
      message(FATAL_ERROR "/usr/include/${name} not found (Debian's headers for the Windows build)")
    endif()
    unset(found CACHE)
    file(COPY /usr/include/${name} DESTINATION ${header_dir})
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${header_dir})
endfunction()

if(WIN32)
  find_path(TAVREL_ZSTD_INCLUDE_DIR zstd.h REQUIRED)
  find_library(TAVREL_ZSTD_LIBRARY NAMES libzstd.a zstd REQUIRED)
  add_library(tavrel_zstd INTERFACE)
  target_include_directories(tavrel_zstd INTERFACE ${TAVREL_ZSTD_INCLUDE_DIR})
  target_link_libraries(tavrel_zstd INTERFACE ${TAVREL_ZSTD_LIBRARY})

  find_path(TAVREL_SPNG_INCLUDE_DIR spng.h REQUIRED)
  find_library(TAVREL_SPNG_LIBRARY NAMES libspng.a REQUIRED)
  find_library(TAVREL_ZLIB_LIBRARY NAMES libz.a REQUIRED)
  add_library(tavrel_spng INTERFACE)
  target_include_directories(tavrel_spng INTERFACE ${TAVREL_SPNG_INCLUDE_DIR})
  target_link_libraries(tavrel_spng INTERFACE ${TAVREL_SPNG_LIBRARY} ${TAVREL_ZLIB_LIBRARY})
  # Without SPNG_STATIC spng.h declares its functions as imported from a DLL.
  target_compile_definitions(tavrel_spng INTERFACE SPNG_STATIC)
  # The zlib libspng links, for its checksum function.
  find_path(TAVREL_ZLIB_INCLUDE_DIR zlib.h REQUIRED)
  add_library(tavrel_zlib INTERFACE)
  target_include_directories(tavrel_zlib INTERFACE ${TAVREL_ZLIB_INCLUDE_DIR})
  target_link_libraries(tavrel_zlib INTERFACE ${TAVREL_ZLIB_LIBRARY})

  tavrel_copy_headers(tavrel_simpleini SimpleIni.h)
  tavrel_copy_headers(tavrel_cli11 CLI)
  tavrel_copy_headers(tavrel_json nlohmann)
  # SI_NO_MBCS: case-blind look-ups of UTF-8 keys compare ASCII letters only, as on Linux.
  # SI_IMPLEMENTATION: Debian's header keeps the template bodies behind it (its own library
  # holds them for Linux), so every user compiles them, as the upstream header does.
  target_compile_definitions(tavrel_simpleini INTERFACE SI_CONVERT_WIN32 SI_NO_MBCS SI_IMPLEMENTATION)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  pkg_check_modules(SIMPLEINI REQUIRED IMPORTED_TARGET simpleini)
  add_library(tavrel_zstd INTERFACE)
  target_link_libraries(tavrel_zstd INTERFACE PkgConfig::ZSTD)
  pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
  add_library(tavrel_spng INTERFACE)
  target_link_libraries(tavrel_spng INTERFACE PkgConfig::SPNG)
  pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
  add_library(tavrel_zlib INTERFACE)
  target_link_libraries(tavrel_zlib INTERFACE PkgConfig::ZLIB)
  find_package(CLI11 CONFIG REQUIRED)
  add_library(tavrel_cli11 INTERFACE)
  target_link_libraries(tavrel_cli11 INTERFACE CLI11::CLI11)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
  add_library(tavrel_json INTERFACE)
  target_link_libraries(tavrel_json INTERFACE nlohmann_json::nlohmann_json)
  add_library(tavrel_simpleini INTERFACE)
  target_link_libraries(tavrel_simpleini INTERFACE PkgConfig::SIMPLEINI)
  target_compile_definitions(tavrel_simpleini INTERFACE SI_CONVERT_ICU)
endif()

# Mod packs, where libzip is found, as tavrel::zip and tavrel::sha256: on Linux Debian's libzip
# through pkg-config and OpenSSL's libcrypto for SHA-256; on Windows the static libzip that
# scripts/build-mingw-deps.sh builds (deflate through the zlib above) and the system's BCrypt.
set(TAVREL_WITH_MODPACK OFF)
if(WIN32)
  find_path(TAVREL_LIBZIP_INCLUDE_DIR zip.h)
  find_library(TAVREL_LIBZIP_LIBRARY NAMES libzip.a)
  if(TAVREL_LIBZIP_INCLUDE_DIR AND TAVREL_LIBZIP_LIBRARY)
    add_library(tavrel_zip INTERFACE)
    target_include_directories(tavrel_zip INTERFACE ${TAVREL_LIBZIP_INCLUDE_DIR})
    # advapi32: libzip's random numbers for the names of its temporary files.
    target_link_libraries(tavrel_zip INTERFACE ${TAVREL_LIBZIP_LIBRARY} tavrel_zlib advapi32)
    add_library(tavrel_sha256 INTERFACE)
    target_link_libraries(tavrel_sha256 INTERFACE bcrypt)
    set(TAVREL_WITH_MODPACK ON)
  endif()
else()
  pkg_check_modules(LIBZIP IMPORTED_TARGET libzip)
  find_package(OpenSSL COMPONENTS Crypto)
  if(LIBZIP_FOUND AND OpenSSL_FOUND)
    add_library(tavrel_zip INTERFACE)
    target_link_libraries(tavrel_zip INTERFACE PkgConfig::LIBZIP)
    add_library(tavrel_sha256 INTERFACE)
    target_link_libraries(tavrel_sha256 INTERFACE OpenSSL::Crypto)
    set(TAVREL_WITH_MODPACK ON)
  endif()
endif()
if(TAVREL_WITH_MODPACK)
  add_library(tavrel::zip ALIAS tavrel_zip)
  add_library(tavrel::sha256 ALIAS tavrel_sha256)
else()
  message(STATUS "libzip (or on Linux OpenSSL) not found: mod packs are left out")
endif()
add_library(tavrel::zstd ALIAS tavrel_zstd)
add_library(tavrel::spng ALIAS tavrel_spng)
add_library(tavrel::zlib ALIAS tavrel_zlib)
add_library(tavrel::simpleini ALIAS tavrel_simpleini)
add_library(tavrel::cli11 ALIAS tavrel_cli11)
add_library(tavrel::json ALIAS tavrel_json)
