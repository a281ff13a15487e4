# The libraries of other projects, as targets tavrel::zstd and tavrel::simpleini.
#
# Linux: Debian's packages through pkg-config (SimpleIni built against ICU).
# Windows (cross build): zstd is the static library that scripts/build-mingw-deps.sh builds
# from Debian's libzstd source package, found through TAVREL_MINGW_ROOTS; SimpleIni is one
# header, copied alone into the build tree so the build machine's /usr/include never comes
# on the include path, and uses its Win32 conversion.
if(WIN32)
  find_path(TAVREL_ZSTD_INCLUDE_DIR zstd.h REQUIRED)
  find_library(TAVREL_ZSTD_LIBRARY NAMES libzstd.a zstd REQUIRED)
  add_library(tavrel_zstd INTERFACE)
  target_include_directories(tavrel_zstd INTERFACE ${TAVREL_ZSTD_INCLUDE_DIR})
  target_link_libraries(tavrel_zstd INTERFACE ${TAVREL_ZSTD_LIBRARY})

  find_file(TAVREL_SIMPLEINI_HEADER SimpleIni.h PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(header_dir ${CMAKE_BINARY_DIR}/third_party/simpleini)
  configure_file(${TAVREL_SIMPLEINI_HEADER} ${header_dir}/SimpleIni.h COPYONLY)
  add_library(tavrel_simpleini INTERFACE)
  target_include_directories(tavrel_simpleini SYSTEM INTERFACE ${header_dir})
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
  add_library(tavrel_simpleini INTERFACE)
  target_link_libraries(tavrel_simpleini INTERFACE PkgConfig::SIMPLEINI)
  target_compile_definitions(tavrel_simpleini INTERFACE SI_CONVERT_ICU)
endif()
add_library(tavrel::zstd ALIAS tavrel_zstd)
add_library(tavrel::simpleini ALIAS tavrel_simpleini)
