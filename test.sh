#!/usr/bin/env bash
# Builds everything and runs every test: unit, GL, platform and end-to-end
# tests, on a virtual display when there is no display.
#
# The work comes in phases, each one short line below: a preset's build, a
# preset's tests, a script. Phases that do not need each other run side by
# side, each with its output in build-logs/<phase>.log; a phase that fails
# does not stop the others. The command ends with one line per phase (name,
# PASS or FAIL, minutes), the folders the failed end-to-end checks kept, and
# exits non-zero when any phase failed.
#
# A phase is `start <name> <command...>` in one of the waves below, and its
# name in that wave's `finish` line; the wave after it starts once every
# phase of the wave has ended. A preset's phases are
# `start <preset>-build configure_and_build <preset>` and
# `start <preset> test_preset <preset>` in the next wave.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_package_groups build run virtual-display tests windows packages desktops fuzzing web || exit 1
# npm for the web page's tests: Debian's, unless the machine has another
# (Node.js's own packages carry theirs, and conflict with Debian's).
if ! command -v npm >/dev/null; then
  install_package_groups npm || exit 1
fi
# The arm64 cross build's packages, before anything is built: adding the
# architecture brings the machine's own copies of the same libraries to the
# same versions. Where no arm64 archive can be reached, the arm64 phases are
# left out and say so, except under CI, where they must run.
arm64=yes
if ! install_package_groups arm64; then
  if [ -n "${CI:-}" ]; then
    echo "error: the arm64 packages of scripts/packages.txt cannot be installed" >&2
    exit 1
  fi
  echo "The arm64 packages of scripts/packages.txt cannot be installed: the arm64 phases are left out"
  arm64=no
fi
if ! display_works; then
  start_virtual_display || exit 1
fi

jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"
touch "$logs/.started"  # what the failed checks kept since: newer than this
declare -A phasePid phaseStart phaseResult
phaseOrder=()

# configure_and_build PRESET: the preset's configure and build.
configure_and_build() {
  cmake --preset "$1" && cmake --build --preset "$1" -j"$jobs"
}

# test_preset PRESET [ctest options...]: configures the preset again (so
# that it sees what the phases before it built: the Windows build's tests
# are registered only where its .exe exists) and runs its tests. A test
# that fails, fails the phase; under CI (CI set) the failed tests are run
# once more, so that one slow moment of a shared machine does not lose the
# whole run, and the phase's closing line names every test that needed it
# ($logs/PRESET.retried), so that no flaky test goes unseen.
test_preset() {
  local preset=$1 folder
  shift
  cmake --preset "$preset" >/dev/null || return 1
  ctest --preset "$preset" -j"$jobs" "$@" && return 0
  [ -n "${CI:-}" ] || return 1
  folder=$(binary_folder "$preset")
  [ -f "$folder/Testing/Temporary/LastTestsFailed.log" ] || return 1
  cut -d: -f2- "$folder/Testing/Temporary/LastTestsFailed.log" | tr '\n' ' ' >"$logs/$preset.retried"
  echo "== the failed tests once more: $(cat "$logs/$preset.retried")"
  ctest --preset "$preset" -j"$jobs" --rerun-failed "$@"
}

# binary_folder PRESET: the build folder CMakePresets.json gives the preset.
binary_folder() {
  python3 -c 'import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
preset = presets[sys.argv[1]]
while "binaryDir" not in preset:
    preset = presets[preset["inherits"]]
print(preset["binaryDir"].replace("${sourceDir}/", ""))' "$1"
}

# niced COMMAND...: runs a command, and all it starts, at a lower priority.
niced() {
  renice -n 10 -p "$BASHPID" >/dev/null
  "$@"
}

# start NAME COMMAND...: runs a phase in the background, its output in its log.
start() {
  local name=$1
  shift
  phaseOrder+=("$name")
  phaseStart[$name]=$(date +%s)
  echo "== $name: started (log: $logs/$name.log)"
  rm -f "$logs/$name.end" "$logs/$name.retried"
  (
    "$@"
    status=$?
    date +%s >"$logs/$name.end"  # when it ended, which finish may learn later
    exit $status
  ) >"$logs/$name.log" 2>&1 </dev/null &
  phasePid[$name]=$!
}

# finish NAME...: waits for those phases; prints each one's result, and for
# one that failed the failures its log names (a check's FAIL line, a failed
# test, a compiler's error) and its last lines. Returns non-zero when one
# failed.
finish() {
  local name status failed=0
  for name in "$@"; do
    wait "${phasePid[$name]}"
    status=$?
    local ended minutes
    ended=$(cat "$logs/$name.end" 2>/dev/null || date +%s)
    minutes=$(awk -v s=$((ended - phaseStart[$name])) 'BEGIN { printf "%.1f", s / 60 }')
    if [ $status -eq 0 ]; then
      phaseResult[$name]="PASS $minutes min"
      if [ -s "$logs/$name.retried" ]; then
        phaseResult[$name]+=" (on a second try: $(cat "$logs/$name.retried"))"
      fi
    else
      phaseResult[$name]="FAIL $minutes min (exit $status, log: $logs/$name.log)"
      failed=1
      echo "== $name: the failures in its log, and its last lines"
      grep -E '^FAIL |\*\*\*(Failed|Timeout|Exception)|error:' "$logs/$name.log" | tail -n 40
      tail -n 15 "$logs/$name.log"
    fi
    echo "== $name: ${phaseResult[$name]}"
  done
  return $failed
}

# web_tests: the web page's tests in headless Chromium, playwright-core
# installed first from the tarball its lock file names.
web_tests() {
  npm ci --prefix tests/web --no-audit --no-fund && test_preset web
}

# The Windows build (to be run under Wine) and the web page beside the Linux
# test build.
start windows-build configure_and_build windows
start linux-test-build configure_and_build linux-test
start web-build configure_and_build web
finish windows-build linux-test-build web-build

# The Linux build's tests, the Windows build's checks among them, and the
# web page's tests (its pictures compared with the Linux build's), with the
# sanitizer, fuzzing and arm64 builds made beside them at a lower priority.
start linux-test test_preset linux-test
start web web_tests
start linux-asan-build niced configure_and_build linux-asan
start linux-fuzz-build niced configure_and_build linux-fuzz
arm64Phases=()
[ $arm64 = yes ] && start linux-arm64-build niced configure_and_build linux-arm64 && arm64Phases=(linux-arm64-build)
finish linux-test web linux-asan-build linux-fuzz-build "${arm64Phases[@]}"

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer,
# leak checking on: any report fails the phase. Beside it the fuzz targets
# (clang's libFuzzer), 30 s each, failing on any finding.
start linux-asan test_preset linux-asan
start linux-fuzz test_preset linux-fuzz
finish linux-asan linux-fuzz

# The arm64 build's tests under qemu's user-mode emulator, its package made
# and checked: last and alone, as the emulator takes whatever the machine
# has (on two cores beside the sanitizer run, the latter's end-to-end runs
# were the slower for it).
if [ $arm64 = yes ]; then
  start linux-arm64 test_preset linux-arm64
  finish linux-arm64
fi

echo
echo "Phases:"
failed=0
for name in "${phaseOrder[@]}"; do
  printf '  %-18s %s\n' "$name" "${phaseResult[$name]}"
  case ${phaseResult[$name]} in FAIL*) failed=1 ;; esac
done
kept=$(find build-* -name FAILED -newer "$logs/.started" -printf '%h\n' 2>/dev/null | sort)
if [ -n "$kept" ]; then
  echo "Logs and screenshots of the failed end-to-end checks:"
  sed 's/^/  /' <<<"$kept"
fi
exit $failed
