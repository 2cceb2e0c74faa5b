# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icon land where desktops look for them.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_layout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/velquist share/applications/velquist.desktop
             share/icons/hicolor/256x256/apps/velquist.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/velquist.desktop entry)
foreach(line "Exec=velquist" "Icon=velquist" "Name=Velquist by Orvella")
  string(FIND "${entry}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
message(STATUS "installed layout is complete")
