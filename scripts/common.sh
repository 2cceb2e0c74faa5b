# Shared by run.sh and test.sh: install missing Debian packages and make sure
# there is an X display to draw on.

# Installs those of the named Debian packages that are not installed yet,
# through sudo when not running as root.
install_missing_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Packages the program needs to build.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev
                libgl1-mesa-dri libx11-dev)

# Packages the program needs at run time beyond the libraries of the build:
# the X core fonts that SDL's message boxes draw their text with.
RUN_PACKAGES=(xfonts-base)

# True when $DISPLAY names an X server that answers.
display_works() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Starts Xvfb on a free display number and exports DISPLAY; the server is
# stopped when the calling script exits. Xvfb writes its display number
# (-displayfd) once it listens on every socket of that number, and ends
# without writing when another server holds one of them. That another server
# answers on the number proves nothing: clients connect through the abstract
# socket first, which a server of another file system on this machine (a
# chroot's, a container's) may hold with no lock file here. Under -displayfd
# Xvfb writes no lock file either; its socket shows that the number is taken.
start_virtual_display() {
  local number=90 ready shown
  ready=$(mktemp)
  while [ $number -lt 140 ]; do
    if [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; then
      number=$((number + 1))
      continue
    fi
    : >"$ready"
    Xvfb ":${number}" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    local tries=0
    while [ ! -s "$ready" ] && kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null && [ $tries -lt 300 ]; do
      tries=$((tries + 1))
      sleep 0.1
    done
    shown=$(cat "$ready")
    if [ "$shown" = "$number" ] && kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null; then
      rm -f "$ready"
      trap 'kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null' EXIT
      export DISPLAY=":${number}"
      echo "Started a virtual display on ${DISPLAY}"
      return 0
    fi
    kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    number=$((number + 1))
  done
  rm -f "$ready"
  echo "error: could not start Xvfb" >&2
  return 1
}
