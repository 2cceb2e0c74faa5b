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
# stopped when the calling script exits.
start_virtual_display() {
  local number=90
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
    number=$((number + 1))
  done
  Xvfb ":${number}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PID=$!
  trap 'kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null' EXIT
  export DISPLAY=":${number}"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null; then
      echo "error: could not start Xvfb on ${DISPLAY}" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "Started a virtual display on ${DISPLAY}"
}
