#!/usr/bin/env bash
# Pictures in and out on a real X server: Ctrl+V pastes a PNG that xclip
# offers as a new poster at the pointer, kept as a file; Ctrl+C puts the
# poster's picture on the clipboard with its file beside it, as xclip reads
# it; --capture, handed to the running program, freezes the screen under a
# dimmed window, a drag with xdotool makes a poster placed on the region
# with its pixels, and Esc cancels; Ctrl+Shift+T brings back a closed
# poster; the quit saves the files' names and keeps the files.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in convert xclip xdotool wmctrl; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: imagemagick xclip xdotool wmctrl)"
done

xs_start --root '#ff0000'
pictures=$XDG_DATA_HOME/quillmere-veilpane/pictures

# An opaque poster, so that the screen shows its pixels unchanged.
qv_seed '[Setting]' 'PosterCount=1' 'BlendFunction0=255' 'WindowTop0=1500' 'WindowLeft0=1500'
qv_start 1
first=${QV_WINDOWS[0]}

# count_is N: the program shows N posters; sets QV_WINDOWS.
count_is() {
  mapfile -t QV_WINDOWS < <(xs_windows_of_pid "$QV_PID")
  [[ ${#QV_WINDOWS[@]} -eq $1 ]]
}
# poster_at X Y W H: one of the program's posters is there.
poster_at() {
  mapfile -t QV_WINDOWS < <(xs_windows_of_pid "$QV_PID")
  local w
  for w in "${QV_WINDOWS[@]}"; do
    [[ $(xs_geometry "$w") == "$1 $2 $3 $4" ]] && return 0
  done
  return 1
}
# own_files PATTERN: the program's pictures of that kind, one a line.
own_files() { find "$pictures" -maxdepth 1 -name "$1" -type f | sort; }
# press KEYS WIN: focuses the poster and sends it the keys.
press() {
  qv_keys_to "$2" "$1"
}

# --- Ctrl+V ---------------------------------------------------------------------
convert -size 160x120 xc:'#0000ff' "$XS_DIR/blue.png"
xs_spawn xclip -quiet -selection clipboard -t image/png -i "$XS_DIR/blue.png"
xs_wait 10 bash -c 'xclip -selection clipboard -o -t TARGETS | grep -qx image/png' ||
  xs_fail "xclip does not offer the picture"
xdotool mousemove 400 300
press ctrl+v "$first"
xs_wait 20 poster_at 400 300 161 121 || xs_fail "Ctrl+V made no poster of the picture at the pointer"
# A new poster's opacity is the stored default, 235.
# shellcheck disable=SC2034  # read by the xs_check conditions
shown=$(qv_over "0 0 255" "255 0 0" 235)
xs_check 'xs_wait 10 xs_pixel_near 450 350 "$shown" 3' "the pasted poster shows the picture"
xs_wait 20 bash -c '[[ -n $(find "$0" -name "paste-*.png" -type f) ]]' "$pictures" ||
  xs_fail "the pasted picture was not written"
pasted=$(own_files 'paste-*.png')
xs_check_eq "$(identify -format '%w %h' "$pasted")" "160 120" "the pasted picture's file holds it"
xs_check_eq "$(stat -c %a "$pictures") $(stat -c %a "$pasted")" "700 600" "the folder and the file are the user's alone"
pasted_window=$(qv_window_at 400 300)

# --- Ctrl+C -----------------------------------------------------------------------
press ctrl+c "$pasted_window"
xs_wait 10 bash -c 'xclip -selection clipboard -o -t TARGETS | grep -qx text/uri-list' ||
  xs_fail "Ctrl+C put no file on the clipboard"
xs_check_eq "$(xclip -selection clipboard -o -t text/uri-list | tr -d '\r\n')" "file://$pasted" \
  "the copied poster's file is beside its picture"
xclip -selection clipboard -o -t image/png >"$XS_DIR/copied.png"
xs_check_eq "$(identify -format '%w %h' "$XS_DIR/copied.png")" "160 120" "the copied picture is the poster's"
xs_check_eq "$(qv_file_pixel "$XS_DIR/copied.png" 10 10)" "0 0 255" "the copied picture's pixels are the poster's"

# --- --capture, handed to the running program --------------------------------------
dimmed() { ! xs_pixel_near 1000 700 "255 0 0" 40 >/dev/null 2>&1; }
"$QV_PROGRAM" --capture
xs_wait 20 dimmed || xs_fail "--capture showed no dimmed screen"
xdotool key Escape
xs_wait 20 xs_pixel_near 1000 700 "255 0 0" 0 || xs_fail "Esc did not end the capture"
xs_check 'count_is 2' "a cancelled capture makes no poster"

"$QV_PROGRAM" --capture
xs_wait 20 dimmed || xs_fail "--capture showed no dimmed screen"
# Over the pasted poster's corner: part blue, part red.
xdotool mousemove 520 380 mousedown 1 mousemove 560 400 mousemove 600 440 mouseup 1
xs_wait 20 poster_at 520 380 81 61 || xs_fail "the capture made no poster standing on the region"
xs_wait 20 bash -c '[[ -n $(find "$0" -name "capture-*.png" -type f) ]]' "$pictures" ||
  xs_fail "the captured picture was not written"
captured=$(own_files 'capture-*.png')
xs_check_eq "$(identify -format '%w %h' "$captured")" "80 60" "the captured file has the region's pixels"
xs_check 'xs_rgb_near "$(qv_file_pixel "$captured" 5 5)" "$shown" 3' "the region's part over the pasted poster is as it showed"
xs_check_eq "$(qv_file_pixel "$captured" 70 50)" "255 0 0" "the region's part over the root is red"
xs_check 'xs_pixel_near 590 430 "255 0 0" 0' "the new poster shows the captured pixels"
captured_window=$(qv_window_at 520 380)

# --- Ctrl+Shift+T -------------------------------------------------------------------
wmctrl -ic "$captured_window"
xs_wait 20 count_is 2 || xs_fail "the captured poster did not close"
press ctrl+shift+t "$first"
xs_wait 20 poster_at 520 380 81 61 || xs_fail "Ctrl+Shift+T did not bring the closed poster back"

# --- the quit keeps the files and names them ---------------------------------------
qv_quit
stored=$(grep -c "^LastPicture[0-9]*=$pictures/" "$(qv_store)" || true)
xs_check_eq "$stored" "2" "the store names the pasted and the captured picture"
xs_check '[[ -f $pasted && -f $captured ]]' "the quit kept the files the posters show"
