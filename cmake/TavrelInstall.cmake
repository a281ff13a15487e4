# `cmake --install build [--prefix DIR]`: the programs, a desktop entry and an icon.
#
# Tavrel keeps its own files (Tavrel.ini, temppacks/, Plugins/ ...) in the folder of its
# executable, so the programs go to a folder of their own, <prefix>/lib/tavrel, that the user
# must be able to write; <prefix>/bin gets links to them. The default prefix is therefore the
# user's ~/.local rather than /usr/local.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(TAVREL_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/tavrel)
set(tavrel_programs tavrel-cli)
if(TAVREL_BUILD_SHELL)
  list(APPEND tavrel_programs tavrel)
endif()
install(TARGETS ${tavrel_programs} RUNTIME DESTINATION ${TAVREL_INSTALL_PROGRAM_DIR})

# Links in <prefix>/bin, made at install time so that --prefix is honoured.
foreach(program ${tavrel_programs})
  install(CODE "
    set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin_dir}\")
    file(CREATE_LINK \"../${TAVREL_INSTALL_PROGRAM_DIR}/${program}\" \"\${bin_dir}/${program}\"
         SYMBOLIC)
    message(STATUS \"Installing: \${bin_dir}/${program} -> ../${TAVREL_INSTALL_PROGRAM_DIR}/${program}\")
  ")
endforeach()

if(TAVREL_BUILD_SHELL)
  # The desktop entry names the installed program by its full path (Exec), which is known
  # only at install time.
  install(CODE "
    set(TAVREL_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${TAVREL_INSTALL_PROGRAM_DIR}/tavrel\")
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tavrel.desktop\")
    configure_file(\"${PROJECT_SOURCE_DIR}/data/tavrel.desktop.in\" \"\${entry}\" @ONLY)
    message(STATUS \"Installing: \${entry}\")
  ")
  install(FILES data/tavrel.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
