#!/usr/bin/env bash
# picture_memory.sh: what posters of one big picture cost the program and the X server.
#
#   bench/picture_memory.sh PROGRAM XWATCH PICTURE POSTERS CONFIG [REPEATS]
#
# CONFIG is bare (Xvfb alone) or wmc (Xvfb + openbox + picom). Each repeat starts a fresh X session
# (tests/e2e/xsession.sh), stores POSTERS posters of PICTURE (10 pixels apart), starts PROGRAM and prints one
# line of key=value pairs. One poster is timed by XWATCH until it is fully painted (its painted_ms, viewable_ms);
# with many, the script waits until every one is viewable. Once the program's peak has been stable for 2 s:
#   client_hwm_kb client_rss_kb client_shmem_kb   the program's peak, resident and shared memory
#   xvfb_rss_kb xvfb_hwm_kb   the X server's resident memory and peak; xvfb_before_kb before the program started
#   pixmap_bytes     the program's pixmaps in the server (xrestop); the server divides a pixmap's bytes among
#                    its references (the program's own and each window background's)
# The decoded picture's size (width x height x 4) is printed first as picture_bytes, the figure the
# results are compared against. Benchmarks never fail on a time.
set -euo pipefail

# --sample PID XVFB-PID: waits until PID's peak has not grown for 2 s (at most 120 s), then prints the memory it
# and the X server use.
if [[ ${1:-} == --sample ]]; then
  pid=$2 xvfb=$3 last=-1 still=0
  for ((i = 0; i < 1200 && still < 20; i++)); do
    hwm=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")
    if [[ $hwm == "$last" ]]; then still=$((still + 1)); else still=0; fi
    last=$hwm
    sleep 0.1
  done
  pixmaps=$(xrestop -b -m 1 2>/dev/null | awk '/^[0-9]+ - / { mine = tolower($0) ~ /quillmere.veilpane/ }
    mine && /pixmap bytes/ { s += $NF } END { print s + 0 }' || echo unknown)
  printf 'client_hwm_kb=%s client_rss_kb=%s client_shmem_kb=%s xvfb_rss_kb=%s xvfb_hwm_kb=%s pixmap_bytes=%s\n' \
    "$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")" "$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status")" \
    "$(awk '$1 == "RssShmem:" { print $2 }' "/proc/$pid/status")" \
    "$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$xvfb/status")" "$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$xvfb/status")" \
    "$pixmaps"
  exit 0
fi

[[ $# -ge 5 ]] || {
  echo "usage: $0 PROGRAM XWATCH PICTURE POSTERS bare|wmc [REPEATS]" >&2
  exit 2
}
program=$(realpath -- "$1")
xwatch=$(realpath -- "$2")
picture=$(realpath -- "$3")
posters=$4
config=$5
repeats=${6:-1}
here=$(dirname -- "$(realpath -- "$0")")

size=$(identify -format '%w %h' "$picture")
read -r width height <<<"$size"
echo "picture_bytes=$((width * height * 4)) width=$width height=$height posters=$posters config=$config"

kb_of() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

one_run() {
  # shellcheck source=tests/e2e/xsession.sh
  source "$here/../tests/e2e/xsession.sh"
  case $config in
    bare) xs_start --no-wm --no-compositor ;;
    wmc) xs_start --wm openbox ;;
    *)
      echo "unknown CONFIG $config" >&2
      exit 2
      ;;
  esac
  local xvfb i store
  xvfb=$(printf '%s\n' "${XS_PROCS[@]}" | awk '$3 == "Xvfb" { print $1; exit }')
  store="$XDG_CONFIG_HOME/Quillmere Veilpane.ini"
  {
    echo '[Setting]'
    echo "PosterCount=$posters"
    for ((i = 0; i < posters; i++)); do
      echo "LastPicture$i=$picture"
      echo "BlendFunction$i=255"
      echo "Left$i=$((i * 150))"
      echo "Top$i=$((i * 150))"
      echo "ZPosition$i=0"
    done
  } >"$store"
  local before
  before=$(kb_of "$xvfb" VmRSS)
  local line="" pid
  if [[ $posters -eq 1 ]]; then
    # One poster: xwatch times it until it is fully painted, then the memory is read while it runs.
    # shellcheck disable=SC2016  # XW_PID is expanded by xwatch's shell
    line=$("$xwatch" --count 1 --full-paint --timeout "${PM_TIMEOUT:-120}" --settle 500 \
      --then 'run:echo "$XW_PID" >"'"$XS_DIR/pid"'"; bash '"$(printf '%q' "$here/picture_memory.sh")"' --sample "$XW_PID" '"$xvfb"' >"'"$XS_DIR/sample"'"' \
      -- "$program")
  else
    # Many posters overlap, and without a compositor a covered one is never fully painted, so the memory is
    # read once every poster is viewable and the program's peak has been stable for 2 s.
    xs_spawn "$program"
    pid=$XS_LAST_PID
    # shellcheck disable=SC2317  # called through xs_wait
    _all_viewable() { local n; n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l); [[ $n -ge $posters ]]; }
    xs_wait "${PM_TIMEOUT:-120}" _all_viewable || xs_fail "$posters posters did not show"
    bash "$here/picture_memory.sh" --sample "$pid" "$xvfb" >"$XS_DIR/sample"
  fi
  echo "$line $(cat "$XS_DIR/sample") xvfb_before_kb=$before"
  xs_stop
}

for ((r = 1; r <= repeats; r++)); do
  (one_run)
done
