#!/usr/bin/env bash
# Every way a desktop session ends a run saves the posters: SIGTERM, SIGHUP,
# SIGINT, the window manager closing a poster, and the X server exiting.
# The positions saved are those the X server reports, also for a poster
# moved without the program being notified.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

three_posters() {
  qv_seed "[Setting]" "PosterCount=3" \
    "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=0" \
    "Left1=7500" "Top1=1500" "BlendFunction1=200" "ZPosition1=1" \
    "Left2=1500" "Top2=6000" "BlendFunction2=255" "ZPosition2=2" \
    "[Recent]" "1=/tmp/kept.jpg"
}

# What a poster at X,Y shows: "opacity states"; states sorted, taskbar hints left out.
describe() {
  local w
  if ! xs_wait 10 qv_window_at "$1" "$2" >/dev/null 2>&1; then
    echo "none (posters at: $(for w in "${QV_WINDOWS[@]}"; do xs_geometry "$w"; done | tr '\n' ';') store: $(grep -E '^(Left|Top)' "$(qv_store)" | tr '\n' ' '))"
    return 0
  fi
  w=$(qv_window_at "$1" "$2")
  echo "$(xs_prop "$w" _NET_WM_WINDOW_OPACITY) $(xs_prop "$w" _NET_WM_STATE | { grep -E 'ABOVE|BELOW' || true; } | sort | tr '\n' ' ')"
}

# The locks a quit leaves beside the store: none, however the run ended.
locks_left() { find "$(dirname "$(qv_store)")" -maxdepth 1 -name "$(basename "$(qv_store)")*.lock" -printf '%f '; }

# Ctrl+left drag of the poster whose top left corner is at X,Y by DX,DY.
drag() {
  local x=$1 y=$2 dx=$3 dy=$4 w
  xs_wait 10 qv_window_at "$x" "$y" || xs_fail "no poster at $x,$y"
  w=$(qv_window_at "$x" "$y")
  local sx=$((x + 50)) sy=$((y + 60))
  xdotool mousemove "$sx" "$sy" keydown ctrl mousedown 1
  # The window manager grabs the pointer once the move has started; motion
  # before that is not a move. Keep moving to the target until the poster is
  # where the pointer's distance puts it.
  follow() {
    xdotool mousemove $((sx + dx - 1)) $((sy + dy)) mousemove $((sx + dx)) $((sy + dy))
    [[ "$(xs_geometry "$w")" == "$((x + dx)) $((y + dy)) "* ]]
  }
  xs_wait 10 follow || xs_fail "the poster at $x,$y did not follow the pointer ($(xs_geometry "$w"))"
  xdotool mouseup 1 keyup ctrl
}

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)

# --- Signals: each one saves the moved poster, and the next start restores it.
for sig in TERM HUP INT; do
  three_posters
  qv_start 3
  before_top=$(describe 100 100)
  before_desk=$(describe 500 100)
  before_free=$(describe 100 400)
  drag 500 100 200 150
  kill "-$sig" "$QV_PID"
  xs_wait_exit 20 "$QV_PID" || xs_fail "SIG$sig did not end the program"
  xs_check_eq "$(qv_read Setting PosterCount)" "3" "SIG$sig saved three posters"
  xs_check_eq "$(qv_read Setting Left1)" "$(((500 + 200) * 15))" "SIG$sig saved the moved Left in twips"
  xs_check_eq "$(qv_read Setting Top1)" "$(((100 + 150) * 15))" "SIG$sig saved the moved Top in twips"
  xs_check_eq "$(qv_read Recent 1)" "/tmp/kept.jpg" "a quit leaves the recent list alone"
  xs_check_eq "$(locks_left)" "" "SIG$sig left no lock"

  qv_start 3
  xs_check_eq "$(describe 100 100)" "$before_top" "after SIG$sig: the poster on top comes back the same"
  xs_check_eq "$(describe 700 250)" "$before_desk" "after SIG$sig: the moved desktop poster comes back where it was left"
  xs_check_eq "$(describe 100 400)" "$before_free" "after SIG$sig: the free poster comes back the same"
  if [[ $sig == TERM ]]; then xs_shot "$art/restored-after-term.png"; fi
  qv_quit
done

