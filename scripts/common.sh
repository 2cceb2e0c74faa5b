# Shared by run.sh and test.sh: install the missing Debian packages of
# scripts/packages.txt and make sure there is an X display to draw on.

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
  add_foreign_architectures "$sudo" "${missing[@]}" || return 1
  apt_update_waiting $sudo || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" \
    install -y -q --no-install-recommends "${missing[@]}"
}

# How long to wait for another package manager (a desktop's automatic
# updates, say) to release apt's and dpkg's locks, in seconds.
APT_LOCK_WAIT=600

# apt-get update, waiting up to $APT_LOCK_WAIT s while another package
# manager holds the package lists' lock (apt-get's own lock timeout covers
# dpkg's lock only). Any other failure ends it at once. The arguments are
# the command to run apt-get through (sudo, or nothing).
apt_update_waiting() {
  local waited=0 output status
  while true; do
    output=$("$@" apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" update -q 2>&1)
    status=$?
    if [ $status -eq 0 ]; then
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to lock' <<<"$output" \
        || [ $waited -ge $APT_LOCK_WAIT ]; then
      echo "$output" >&2
      [ $waited -ge $APT_LOCK_WAIT ] && echo "error: apt's lock was still held after ${waited} s" >&2
      return $status
    fi
    [ $waited -eq 0 ] && echo "Waiting up to ${APT_LOCK_WAIT} s for another package manager to release apt's lock"
    sleep 5
    waited=$((waited + 5))
  done
}

# Adds to dpkg the foreign architectures that the named packages are given
# with ("libgl-dev:arm64"), those it does not have yet; the first argument is
# the command to run dpkg through ("sudo", or "" as root). The next apt-get
# update reads those architectures' package lists, and an install of their
# packages brings the build machine's own copies of the same libraries to the
# same versions (multiarch packages must match).
add_foreign_architectures() {
  local sudo=$1 package architecture
  shift
  for package in "$@"; do
    [[ $package == *:* ]] || continue
    architecture=${package##*:}
    if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
       ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      echo "Adding the foreign architecture $architecture to dpkg"
      $sudo dpkg --add-architecture "$architecture" || return 1
    fi
  done
}

# The packages of the named groups of scripts/packages.txt, one a line; fails
# on a group the file does not have.
packages_of() {
  awk -v wanted=" $* " '
    /^[[:space:]]*(#|$)/ { next }
    /^\[/ { group = $1; gsub(/[][]/, "", group); seen[group] = 1; next }
    index(wanted, " " group " ") { for (i = 1; i <= NF; i++) print $i }
    END {
      count = split(wanted, names, " ")
      for (i = 1; i <= count; i++) {
        if (!(names[i] in seen)) { print "error: no package group " names[i] > "/dev/stderr"; failed = 1 }
      }
      exit failed
    }' "$(dirname "${BASH_SOURCE[0]}")/packages.txt"
}

# Installs the missing packages of the named groups of scripts/packages.txt.
install_package_groups() {
  local packages
  packages=$(packages_of "$@") || return 1
  # shellcheck disable=SC2086 # one package name a word
  install_missing_packages $packages
}

# True when $DISPLAY names an X server that answers.
display_works() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Starts a virtual display of this script's own (scripts/start_xvfb.sh says
# how it picks its number) and exports DISPLAY; the server is stopped when the
# calling script exits.
start_virtual_display() {
  local started number
  started=$("$(dirname "${BASH_SOURCE[0]}")/start_xvfb.sh" -screen 0 1280x1024x24) || return 1
  read -r number VIRTUAL_DISPLAY_PID <<<"$started"
  trap 'kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null' EXIT
  export DISPLAY=":${number}"
  # A bare server has no desktop session, and so no session bus: D-Bus is
  # told so, instead of autolaunching a bus on it for the first program.
  export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
  echo "Started a virtual display on ${DISPLAY}"
}
