# Cross-compiling the Linux build for arm64 (Debian's crossbuild-essential-arm64
# and the :arm64 development packages of scripts/packages.txt):
#   cmake --preset linux-arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(toolTriplet aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${toolTriplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${toolTriplet}-g++ REQUIRED)

# The build's own programs (the resource embedder, the mesh generator) and the
# tests run through qemu's user-mode emulator, on the build machine's own root:
# its arm64 loader and C library are those of libc6:arm64, beside the other
# arm64 libraries in the multiarch folders. (Not -L /usr/aarch64-linux-gnu:
# the cross toolchain's loader there is another build of the C library than
# libc6:arm64's, and with the two mixed a program's first thread never
# starts.)
find_program(VELQUIST_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELQUIST_QEMU_AARCH64})

# Debian's multiarch layout: arm64 libraries in /usr/lib/aarch64-linux-gnu,
# their headers in /usr/include (shared) and /usr/include/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE ${toolTriplet})
set(CMAKE_FIND_ROOT_PATH /usr/${toolTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# pkg-config answers for arm64's .pc files, not for the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${toolTriplet}/pkgconfig:/usr/share/pkgconfig)
