# Cross-compiling the Windows build with MinGW-w64 (Debian package mingw-w64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(toolPrefix x86_64-w64-mingw32)
# The POSIX thread model of the compiler is the one Debian installs by default
# for C++; either works, as the program uses no threads.
find_program(CMAKE_C_COMPILER NAMES ${toolPrefix}-gcc-posix ${toolPrefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${toolPrefix}-g++-posix ${toolPrefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${toolPrefix}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${toolPrefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
