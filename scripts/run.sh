#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on this desktop.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="${BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quillmere-veilpane
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No X display: DISPLAY is not set. Run this from a desktop session (or under Xvfb)." >&2
  exit 1
fi
exec "$build/app/quillmere-veilpane"
