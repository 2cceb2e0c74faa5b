# Read by cpack as it makes a package (CPACK_PROJECT_CONFIG_FILE). For the
# Debian package, dpkg-shlibdeps takes the architecture whose library folders
# it searches first, and the objdump it reads the program with, from
# DEB_HOST_ARCH: set to the package's own, a cross-built program's
# dependencies are looked up among its own architecture's libraries
# (libgl1:arm64 and so on, written without the suffix) rather than found
# through whatever other folders the build machine's loader lists.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
