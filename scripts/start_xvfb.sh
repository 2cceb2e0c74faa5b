#!/bin/sh
# Starts an Xvfb of the caller's own and prints its display number and process
# id on one line ("17 4242") once it accepts clients; the caller stops it (a
# SIGTERM lets Xvfb remove its socket). Used by run.sh and test.sh (through
# scripts/common.sh), by the end-to-end harness and by the layer's tests that
# need servers unlike the test display.
#
#   scripts/start_xvfb.sh [Xvfb options...]    e.g. -screen 0 1024x768x24 -noreset
#
# The server picks its display number itself (-displayfd): it takes the first
# number all of whose sockets it can bind and writes the number only then, so
# the number it writes is always its own. Whether some server answers on a
# number proves nothing: clients connect through the abstract socket first,
# which a server of another file system on this machine (a chroot's, a
# container's) may hold with no lock file or socket file here; binding it is
# the only test that sees such a server. Under -displayfd Xvfb writes no lock
# file either.
#
# The server's output goes nowhere, so that a caller reading this script's
# output reaches its end. Prints nothing and exits with 1 when no server
# accepts clients within $XVFB_WAIT seconds (30 unless set: the end-to-end
# harness stretches it on a slow machine).
ready=$(mktemp) || exit 1
Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$ready" </dev/null >/dev/null 2>&1 &
server=$!
tries=0
limit=$(( ${XVFB_WAIT:-30} * 10 ))
while [ ! -s "$ready" ] && kill -0 "$server" 2>/dev/null && [ $tries -lt $limit ]; do
  tries=$((tries + 1))
  sleep 0.1
done
number=$(cat "$ready")
rm -f "$ready"
if [ -n "$number" ] && kill -0 "$server" 2>/dev/null; then
  echo "$number $server"
  exit 0
fi
kill "$server" 2>/dev/null
echo "error: Xvfb did not accept clients within ${XVFB_WAIT:-30} s" >&2
exit 1
