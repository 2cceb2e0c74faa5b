#!/usr/bin/env bash
# What the screen saver costs, against a windowed build measured in the same
# run: the CPU time (every thread, from /proc) over 10 s, after 3 s of
# start, of BASELINE in its own window, of PROGRAM as a saver drawing on a
# window of HOST_WINDOW's (792 x 573, the windowed program's client area), and
# of PROGRAM in its own window; ROUNDS rounds of the three, on a virtual
# display of its own.
#
#   bench/saver_cpu.sh BASELINE PROGRAM HOST_WINDOW [ROUNDS]
#
# e.g. bench/saver_cpu.sh old/velquist build-test/velquist build-test/tests/host_window
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 BASELINE PROGRAM HOST_WINDOW [ROUNDS]" >&2; exit 2; }
baseline=$1 program=$2 host=$3 rounds=${4:-2}
cd "$(dirname "$0")/.."
read -r number server < <(scripts/start_xvfb.sh -screen 0 1280x1024x24)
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

for round in $(seq "$rounds"); do
  "$baseline" & echo "round $round  baseline, its window:   $(measure $!) CPU-s per 10 s"
  coproc HOST { "$host" 792 573; }
  read -r -u "${HOST[0]}" window
  "$program" --window-id "$window" &
  echo "round $round  program, saver:         $(measure $!) CPU-s per 10 s"
  echo destroy >&"${HOST[1]}"
  eval "exec ${HOST[1]}>&-"  # the host ends at the end of its input
  wait "$HOST_PID" 2>/dev/null || true
  "$program" & echo "round $round  program, its window:    $(measure $!) CPU-s per 10 s"
done
