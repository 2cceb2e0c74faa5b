#!/usr/bin/env bash
# Builds the watch and starts it. With no display, runs it on a virtual one
# for a few seconds and saves a screenshot. With --web, builds the web page
# and serves it on 127.0.0.1 (port 8000, or the one given after --web).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

if [ "${1:-}" = "--web" ]; then
  port="${2:-8000}"
  case "$port" in
    ''|*[!0-9]*) echo "error: the port must be a number: $port" >&2; exit 2 ;;
  esac
  install_package_groups build web
  cmake --preset web >/dev/null
  cmake --build --preset web --target velquist -j"$(nproc)"
  echo "The watch is served at http://127.0.0.1:$port/velquist.html (Ctrl+C ends the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/page
fi

install_package_groups build run
cmake --preset linux >/dev/null
cmake --build --preset linux --target velquist -j"$(nproc)"

if display_works; then
  exec ./build/velquist
fi

install_package_groups virtual-display
start_virtual_display
./build/velquist &
program=$!
if ! window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velquist by Orvella$' | head -n 1) \
    || [ -z "$window" ]; then
  echo "error: the watch's window did not appear" >&2
  kill "$program" 2>/dev/null || true
  exit 1
fi
sleep 4
import -window "$window" build/screenshot.png
xdotool key Escape || true
# Give the watch five seconds to end on Escape; a program that does not is
# stopped, so the script never hangs.
for _ in $(seq 50); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill "$program" 2>/dev/null || true
wait "$program" || true
echo "No display here: the watch ran on a virtual display; screenshot saved to $(pwd)/build/screenshot.png"
