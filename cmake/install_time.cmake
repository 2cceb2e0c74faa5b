# Steps of a plain install (cmake --install) that depend on where it
# installs, which is known only while it runs: here CMAKE_INSTALL_PREFIX is
# the --prefix given then, and DESTDIR, when set, is put before it.

# Notes in `record` each folder of `folders` (relative to the prefix), each
# folder between it and the prefix, and the prefix and its parents, that
# does not exist yet, deepest first, so that `rmdir` can take them in the
# record's order. Folders an earlier install noted stay in the record while
# they exist.
function(RecordNewFolders record folders)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(missing "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
    foreach(folder IN LISTS earlier)
      if(IS_DIRECTORY "${folder}")
        list(APPEND missing "${folder}")
      endif()
    endforeach()
  endif()
  set(folder "${root}")
  while(NOT IS_DIRECTORY "${folder}")
    list(APPEND missing "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  foreach(relative IN LISTS folders)
    set(folder "${root}")
    string(REPLACE "/" ";" parts "${relative}")
    foreach(part IN LISTS parts)
      set(folder "${folder}/${part}")
      if(NOT IS_DIRECTORY "${folder}")
        list(APPEND missing "${folder}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES missing)
  # A folder sorts after every folder it lies in.
  list(SORT missing ORDER DESCENDING)
  list(JOIN missing "\n" text)
  if(text)
    string(APPEND text "\n")
  endif()
  file(WRITE "${record}" "${text}")
endfunction()

# Installs the desktop entry made from `template` (in `scratch`) into
# `entryFolder`, its Exec line naming the program in `binFolder` (both
# relative to the prefix) by its absolute path, quoted as the desktop entry
# format asks when the path holds a reserved character. A macro, so that
# file(INSTALL) adds the entry to the install's manifest.
macro(InstallDesktopEntry template scratch binFolder entryFolder)
  set(program "${CMAKE_INSTALL_PREFIX}/${binFolder}/velquist")
  if(program MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
    set(program "\"${program}\"")
    # The format's own escape of a backslash in a string value.
    string(REPLACE "\\" "\\\\" program "${program}")
  endif()
  set(DESKTOP_EXEC "${program}")
  configure_file("${template}" "${scratch}/velquist.desktop" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${entryFolder}" TYPE FILE
       FILES "${scratch}/velquist.desktop")
endmacro()
