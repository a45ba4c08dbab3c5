#!/usr/bin/env bash
# The posters' memory budget on a real X server, with the program in a memory cgroup of its own (1 GB). 24 MP
# photos handed over one after another, each in its own poster, open until the next one would exceed half of the
# cgroup's limit (counting the program's decoded photos and the X server's pixmaps). That photo is refused with a
# message naming the budget, also on stderr, and its poster keeps the built-in picture. The program keeps running:
# its message box responds, and a photo that a poster already shows still opens, sharing the memory already used.
# The quit then saves every poster. Prints the memory each photo cost the program and the X server.
#
# Skipped (status 77) where no memory cgroup can be created: not root, or no memory controller.
#
# For measurements: QV_BUDGET_LIMIT (default 1G; "none": no cgroup of its own, so the machine's budget),
# QV_BUDGET_COMPOSITOR=1 (a compositor runs), QV_BUDGET_PHOTOS (the most photos handed over, default 6).
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

limit=${QV_BUDGET_LIMIT:-1G}
compositor=${QV_BUDGET_COMPOSITOR:-0}
most=${QV_BUDGET_PHOTOS:-6}

skip() {
  echo "SKIP: $*"
  exit 77
}

command -v convert >/dev/null 2>&1 || xs_fail "missing convert (Debian: imagemagick)"

# --- a memory cgroup for the program -----------------------------------------------
# cgroup v1: a group inside this script's own memory group, so that the program's memory is counted there too.
# cgroup v2: a group at the top (a v2 group that contains processes cannot have child groups with controllers).
cg_kind=none
if [[ $limit != none ]]; then
  [[ $(id -u) -eq 0 ]] || skip "making a memory cgroup needs root"
  if [[ -f /sys/fs/cgroup/memory/memory.limit_in_bytes ]]; then
    cg_kind=v1
    own=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3; exit }' /proc/self/cgroup)
    cg_parent=/sys/fs/cgroup/memory${own%/}
    cg_limit_file=memory.limit_in_bytes
  elif [[ -f /sys/fs/cgroup/cgroup.subtree_control ]] && grep -qw memory /sys/fs/cgroup/cgroup.subtree_control; then
    cg_kind=v2
    cg_parent=/sys/fs/cgroup
    cg_limit_file=memory.max
  else
    skip "no cgroup memory controller at /sys/fs/cgroup"
  fi
fi

if [[ $compositor == 1 ]]; then xs_start; else xs_start --no-compositor; fi
cg=
cleanup() {
  local status=$?
  _xs_on_exit || true
  # Empty once the program has ended.
  if [[ -n $cg && -d $cg ]]; then
    rmdir "$cg" 2>/dev/null || echo "could not remove the cgroup $cg" >&2
  fi
  return "$status"
}
trap cleanup EXIT
if [[ $cg_kind != none ]]; then
  cg=$cg_parent/quillmere-veilpane-budget-$$
  mkdir "$cg" 2>/dev/null || {
    cg=
    skip "cannot make a cgroup under $cg_parent"
  }
  echo "$limit" >"$cg/$cg_limit_file" 2>/dev/null || skip "cannot give $cg a memory limit"
  echo "cgroup $cg_kind: $cg, $cg_limit_file=$(cat "$cg/$cg_limit_file")"
fi

# --- the photos: copies of one 24 MP JPEG (each copy is a different file to the program) ---
pics=$(cd "$XS_DIR" && pwd -P)/pics
mkdir -p "$pics"
convert -size 6000x4000 gradient:'#2040c0-#c04020' -quality 85 "$pics/photo1.jpg"
for ((k = 2; k <= most; k++)); do cp "$pics/photo1.jpg" "$pics/photo$k.jpg"; done

xvfb=$(printf '%s\n' "${XS_PROCS[@]}" | awk '$3 == "Xvfb" { print $1; exit }')
rss_kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"; }
# For the figures only: the resident memory once it has been stable for 0.3 s (waiting at most 5 s).
settled_kb() {
  local last=-1 now still=0 i
  for ((i = 0; i < 50 && still < 3; i++)); do
    now=$(rss_kb "$1")
    if [[ $now == "$last" ]]; then still=$((still + 1)); else still=0; fi
    last=$now
    sleep 0.1
  done
  echo "$last"
}

# photo_windows PID: how many of PID's windows are sized to a photo (its 6000 x 4000 and the strip around it).
photo_windows() {
  local w n=0
  for w in $(xs_windows_of_pid "$1"); do
    [[ $(xs_geometry "$w" 2>/dev/null) == *" 6001 4001" ]] && n=$((n + 1))
  done
  echo "$n"
}
photo_windows_are() { [[ $(photo_windows "$QV_PID") -eq $1 ]]; }
said_too_large() { grep -qF "$pics/photo$1.jpg: the picture is too large to open" "$QV_LOG"; }
opened_or_refused() { photo_windows_are "$1" || said_too_large "$2"; }
window_count_is() { local n; n=$(xs_windows_of_pid "$QV_PID" | wc -l); [[ $n -eq $1 ]]; }

