#!/usr/bin/env bash
# Builds the program if its build is not current and starts it on this
# desktop, as the user who ran this script. Root rights are used only to
# install missing Debian packages: run as a user, it asks sudo for that step
# alone; run through sudo, it starts the program as the user who called sudo
# (SUDO_USER), in that user's home and on that user's display. The build
# belongs to whoever owns the checkout.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$top/build/run}"

if [[ -z "${DISPLAY:-}" ]]; then
  echo "No X display: DISPLAY is not set. Run this from a desktop session (or under Xvfb)." >&2
  exit 1
fi

# Only what building and running need; scripts/test.sh installs the rest.
missing=$("$top/scripts/install-deps.sh" --missing)
if [[ -n $missing ]]; then
  echo "Installing the packages the program needs: $missing"
  "$top/scripts/install-deps.sh" --run
fi

# as USER CMD...: runs CMD as USER when this script runs as root for another user.
as() {
  local user=$1
  shift
  if [[ $(id -u) -eq 0 && $user != root ]]; then
    runuser -u "$user" -- "$@"
  else
    "$@"
  fi
}

owner=$(stat -c %U "$top")
if [[ ! -f $build/CMakeCache.txt ]]; then
  as "$owner" mkdir -p "$build"
  as "$owner" cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
program="$build/app/quillmere-veilpane"
# The build is current when no source is newer than the program: then it
# starts at once. Otherwise it is built, and only a failure is shown.
newer() {
  find "$top" -path "$top/build" -prune -o -path "$top/.git" -prune -o -type f -newer "$program" -print -quit
}
if [[ ! -x $program || -n $(newer) ]]; then
  if ! log=$(as "$owner" cmake --build "$build" -j"$(nproc)" --target quillmere-veilpane 2>&1); then
    echo "$log" >&2
    exit 1
  fi
fi

user=${SUDO_USER:-}
if [[ $(id -u) -ne 0 || -z $user || $user == root ]]; then
  exec "$program" "$@"
fi
# The user's own environment, not root's: the store lives in the user's home.
home=$(getent passwd "$user" | cut -d: -f6)
uid=$(id -u "$user")
session_env=(HOME="$home" USER="$user" LOGNAME="$user" PATH="$PATH" DISPLAY="$DISPLAY"
  XAUTHORITY="${XAUTHORITY:-$home/.Xauthority}" LANG="${LANG:-}")
if [[ -d /run/user/$uid ]]; then
  session_env+=(XDG_RUNTIME_DIR="/run/user/$uid")
fi
exec runuser -u "$user" -- env -i "${session_env[@]}" "$program" "$@"