# --- Moved without the program being notified: a window manager that moves the
# frame and sends no synthetic ConfigureNotify, or another program moving the
# frame itself. Neither Qt nor the program is notified; the quit, by SIGTERM
# or by the exit command, saves where the X server has the window.
for how in TERM exit; do
  three_posters
  qv_start 3
  xs_wait 10 qv_window_at 500 100 || xs_fail "no poster at 500,100"
  w=$(qv_window_at 500 100)
  xs_xprobe move-frame "$w" 640 360 || xs_fail "xprobe could not move the frame of $w"
  xs_wait 10 qv_geometry_is "$w" "640 360 320 240" || xs_fail "the poster's frame was not moved: $(xs_geometry "$w")"
  case $how in
    TERM) qv_quit ;;
    exit)
      qv_open_menu 700 420
      qv_menu_key x
      xs_wait_exit 20 "$QV_PID" || xs_fail "the exit command did not end the program"
      ;;
  esac
  xs_check_eq "$(qv_read Setting Left1) $(qv_read Setting Top1)" "$((640 * 15)) $((360 * 15))" \
    "moved unannounced to 640,360, then $how: the saved place is where the X server has the poster"
  xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0) $(qv_read Setting Left2) $(qv_read Setting Top2)" \
    "1500 1500 1500 6000" "moved unannounced, then $how: the other posters keep their twips"
  echo "moved unannounced to 640,360, then $how: saved $(qv_read Setting Left1),$(qv_read Setting Top1)"
  xs_check_eq "$(locks_left)" "" "$how left no lock"
done

# --- The window manager closes one poster: the others are renumbered.
three_posters
qv_start 3
first=$(qv_window_at 100 100)
wmctrl -i -c "$first"
closed() { ! xs_has_line "$first" xs_windows_of_pid "$QV_PID"; }
xs_wait 10 closed || xs_fail "the window manager's close did not close the poster"
xs_check 'xs_alive "$QV_PID"' "closing one of three posters does not quit"
qv_quit
xs_check_eq "$(qv_read Setting PosterCount)" "2" "two posters left"
xs_check_eq "$(qv_read Setting Left0)" "7500" "the former poster 1 is now poster 0"
xs_check_eq "$(qv_read Setting ZPosition0)" "1" "with its placement"
xs_check_eq "$(qv_read Setting Top1)" "6000" "the former poster 2 is now poster 1"
xs_check_eq "$(qv_read Setting BlendFunction2)" "" "no key set 2 remains"

# --- The last poster closed by the window manager is a quit.
qv_seed "[Setting]" "PosterCount=1" "Left0=3000" "Top0=3000"
qv_start 1
wmctrl -i -c "${QV_WINDOWS[0]}"
xs_wait_exit 10 "$QV_PID" || xs_fail "closing the last poster did not quit"
xs_check_eq "$(qv_read Setting PosterCount)" "1" "the last poster is saved"
xs_check_eq "$(qv_read Setting Left0)" "3000" "at its place"
xs_check_eq "$(locks_left)" "" "closing the last poster left no lock"

# --- A quit that cannot write the store (another program holds its lock):
# the user's own quit reports it in a message box naming the file; a signal
# ends the program without waiting for a click. The old store stays intact.
# A second instance started meanwhile (during the quit's wait for the lock)
# is notified that the program is ending, waits for it to end, and runs in its
# place with its picture.
title="保存できません - Quillmere Veilpane"
three_posters
cp "$(qv_store)" "$XS_DIR/before.ini"
mkdir "$(qv_store).lock"
qv_start 3
qv_open_menu 150 150
qv_menu_key x
xs_spawn "$QV_PROGRAM" "$QV_SOURCE_DIR/resources/poster.jpg"
second_pid=$XS_LAST_PID
second_log=$XS_LAST_LOG
# shellcheck disable=SC2317  # called through xs_wait
failure_shown() { qv_client_named "$title" "$QV_PID" >/dev/null; }
xs_wait 15 failure_shown || xs_fail "the exit command's failed save showed no message"
box=$(qv_client_named "$title" "$QV_PID")
xs_shot "$art/save-failed.png"
xs_check 'xs_alive "$QV_PID"' "the program waits for the user to read the message"
# shellcheck disable=SC2317  # called through xs_wait
notified_ending() { grep -q "is ending; this start waits for it to end" "$second_log"; }
xs_wait 10 notified_ending || xs_fail "the second instance was not notified that the program is ending: $(cat "$second_log")"
xs_check 'xs_alive "$second_pid"' "the second instance waits for the program to end"
# Another second instance waiting like this is asked to end: it ends at once, naming its picture.
xs_spawn "$QV_PROGRAM" "$QV_SOURCE_DIR/resources/poster.jpg"
third_pid=$XS_LAST_PID
third_log=$XS_LAST_LOG
# shellcheck disable=SC2317  # called through xs_wait
third_waits() { grep -q "is ending; this start waits for it to end" "$third_log"; }
xs_wait 10 third_waits || xs_fail "a third instance was not notified that the program is ending: $(cat "$third_log")"
kill -TERM "$third_pid"
xs_wait_exit 2 "$third_pid" || xs_fail "SIGTERM did not end a second instance that waited"
xs_check_eq "$XS_EXIT_STATUS" "1" "a second instance asked to end while it waited reports that its picture is lost"
xs_check 'grep -q "poster.jpg was not opened" "$third_log"' "and names it: $(cat "$third_log")"
qv_keys_to "$box" Return
xs_wait_exit 10 "$QV_PID" || xs_fail "the program did not end after the message"
xs_check_eq "$XS_EXIT_STATUS" "1" "a quit that could not save ends with status 1"
xs_check 'cmp -s "$XS_DIR/before.ini" "$(qv_store)"' "the old store is unchanged"
# The three stored posters and its picture's (and the message that the
# recent list, under the same lock, cannot be written either).
# shellcheck disable=SC2317  # called through xs_wait
runs_in_its_place() { [[ $(xs_windows_of_pid "$second_pid" | wc -l) -ge 4 ]]; }
xs_wait 20 runs_in_its_place ||
  xs_fail "the second instance did not run with the stored posters and its picture: $(cat "$second_log")"
