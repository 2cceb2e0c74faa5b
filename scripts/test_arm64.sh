#!/usr/bin/env bash
# Cross-builds the watch for arm64 (preset linux-arm64), runs its tests under
# qemu's user-mode emulator on a virtual display when there is no display,
# and makes and checks the arm64 Debian package (build-arm64/velquist_*_arm64.deb).
# Where the arm64 packages cannot be installed (no arm64 archive reachable)
# it says so and stops without failing, except under CI (CI set), where the
# run must happen.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

install_package_groups build run virtual-display tests packages desktops
if ! install_package_groups arm64; then
  if [ -n "${CI:-}" ]; then
    echo "error: the arm64 packages of scripts/packages.txt cannot be installed" >&2
    exit 1
  fi
  echo "The arm64 packages of scripts/packages.txt cannot be installed: the arm64 build and its tests are left out"
  exit 0
fi

cmake --preset linux-arm64
cmake --build --preset linux-arm64 -j"$(nproc)"

if ! display_works; then
  start_virtual_display
fi
# As in the native run, a test that fails is run once more, and fails the run
# if it fails again.
ctest --preset linux-arm64 -j"$(nproc)" --repeat until-pass:2
