# tavrel_library(NAME SOURCES file... [PUBLIC dep...] [PRIVATE dep...])
# One static library per subsystem: its sources are listed in src/<name>/CMakeLists.txt, its
# public headers live in src/<name>/include/<name>/. A library sees only the headers of the
# libraries it links, so the dependency direction is enforced by the build. PUBLIC are the
# libraries its public headers include; everything else it uses is PRIVATE.
function(tavrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(tavrel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(tavrel_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(tavrel_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  add_library(tavrel::${name} ALIAS tavrel_${name})
endfunction()