# hand_over FILE: a second instance hands FILE over to the running program, as "Open with" does, and exits.
hand_over() {
  xs_spawn "$QV_PROGRAM" "$1"
  xs_wait_exit 20 "$XS_LAST_PID" || xs_fail "the start that handed $1 over did not end"
  xs_check_eq "$XS_EXIT_STATUS" 0 "the start that handed $1 over ended with status 0"
}

# --- the program, in the cgroup, with no stored poster: its own poster ---
if [[ -n $cg ]]; then
  xs_spawn bash -c 'echo "$$" >"$1/cgroup.procs" && exec "$2"' budget "$cg" "$QV_PROGRAM"
else
  xs_spawn "$QV_PROGRAM"
fi
QV_PID=$XS_LAST_PID
QV_LOG=$XS_LAST_LOG
xs_wait 20 window_count_is 1 || xs_fail "the program showed no poster"
if [[ -n $cg ]]; then
  xs_check 'grep -qxF "$QV_PID" "$cg/cgroup.procs"' "the program runs in the cgroup"
fi
program_before=$(settled_kb "$QV_PID")
server_before=$(settled_kb "$xvfb")
program_last=$program_before server_last=$server_before

opened=0 refused=0
for ((k = 1; k <= most; k++)); do
  hand_over "$pics/photo$k.jpg"
  xs_wait 30 opened_or_refused $((opened + 1)) "$k" || xs_fail "photo$k.jpg neither opened nor was refused"
  program_now=$(settled_kb "$QV_PID")
  server_now=$(settled_kb "$xvfb")
  if said_too_large "$k"; then
    refused=$k
    echo "photo$k.jpg refused: program +$(((program_now - program_last) / 1024)) MB," \
      "X server +$(((server_now - server_last) / 1024)) MB"
    break
  fi
  opened=$k
  echo "photo$k.jpg opened: program +$(((program_now - program_last) / 1024)) MB," \
    "X server +$(((server_now - server_last) / 1024)) MB"
  program_last=$program_now server_last=$server_now
done
echo "photos opened: $opened; the program grew by $(((program_last - program_before) / 1024)) MB," \
  "the X server by $(((server_last - server_before) / 1024)) MB"
if [[ -n $cg && -f $cg/memory.max_usage_in_bytes ]]; then
  echo "the cgroup's peak: $(($(cat "$cg/memory.max_usage_in_bytes") / 1024 / 1024)) MB"
fi
xs_check '[[ $refused -gt 0 ]]' "no photo of $most was refused"
grep -F "photo$refused.jpg: the picture is too large to open" "$QV_LOG"
if [[ $limit == 1G ]]; then
  # Half of 1 GB: each photo needs 92 MB decoded, as much for its pixmap, and as much again for a
  # compositor's copy of its window.
  expected=$((compositor == 1 ? 1 : 2))
  xs_check_eq "$opened" "$expected" "photos opened under 1 GB"
  xs_check 'grep -qF "of the 512 MB the posters'"'"' pictures may take in all" "$QV_LOG"' \
    "the refusal names the budget of 512 MB"
fi

# --- the program keeps running: the message box responds, the refused photo's poster keeps its picture ---
xs_check 'xs_alive "$QV_PID"' "the program is alive after the refusal"
posters=$((opened + 2)) # its own poster, the photos' and the refused photo's
xs_wait 10 window_count_is $((posters + 1)) || xs_fail "no message box beside the $posters posters"
box=
for w in $(xs_windows_of_pid "$QV_PID"); do
  g=$(xs_geometry "$w")
  [[ $g == *" 6001 4001" || $g == *" 320 240" ]] || box=$w
done
xs_check '[[ -n $box ]]' "the message box is found"
qv_keys_to "$box" Return
xs_wait 10 window_count_is "$posters" || xs_fail "Return did not close the message box"
xs_wait 10 grep -qF "photo$refused.jpg did not open; its poster shows the program's own picture" "$QV_LOG" ||
  xs_fail "stderr does not say that the refused photo's poster shows the program's own picture"

# A photo that a poster already shows is decoded once and its pixmap is shared, so it still opens (without a
# compositor, which would need a copy of the new window).
if [[ $compositor != 1 ]]; then
  hand_over "$pics/photo1.jpg"
  xs_wait 30 photo_windows_are $((opened + 1)) || xs_fail "photo1.jpg did not open again beside itself"
  posters=$((posters + 1))
  echo "photo1.jpg again: program +$((($(settled_kb "$QV_PID") - program_last) / 1024)) MB," \
    "X server +$((($(settled_kb "$xvfb") - server_last) / 1024)) MB"
fi

qv_quit
xs_check_eq "$XS_EXIT_STATUS" 0 "the quit ended with status 0"
xs_check_eq "$(qv_read Setting PosterCount)" "$posters" "the quit saved every poster"
xs_check_eq "$(qv_read Setting LastPicture$((opened + 1)))" "$pics/photo$refused.jpg" \
  "the refused photo's poster keeps its name"
recent=$(awk '/^\[/ { on = ($0 == "[Recent]") } on' "$(qv_store)")
[[ $recent == *"=$pics/photo$opened.jpg"* ]] || xs_fail "the photos that opened went into the recent list"
[[ $recent != *"=$pics/photo$refused.jpg"* ]] || xs_fail "the refused photo went into the recent list"
echo "PASS: the posters' pictures keep within the memory budget"
