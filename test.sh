#!/usr/bin/env bash
# Builds the watch and runs every test: unit, GL, platform and end-to-end
# tests, on a virtual display when there is no display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages "${BUILD_PACKAGES[@]}" libfreetype-dev fonts-dejavu-core \
  libgtest-dev libbenchmark-dev python3 xvfb xdotool imagemagick x11-utils faketime \
  mingw-w64 wine wine64

# The Windows build, from the same sources, to be run under Wine.
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j"$(nproc)"

# The Linux build with every test.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release \
  -DVELQUIST_WINDOWS_EXE="$(pwd)/build-windows/velquist.exe"
cmake --build build-test -j"$(nproc)"

if ! display_works; then
  start_virtual_display
fi
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 300
