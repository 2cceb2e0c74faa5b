#!/usr/bin/env bash
# Builds the watch and runs every test: unit, GL, platform and end-to-end
# tests, on a virtual display when there is no display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_package_groups build run virtual-display tests windows packages desktops fuzzing web

# The Windows build, from the same sources, to be run under Wine.
cmake --preset windows
cmake --build --preset windows -j"$(nproc)"

# The Linux build with every test (it runs the Windows build's checks too).
cmake --preset linux-test
cmake --build --preset linux-test -j"$(nproc)"

if ! display_works; then
  start_virtual_display
fi
# The end-to-end runs drive real window managers, an xscreensaver daemon and
# Wine on a loaded machine, and now and then one of them is slow enough to
# miss a deadline (seen: Wine taking minutes over a screen-saver check on a
# new machine): a test that fails is run once more, and fails the run if it
# fails again.
ctest --preset linux-test -j"$(nproc)" --repeat until-pass:2

# The web page, and its tests in headless Chromium (playwright-core, the one
# npm package, at the version its lock file pins).
npm ci --prefix tests/web --no-audit --no-fund
cmake --preset web
cmake --build --preset web -j"$(nproc)"
ctest --preset web

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
# leak checking on: any report fails the run.
cmake --preset linux-asan
cmake --build --preset linux-asan -j"$(nproc)"
# LeakSanitizer checks for leaks at exit while the GL driver's threads are
# still ending, and its own tracer now and then crashes there ("Tracer caught
# signal 11", seen about once in a few hundred GL test processes under load):
# a test that fails is run once more, and fails the run if it fails again.
ctest --preset linux-asan -j"$(nproc)" --repeat until-pass:2

# The fuzz targets (clang's libFuzzer): each runs for 30 s and fails on any
# finding.
cmake --preset linux-fuzz
cmake --build --preset linux-fuzz -j"$(nproc)"
ctest --preset linux-fuzz -j"$(nproc)"
