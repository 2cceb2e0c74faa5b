# What installing puts in place, and the packages CPack makes of it:
#   cmake --build <build> --target package
# gives velquist_<version>_<arch>.deb from the Linux build and
# velquist-<version>-win64.zip from the MinGW build, both with the version
# of project().
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME velquist)
set(CPACK_PACKAGE_VENDOR Orvella)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive 3D mechanical watch")
# The Debian package's long description, as dpkg and apt show it.
set(CPACK_PACKAGE_DESCRIPTION
    "Velquist by Orvella draws a mechanical pocket watch with OpenGL: a
mirror-like case, a translucent crystal, a dial whose hands show the local
time, and a train of eight gear wheels turning behind the dial. The watch
sways on its own until you take it with the mouse to turn it, bring it
nearer or move it sideways. The keys W, L, F and C switch wireframe,
lighting, the dial and the case.")
set(CPACK_STRIP_FILES ON)
# Who answers for the packages: the Debian package's Maintainer and the
# signature of its changelog. The default is the address the project's
# maintainers commit under.
set(VELQUIST_MAINTAINER "Orvella <maintainers@users.noreply.c-seed-81640d14.example>"
    CACHE STRING "Name and e-mail address of the packages' maintainer")

if(WIN32)
  # The zip holds one folder with the program, the same program as a screen
  # saver (velquist.scr) and a short README.txt.
  install(TARGETS velquist RUNTIME DESTINATION .)
  # A copy of the installed (so, when packaged, stripped) program.
  install(CODE "file(COPY_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/velquist.exe\"
                               \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/velquist.scr\")")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in
                 ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
else()
  set(generated ${PROJECT_BINARY_DIR}/generated)
  # Where the Debian package puts everything (CPack's default for it).
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

  # The AppStream metadata, with the screenshot when there is an address
  # software centres can fetch it from.
  set(VELQUIST_SCREENSHOT_URL "" CACHE STRING
      "Web address of docs/screenshot.png for the AppStream metadata (none: no screenshot)")
  set(METAINFO_SCREENSHOTS "")
  if(VELQUIST_SCREENSHOT_URL)
    string(CONCAT METAINFO_SCREENSHOTS
           "  <screenshots>\n"
           "    <screenshot type=\"default\">\n"
           "      <caption>The watch, swaying on its own after start</caption>\n"
           "      <image>${VELQUIST_SCREENSHOT_URL}</image>\n"
           "    </screenshot>\n"
           "  </screenshots>\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/assets/com.orvella.velquist.metainfo.xml.in
                 ${generated}/com.orvella.velquist.metainfo.xml @ONLY)

  # The manual page and Debian's changelog, compressed as Debian keeps them
  # (gzip -9n: best compression, no name or time stamp in the file).
  configure_file(${PROJECT_SOURCE_DIR}/docs/velquist.6.in ${generated}/velquist.6 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian-changelog.in ${generated}/changelog @ONLY)
  foreach(name velquist.6 changelog)
    add_custom_command(
      OUTPUT ${generated}/${name}.gz
      COMMAND gzip -9nkf ${generated}/${name}
      DEPENDS ${generated}/${name}
      COMMENT "Compressing ${name}")
  endforeach()
  add_custom_target(compressed_docs ALL
                    DEPENDS ${generated}/velquist.6.gz ${generated}/changelog.gz)

  # An install by hand puts the program in bin/ (component "program"). The
  # Debian package puts it in /usr/games, where Debian keeps games and toys,
  # and adds Debian's changelog and copyright files (component "debian",
  # which a plain install leaves out). The package is made of "debian" and
  # of the files both share, which stay in CMake's default component.
  # A plain install first notes which of the folders it fills do not exist
  # yet, in install_folders.txt beside install_manifest.txt, so that an
  # uninstall can remove them again after the files (see the README).
  file(GLOB iconFolders RELATIVE ${PROJECT_SOURCE_DIR}/assets/icons
       ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/*/apps)
  set(installFolders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/applications
      ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_MANDIR}/man6
      ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  foreach(folder IN LISTS iconFolders)
    list(APPEND installFolders ${CMAKE_INSTALL_DATADIR}/icons/${folder})
  endforeach()
  install(CODE "include(${PROJECT_SOURCE_DIR}/cmake/install_time.cmake)
                RecordNewFolders(${PROJECT_BINARY_DIR}/install_folders.txt \"${installFolders}\")"
          COMPONENT program)
  install(TARGETS velquist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(TARGETS velquist RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${generated}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

  # The XScreenSaver hack: a link to the program in the folder where the
  # daemon looks for hacks, and the settings file its settings dialog reads.
  set(hackLinks ${generated}/hack)
  file(MAKE_DIRECTORY ${hackLinks}/program ${hackLinks}/debian)
  file(CREATE_LINK ../../${CMAKE_INSTALL_BINDIR}/velquist ${hackLinks}/program/velquist SYMBOLIC)
  file(CREATE_LINK ../../games/velquist ${hackLinks}/debian/velquist SYMBOLIC)
  install(FILES ${hackLinks}/program/velquist DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
          COMPONENT program)
  install(FILES ${hackLinks}/debian/velquist DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
          COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES packaging/velquist.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  # MATE's and Xfce's screen savers list the hacks that have an entry with
  # Categories=Screensaver in applications/screensavers/, as Debian's hack
  # packages ship them; the package's names the installed hack.
  set(HACK_EXEC ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/velquist)
  configure_file(packaging/velquist-screensaver.desktop.in ${generated}/debian/screensavers/velquist.desktop
                 @ONLY)
  install(FILES ${generated}/debian/screensavers/velquist.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers COMPONENT debian EXCLUDE_FROM_ALL)

  # The desktop entry starts the program by its absolute path: the folder
  # it is in need not be on the PATH of whoever starts it (root's PATH on
  # Debian has no /usr/games). The package's entry names /usr/games; a plain
  # install's names the bin/ of the prefix it installs into, which is known
  # only when it runs (cmake --install --prefix).
  set(desktopEntry ${PROJECT_SOURCE_DIR}/assets/velquist.desktop.in)
  set(DESKTOP_EXEC ${CPACK_PACKAGING_INSTALL_PREFIX}/games/velquist)
  configure_file(${desktopEntry} ${generated}/debian/velquist.desktop @ONLY)
  install(FILES ${generated}/debian/velquist.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT debian EXCLUDE_FROM_ALL)
  install(CODE "include(${PROJECT_SOURCE_DIR}/cmake/install_time.cmake)
                InstallDesktopEntry(${desktopEntry} ${generated}/install
                                    ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/applications)"
          COMPONENT program)
  install(FILES ${generated}/com.orvella.velquist.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${generated}/velquist.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_DEBIAN_PACKAGE_NAME velquist)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELQUIST_MAINTAINER})
  # The package's architecture is the program's, from the compiler's target
  # (arm64 for an aarch64-linux-gnu cross build), not the build machine's,
  # which is what CPack would ask dpkg for.
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE targetArchitecture OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE architectureFound)
  if(NOT architectureFound EQUAL 0 OR NOT targetArchitecture)
    message(FATAL_ERROR "dpkg-architecture cannot name the Debian architecture of "
                        "${CMAKE_LIBRARY_ARCHITECTURE} (Debian package dpkg-dev)")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${targetArchitecture})
  # dpkg-shlibdeps, which CPack runs, looks up the libraries of that
  # architecture with its objdump when told it is the host's (see the file).
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_target.cmake)
  # The libraries the program links (GL, GLU, Xlib, libpng, the C++ runtime)
  # become its dependencies, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Neither can it see the libraries opened at run time: SDL, which the
  # layer loads when it starts (2.26 brought the last function it calls),
  # and libGL.so.1, which SDL opens for an OpenGL window on Wayland (on X11
  # the layer calls GLX itself, linked).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libsdl2-2.0-0 (>= 2.26.0)")
  # The failure message boxes draw their text with the X core fonts; without
  # them a box falls back to zenity or xmessage, then to standard error.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-base)
  # On Wayland the window's title bar comes from libdecor's plugin.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | x11-utils, libdecor-0-plugin-1-cairo")
  # It is also a hack for XScreenSaver.
  set(CPACK_DEBIAN_PACKAGE_ENHANCES xscreensaver)
endif()

include(CPack)
