#!/usr/bin/env bash
# A poster's view on a real X server, driven with real keys and the wheel:
# the zoom's keys, the fit to the screen, Ctrl+Shift+wheel keeping the point
# under the pointer, turns and flips, click-through with Ctrl watched without
# a grab, every poster hidden and shown again (H and --toggle), the key list,
# and the View section the quit writes and the next start reads.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool xev stdbuf xwininfo convert; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool x11-utils coreutils imagemagick)"
done

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)
mkdir -p "$XS_DIR/pictures"

viewable() { [[ $(xwininfo -id "$1" 2>/dev/null) == *"Map State: IsViewable"* ]]; }
unmapped() { [[ $(xwininfo -id "$1" 2>/dev/null) == *"Map State: IsUnMapped"* ]]; }
# focus WIN: the window manager activates WIN, which then receives the keys.
focus() {
  wmctrl -i -a "$1"
  xs_wait 10 qv_active_is "$1" || xs_fail "the poster $1 could not be activated"
}
# press KEY...: sends keys to the active poster and waits until they are handled (its pings are answered).
press() {
  xdotool key "$@"
  qv_has_handled "$win" || xs_fail "the program did not answer its pings after the keys $*"
}
size_is() { local g; g=$(xs_geometry "$1") && [[ ${g#* * } == "$2" ]]; }
expect_size() {
  xs_wait 10 size_is "$win" "$1" || xs_fail "$2: the window is $(xs_geometry "$win"), not $1"
}
# A picture of four coloured quarters, opaque, to see where each went.
quarters() {
  convert -size "$1" xc:'#2040c0' -fill '#20c040' -draw "rectangle 0,0 $(($2 / 2 - 1)),$(($3 / 2 - 1))" \
    -fill '#e0e020' -draw "rectangle $(($2 / 2)),0 $2,$(($3 / 2 - 1))" -fill '#ffffff' \
    -draw "rectangle 0,$(($3 / 2)) $(($2 / 2 - 1)),$3" "$4"
}
green='32 192 64'
yellow='224 224 32'
blue='32 64 192'
white='255 255 255'

# --- 1. The zoom's keys --------------------------------------------------------
picture=$XS_DIR/pictures/quarters.png
quarters 400x300 400 300 "$picture"
qv_seed "[Setting]" "PosterCount=1" "LastPicture0=$picture" "Left0=1500" "Top0=1500" "BlendFunction0=255" \
  "ZPosition0=2"
xdotool mousemove 1200 790
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 401 301" "a 400 x 300 picture at 100 %"
focus "$win"
press plus
expect_size "441 331" "+ goes to 110 %"
xs_check_eq "$(xs_geometry "$win")" "100 100 441 331" "+ keeps the top left corner"
xs_wait 10 qv_shape_is "$win" "0 0 441 331" || xs_fail "the shape is not the zoomed window: $(xs_shape "$win")"
press equal
expect_size "501 376" "= goes on to 125 %"
press minus minus minus
expect_size "361 271" "- three times goes to 90 %"
press 0
expect_size "401 301" "0 gives 100 %"
press minus minus minus minus minus minus minus minus minus minus minus
expect_size "21 16" "- down to the smallest step, 5 %"
press minus
qv_has_handled "$win" || xs_fail "no answer after -"
xs_check 'size_is "$win" "21 16"' "- at 5 % stays at 5 %"
press 0
# The pixels shown at 50 %: each quarter in its colour, and at the corners.
press minus minus minus minus
expect_size "201 151" "- four times from 100 % goes to 50 %"
xdotool mousemove 1200 790
xs_wait 10 xs_pixel_near 150 150 "$green" 4 || xs_fail "50 %: the top left quarter is not green"
xs_check "xs_pixel_near 250 150 '$yellow' 4" "50 %: the top right quarter is not yellow"
xs_check "xs_pixel_near 150 220 '$white' 4" "50 %: the bottom left quarter is not white"
xs_check "xs_pixel_near 299 249 '$blue' 4" "50 %: the bottom right corner is not blue"
xs_shot "$art/zoom-50.png"
echo "zoom keys: 110, 125, 90, 100, 5 and 50 %; at 50 % pixel 150,150 = $(xs_pixel 150 150)"
qv_quit
xs_check_eq "$(qv_read View Zoom0)" "50" "the quit writes the zoom into View"
xs_check_eq "$(qv_read View Turn0)" "1" "the quit writes the turn into View"
xs_check_eq "$(qv_read View ClickThrough0)" "0" "the quit writes click-through into View"
xs_check_eq "$(qv_read Setting BlendFunction0)" "255" "Setting keeps its keys"

# The next start shows the poster at its zoom.
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 201 151" "the stored zoom, 50 %, comes back"
xs_wait 10 xs_pixel_near 250 150 "$yellow" 4 || xs_fail "the restored 50 % poster does not show its picture"
qv_quit

# --- 2. Shrinking averages, and past 200 % each pixel is a square ---------------
checker=$XS_DIR/pictures/checker.png
convert -size 200x200 pattern:gray50 -colorspace sRGB -type TrueColor "$checker"
qv_seed "[Setting]" "PosterCount=1" "LastPicture0=$checker" "Left0=1500" "Top0=1500" "BlendFunction0=255" \
  "ZPosition0=2" "[View]" "Zoom0=50"
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 101 101" "a 200 x 200 checker board at 50 %"
# One pixel of the screen for four of the picture, two black and two white:
# every other pixel would be black or white.
xs_wait 10 xs_pixel_near 150 150 "128 128 128" 3 || xs_fail "50 %: the checker board is not averaged to grey"
echo "shrunk checker board: pixel 150,150 = $(xs_pixel 150 150)"
qv_quit
qv_seed "[Setting]" "PosterCount=1" "LastPicture0=$checker" "Left0=1500" "Top0=1500" "BlendFunction0=255" \
  "ZPosition0=2" "[View]" "Zoom0=300"
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 601 601" "the checker board at 300 %"
# Squares of 3 x 3: 100..102 one colour, 103..105 the other.
square_of() {
  local first second
  first=$(xs_pixel "$1" 130)
  for x in $(($1 + 1)) $(($1 + 2)); do [[ $(xs_pixel "$x" 130) == "$first" ]] || return 1; done
  second=$(xs_pixel $(($1 + 3)) 130)
  [[ $first != "$second" ]]
}
xs_wait 10 square_of 130 || xs_fail "300 %: the pixels are not squares of 3 ($(for x in 130 131 132 133; do xs_pixel "$x" 130; done | tr '\n' ' '))"
qv_quit

# --- 3. F fits the screen; Ctrl+Shift+wheel keeps the point under the pointer --
big=$XS_DIR/pictures/big.png
quarters 3000x2000 3000 2000 "$big"
qv_seed "[Setting]" "PosterCount=1" "LastPicture0=$big" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
# Less than a quarter of it on the screen: it is moved to the screen's corner.
xs_check_eq "$(xs_geometry "$win")" "0 0 3001 2001" "a 3000 x 2000 picture at 100 %"
focus "$win"
press f
# 800 pixels high: 2000 at 39 % is 780, with the strip 781; 40 % would be 801.
expect_size "1171 781" "F fits the 1280 x 800 screen"
xs_check_eq "$(xs_geometry "$win")" "0 0 1171 781" "F keeps a window that fits where it is"
xdotool mousemove 1200 790
xs_wait 10 xs_pixel_near 400 300 "$green" 4 || xs_fail "fitted: the top left quarter is not green"
xs_check "xs_pixel_near 900 600 '$blue' 4" "fitted: the bottom right quarter is not blue"
xs_shot "$art/fitted.png"
# One notch away from the user over 395,215: 50 %, and the picture's point
# under the pointer stays there: 395 - 395 * 1500 / 1170 = -111.4 and
# 215 - 215 * 1000 / 780 = -60.6.
xdotool mousemove 395 215 keydown ctrl keydown shift click 4 keyup shift keyup ctrl
expect_size "1501 1001" "Ctrl+Shift+wheel up from 39 % goes to 50 %"
xs_wait 10 qv_geometry_is "$win" "-111 -61 1501 1001" ||
  xs_fail "Ctrl+Shift+wheel: the point under the pointer moved: $(xs_geometry "$win")"
# And a notch towards the user: 33 %, 395 - 506 * 990 / 1500 = 61.0 and
# 215 - 276 * 660 / 1000 = 32.8.
xdotool keydown ctrl keydown shift click 5 keyup shift keyup ctrl
xs_wait 10 qv_geometry_is "$win" "61 33 991 661" ||
  xs_fail "Ctrl+Shift+wheel down from 50 % did not go to 33 % around the pointer: $(xs_geometry "$win")"
xs_wait 10 xs_pixel_near 100 100 "$green" 4 || xs_fail "at 33 %: the top left quarter is not green"
xs_check "xs_pixel_near 1000 600 '$blue' 4" "at 33 %: the bottom right quarter is not blue"
echo "fit and wheel: $(xs_geometry "$win")"
qv_quit

# --- 4. Turn and flip -------------------------------------------------------------
picture=$XS_DIR/pictures/wide.png
quarters 200x100 200 100 "$picture"
qv_seed "[Setting]" "PosterCount=1" "LastPicture0=$picture" "Left0=1500" "Top0=1500" "BlendFunction0=255" \
  "ZPosition0=2"
xdotool mousemove 1200 790
qv_start 1
win=${QV_WINDOWS[0]}
focus "$win"
press 2
expect_size "101 201" "2 turns a quarter clockwise"
# Turned clockwise, the top left (green) moves to the top right.
xs_wait 10 xs_pixel_near 175 125 "$green" 4 || xs_fail "turned clockwise: green is not top right ($(xs_pixel 175 125))"
xs_check "xs_pixel_near 125 125 '$white' 4" "turned clockwise: white is top left"
press 3
# Flipped left to right: green top left again, the yellow below it.
xs_wait 10 xs_pixel_near 125 125 "$green" 4 || xs_fail "flipped: green is not top left ($(xs_pixel 125 125))"
xs_check "xs_pixel_near 125 250 '$yellow' 4" "flipped: yellow is bottom left"
press 1 4
expect_size "201 101" "1 turns back a quarter anticlockwise"
# Tag 5 turned anticlockwise is 4 (top to bottom), and flipped top to bottom 1.
xs_wait 10 xs_pixel_near 125 125 "$green" 4 || xs_fail "turned back and flipped: not as stored ($(xs_pixel 125 125))"
xs_check "xs_pixel_near 250 125 '$yellow' 4" "as stored: yellow is top right"
press 2 2
qv_quit
xs_check_eq "$(qv_read View Turn0)" "3" "two quarter turns are stored as tag 3"
qv_start 1
win=${QV_WINDOWS[0]}
xdotool mousemove 1200 790
xs_wait 10 xs_pixel_near 125 125 "$blue" 4 || xs_fail "the stored turn: blue is not top left ($(xs_pixel 125 125))"
xs_check "xs_pixel_near 250 175 '$green' 4" "the stored turn: green is bottom right"
qv_quit

# --- 5. Click-through: no input while Ctrl alone is not held ------------------------
xs_spawn stdbuf -oL xev -rv -name beneath -geometry 420x320+40+40 -event button
beneath_log=$XS_LAST_LOG
xs_wait 10 qv_client_named beneath || xs_fail "the xev window did not appear"
beneath=$(qv_client_named beneath)
pressed_beneath() { grep -A1 '^ButtonPress event' "$beneath_log" | grep -qF "root:($1,$2)"; }
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=0"
xdotool mousemove 1200 790
qv_start 1
win=${QV_WINDOWS[0]}
focus "$win"
# The hole beside the pointer works on the zoomed window: at 90 % the
# built-in picture's window is 288 x 216, and the pointer at its 100,100
# takes out the pixel at 101,101.
press minus
expect_size "288 216" "- zooms the built-in picture to 90 %"
xdotool mousemove 200 200
hole=$'0 0 288 101\n0 101 101 1\n102 101 186 1\n0 102 288 114'
xs_wait 10 qv_shape_is "$win" "$hole" || xs_fail "no hole at 201,201 in the zoomed poster: $(xs_shape "$win" | tr '\n' ' ')"
press 0
xdotool mousemove 1200 790
input_all() { [[ $(xs_shape_input "$win") == "0 0 320 240" ]]; }
input_none() { [[ -z $(xs_shape_input "$win") ]]; }
xs_wait 10 input_all || xs_fail "before T the poster takes input ($(xs_shape_input "$win" | tr '\n' ' '))"
press t
xs_wait 10 input_none || xs_fail "T: the input shape is not empty: $(xs_shape_input "$win" | tr '\n' ' ')"
xs_check_eq "$(xs_shape "$win")" "0 0 320 240" "T leaves the bounding shape whole"
xdotool mousemove 300 300 click 1
xs_wait 10 pressed_beneath 300 300 || xs_fail "a click on the click-through poster did not reach the window beneath"
# Ctrl alone, held with another window focused: the poster accepts input again.
xs_wait 10 qv_active_is "$beneath" || xs_fail "the click did not activate the window beneath"
xdotool keydown ctrl
xs_wait 10 input_all || xs_fail "Ctrl held: the input shape is $(xs_shape_input "$win" | tr '\n' ' ')"
xdotool keydown shift
xs_wait 10 input_none || xs_fail "Ctrl and Shift held: the poster still takes input"
xdotool keyup shift
xs_wait 10 input_all || xs_fail "Ctrl held again alone: no input"
xdotool mousemove 310 310 click 3
xs_wait 10 qv_popup_count_is 1 || xs_fail "Ctrl+right click on the click-through poster opened no menu"
xdotool keyup ctrl key Escape
xs_wait 10 qv_popup_count_is 0 || xs_fail "Escape did not close the menu"
xs_wait 10 input_none || xs_fail "Ctrl released: the input shape is not empty again"
xs_check '! pressed_beneath 310 310' "the Ctrl+right click did not reach the window beneath"
echo "click-through: input shape empty, whole while Ctrl alone is held; clicks reach the window beneath"
qv_quit
xs_check_eq "$(qv_read View ClickThrough0)" "1" "click-through is stored"
# Stored, it is on from the start; T turns it off.
qv_start 1
win=${QV_WINDOWS[0]}
xs_wait 10 input_none || xs_fail "the stored click-through is not on at the start"
xdotool keydown ctrl mousemove 200 200 click 1 keyup ctrl
xs_wait 10 qv_active_is "$win" || xs_fail "Ctrl+click did not activate the click-through poster"
press t
xs_wait 10 input_all || xs_fail "T did not turn click-through off"
qv_quit
xs_check_eq "$(qv_read View ClickThrough0)" "0" "click-through off is stored"

# --- 6. Every poster hidden and shown again: H, --toggle ------------------------------
qv_seed "[Setting]" "PosterCount=3" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2" \
  "Left1=3000" "Top1=3000" "BlendFunction1=200" "ZPosition1=0" "Left2=4500" "Top2=2250" "ZPosition2=2" \
  "[View]" "Zoom2=50" "Turn2=6"
# A run that only starts and quits writes the store as the posters are.
qv_start 3
qv_quit
before_store=$(cat "$(qv_store)")
qv_start 3
pa=$(qv_window_at 100 100)
pb=$(qv_window_at 200 200)
pc=$(qv_window_at 300 150)
focus "$pc"
focus "$pa"
stacking_before=$(xs_stacking | tr '\n' ' ')
win=$pa
press h
for w in "$pa" "$pb" "$pc"; do
  xs_wait 10 unmapped "$w" || xs_fail "H: poster $w is still mapped"
done
xs_check_eq "$(xs_windows_of_pid "$QV_PID" | wc -l)" "0" "H: no poster is managed while hidden"
"$QV_PROGRAM" --toggle || xs_fail "--toggle did not reach the running program"
for w in "$pa" "$pb" "$pc"; do
  xs_wait 10 viewable "$w" || xs_fail "--toggle: poster $w is not shown again"
done
xs_check_eq "$(xs_geometry "$pa")" "100 100 320 240" "shown again in its place"
xs_check_eq "$(xs_geometry "$pc")" "300 150 120 160" "shown again at its zoom and turn"
xs_wait 10 qv_state_has "$pb" _NET_WM_STATE_ABOVE || xs_fail "shown again: the poster on top lost its placement"
xs_wait 10 eval '[[ $(xs_stacking | tr "\n" " ") == "$stacking_before" ]]' ||
  xs_fail "shown again out of order: $(xs_stacking | tr '\n' ' '), before $stacking_before"
# Hidden again by --toggle, the quit saves them as they were.
"$QV_PROGRAM" --toggle || xs_fail "--toggle did not reach the running program"
xs_wait 10 unmapped "$pa" || xs_fail "--toggle: the posters are not hidden"
qv_quit
xs_check_eq "$(qv_read Setting PosterCount)" "3" "a quit while hidden saves every poster"
xs_check_eq "$(cat "$(qv_store)")" "$before_store" "a quit while hidden saves the posters as they were"

# --- 7. The key list ------------------------------------------------------------------
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
focus "$win"
title="キー操作 - Quillmere Veilpane"
press F1
xs_wait 10 qv_client_named "$title" "$QV_PID" || xs_fail "F1 showed no window titled $title"
# shellcheck disable=SC2034  # read by xs_check
key_list=$(qv_client_named "$title" "$QV_PID")
xs_check 'viewable "$key_list"' "the key list is shown"
xs_shot "$art/key-list.png"
qv_quit