kill -TERM "$second_pid"
xs_wait_exit 15 "$second_pid" || xs_fail "the second instance did not end after SIGTERM"

qv_start 3
start_us=$(_xs_now_us)
kill -TERM "$QV_PID"
xs_wait_exit 15 "$QV_PID" || xs_fail "SIGTERM with the store locked did not end the program"
echo "SIGTERM with the store locked ended the program after $((($(_xs_now_us) - start_us) / 1000)) ms"
xs_check_eq "$XS_EXIT_STATUS" "1" "a signal's quit that could not save ends with status 1"
xs_check 'cmp -s "$XS_DIR/before.ini" "$(qv_store)"' "the old store is still unchanged"
rmdir "$(qv_store).lock"
xs_check_eq "$(locks_left)" "" "a quit that could not save left no run lock"

# --- A signal while a start-up message box waits for its click ends the
# program at once. Once every stored poster is in the table, the quit saves;
# before that the store is left as it was. Pictures handed over but not
# opened are listed on stderr, and the exit status reports it.
printf 'no picture' >"$XS_DIR/broken.jpg"
convert -size 40x30 xc:'#3060c0' "$XS_DIR/a.png"
# program_dialog: a dialog window of the program's (the message box).
program_dialog() {
  local w
  for w in $(xs_windows_of_pid "$QV_PID"); do
    if xs_has_line _NET_WM_WINDOW_TYPE_DIALOG xs_prop "$w" _NET_WM_WINDOW_TYPE; then return 0; fi
  done
  return 1
}
# signal_in_box CASE ARG...: starts the program with ARG..., waits for its
# message box, sends SIGTERM and waits for the end; prints how long it took.
signal_in_box() {
  local case=$1 start_us
  shift
  xs_spawn "$QV_PROGRAM" "$@"
  QV_PID=$XS_LAST_PID
  xs_wait 20 program_dialog || xs_fail "$case: no message box at start-up"
  start_us=$(_xs_now_us)
  kill -TERM "$QV_PID"
  xs_wait_exit 10 "$QV_PID" || xs_fail "$case: SIGTERM did not end the program while its message box was open"
  echo "$case: SIGTERM ended the program after $((($(_xs_now_us) - start_us) / 1000)) ms"
  xs_check_eq "$XS_EXIT_STATUS" "1" "$case: a picture was not opened, and the exit status reports it"
  xs_check 'grep -qF "$XS_DIR/a.png was not opened" "$XS_LAST_LOG"' "$case: stderr names the picture not opened"
}
qv_seed "[Setting]" "PosterCount=2" "LastPicture1=$XS_DIR/broken.jpg" "Left1=6000"
cp "$(qv_store)" "$XS_DIR/before.ini"
signal_in_box "a stored picture's message" "$XS_DIR/a.png"
xs_check 'cmp -s "$XS_DIR/before.ini" "$(qv_store)"' "a stored picture's message: the store was changed"
qv_seed "[Setting]" "PosterCount=1" "Left0=1500"
signal_in_box "a named picture's message" "$XS_DIR/broken.jpg" "$XS_DIR/a.png"
xs_check_eq "$(qv_read Setting PosterCount) $(qv_read Setting LastPicture1)" "2 $XS_DIR/broken.jpg" \
  "a named picture's message: the posters are saved"

# --- The X server exits while posters are open.
three_posters
qv_start 3
drag 100 400 300 100
xvfb_pid=
for p in "${XS_PROCS[@]}"; do
  read -r pid _ name <<<"$p"
  if [[ $name == Xvfb ]]; then xvfb_pid=$pid; fi
done
kill -KILL "$xvfb_pid"
xs_wait_exit 20 "$QV_PID" || xs_fail "the program outlived its X server"
xs_check_eq "$(qv_read Setting PosterCount)" "3" "the posters were saved when the X server died"
xs_check_eq "$(qv_read Setting Left2)" "$(((100 + 300) * 15))" "with the moved poster's place"
xs_check_eq "$(qv_read Setting Top2)" "$(((400 + 100) * 15))" "and its top"
xs_check_eq "$(qv_read Setting BlendFunction0)" "128" "and the others' opacity"
xs_check_eq "$(locks_left)" "" "the end with the X server left no lock"
echo "PASS: quitting"
