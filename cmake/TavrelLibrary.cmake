# tavrel_platform_sources(VAR)
# Drops from the list VAR the files of the other system: FooWin32.cpp is built for Windows
# only, FooPosix.cpp everywhere else. They are the one seam between the code and the system.
function(tavrel_platform_sources var)
  set(list ${${var}})
  if(WIN32)
    list(FILTER list EXCLUDE REGEX "Posix\\.cpp$")
  else()
    list(FILTER list EXCLUDE REGEX "Win32\\.cpp$")
  endif()
  set(${var} ${list} PARENT_SCOPE)
endfunction()

# tavrel_library(NAME SOURCES file... [PUBLIC dep...] [PRIVATE dep...])
# One static library per subsystem: its sources are listed in src/<name>/CMakeLists.txt, its
# public headers live in src/<name>/include/<name>/. A library sees only the headers of the
# libraries it links, so the dependency direction is enforced by the build. PUBLIC are the
# libraries its public headers include; everything else it uses is PRIVATE. The list names
# both FooPosix.cpp and FooWin32.cpp; only the one of the target system is built.
function(tavrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(sources ${ARG_SOURCES})
  tavrel_platform_sources(sources)
  add_library(tavrel_${name} STATIC ${sources})
  target_include_directories(tavrel_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(tavrel_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  add_library(tavrel::${name} ALIAS tavrel_${name})
endfunction()

# tavrel_windows_resources(TARGET DESCRIPTION)
# On Windows, gives the program TARGET its resources, compiled by the cross toolchain's
# windres: the icon (data/windows/tavrel.ico, drawn by scripts/make-icon.py), a manifest
# (long paths, per-monitor DPI awareness) and version information from the project's version.
function(tavrel_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(TAVREL_RC_NAME ${target})
  set(TAVREL_RC_FILE ${target}.exe)
  set(TAVREL_RC_DESCRIPTION "${description}")
  set(TAVREL_RC_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
  set(TAVREL_RC_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
  set(TAVREL_RC_ICON ${PROJECT_SOURCE_DIR}/data/windows/tavrel.ico)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(TAVREL_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/tavrel.manifest.in ${TAVREL_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${TAVREL_RC_ICON} ${TAVREL_RC_MANIFEST})
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
endfunction()
