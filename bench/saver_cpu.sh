#!/usr/bin/env bash
# What the screen saver costs against XScreenSaver's own GL hack gears, each
# drawing as a hack on a window of HOST_WINDOW's of the same size, one after
# the other in each round: the CPU time (every thread, from /proc) over 10 s,
# after 3 s of start, with each hack's default frame delay; ROUNDS rounds on a
# virtual display of its own, WIDTH x HEIGHT (the host window fills it).
#
#   bench/saver_cpu.sh PROGRAM HOST_WINDOW [ROUNDS [WIDTH HEIGHT]]
#
# e.g. bench/saver_cpu.sh build-test/velquist build-test/tests/host_window 3 1280 1024
# GEARS names the hack to compare with (default /usr/libexec/xscreensaver/gears,
# Debian package xscreensaver-gl).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PROGRAM HOST_WINDOW [ROUNDS [WIDTH HEIGHT]]" >&2; exit 2; }
program=$1 host=$2 rounds=${3:-3} width=${4:-1280} height=${5:-1024}
gears=${GEARS:-/usr/libexec/xscreensaver/gears}
[ -x "$gears" ] || { echo "$0: no $gears (Debian package xscreensaver-gl)" >&2; exit 2; }
cd "$(dirname "$0")/.."
read -r number server < <(scripts/start_xvfb.sh -screen 0 "${width}x${height}x24")
trap 'kill "$server" 2>/dev/null || true' EXIT
export DISPLAY=:$number

cpuTicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU seconds the process $1 uses over 10 s, after 3 s; then it is ended.
measure() {
  sleep 3
  local before after
  before=$(cpuTicks "$1"); sleep 10; after=$(cpuTicks "$1")
  kill "$1"; wait "$1" 2>/dev/null || true
  echo "scale=2; ($after - $before) / $(getconf CLK_TCK)" | bc
}
# CPU seconds per 10 s of the hack "$@" drawing on a new host window.
onHostWindow() {
  coproc HOST { "$host" "$width" "$height"; }
  local window
  read -r -u "${HOST[0]}" window
  "$@" --window-id "$window" >/dev/null 2>&1 &
  measure $!
  echo destroy >&"${HOST[1]}"
  eval "exec ${HOST[1]}>&-"  # the host ends at the end of its input
  wait "$HOST_PID" 2>/dev/null || true
}

for round in $(seq "$rounds"); do
  g=$(onHostWindow "$gears")
  w=$(onHostWindow "$program")
  echo "round $round  ${width}x${height}  gears: $g CPU-s per 10 s  watch: $w CPU-s per 10 s" \
       " watch/gears: $(echo "scale=2; $w / $g" | bc)"
done
