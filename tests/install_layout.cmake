# Installs the build into a scratch prefix and checks that the program, its
# desktop entry, icons, AppStream metadata, manual page and XScreenSaver hack
# land where desktops, man and the screen saver daemon look for them, that
# the files only the Debian package carries stay out, and that the README's
# uninstall removes every file and folder the install made.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_layout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(paths bin/velquist share/applications/velquist.desktop
          share/metainfo/com.orvella.velquist.metainfo.xml share/man/man6/velquist.6.gz
          libexec/xscreensaver/velquist share/xscreensaver/config/velquist.xml)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND paths share/icons/hicolor/${size}x${size}/apps/velquist.png)
endforeach()
foreach(path IN LISTS paths)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
foreach(path games share/doc/velquist)
  if(EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "a plain install should not make ${path}")
  endif()
endforeach()
# The hack is the program itself, by a link.
file(READ_SYMLINK ${PREFIX}/libexec/xscreensaver/velquist hack)
if(NOT hack STREQUAL "../../bin/velquist")
  message(FATAL_ERROR "libexec/xscreensaver/velquist links to ${hack}, not ../../bin/velquist")
endif()
file(READ ${PREFIX}/share/applications/velquist.desktop entry)
foreach(line "Exec=${PREFIX}/bin/velquist" "Icon=velquist" "Name=Velquist by Orvella")
  string(FIND "${entry}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# The uninstall of the README: the files, then the folders the install made.
execute_process(
  COMMAND sh -c "xargs -d '\\n' rm -f < install_manifest.txt &&
                 xargs -r -d '\\n' rmdir --ignore-fail-on-non-empty < install_folders.txt"
  WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR EXISTS ${PREFIX})
  file(GLOB_RECURSE left LIST_DIRECTORIES true ${PREFIX}/*)
  message(FATAL_ERROR "the uninstall (exit code ${result}) left ${PREFIX} behind: ${left}")
endif()
message(STATUS "installed layout is complete, and the uninstall removes it")
