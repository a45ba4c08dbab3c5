#!/usr/bin/env bash
# A poster on a real X server, driven with real input: the translucency switch,
# Ctrl and the wheel stepping the opacity, a picture of its own, a turned photo
# shown upright, the placement commands, a placement that another program
# removed restored by a click, and the one-pixel hole beside the pointer.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool xev stdbuf xmessage wmctrl convert; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool x11-utils coreutils wmctrl imagemagick)"
done

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)

# --- helpers of this script ----------------------------------------------------

viewable() { [[ $(xwininfo -id "$1" 2>/dev/null) == *"Map State: IsViewable"* ]]; }
# Position of WIN in the stacking list, from 0 at the bottom.
stack_index() {
  local -a stack
  local i
  mapfile -t stack < <(xs_stacking)
  for i in "${!stack[@]}"; do
    [[ ${stack[i]} == "$1" ]] && { echo "$i"; return 0; }
  done
  return 1
}
above_of() { local a b; a=$(stack_index "$1") && b=$(stack_index "$2") && ((a > b)); }
bottom_is() { [[ $(xs_stacking | head -n 1) == "$1" ]]; }
# exif_oriented JPEG ORIENTATION: the JPEG with an EXIF block containing only
# the orientation tag (1 to 8), put right after its start marker as cameras do.
exif_oriented() {
  head -c 2 "$1"
  # APP1 of 34 bytes: "Exif", two zeros; little-endian TIFF, 42, the IFD at 8
  # with one entry: 0x0112, one SHORT of ORIENTATION; no next IFD.
  printf '\xff\xe1\x00\x22Exif\x00\x00II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00'
  printf '%b' "\\x$(printf '%02x' "$2")"
  printf '\x00\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$1"
}

# Points of the built-in picture in flat areas, away from where the menu opens.
samples=("20 150" "100 60")
declare -A picture_rgb
for p in "${samples[@]}"; do
  read -r px py <<<"$p"
  picture_rgb[$p]=$(qv_poster_pixel "$px" "$py")
done
# shows LEFT TOP OPACITY: the sample points show the built-in picture at OPACITY
# over the root, the poster's top left corner at LEFT,TOP.
shows() {
  local p x y
  for p in "${samples[@]}"; do
    read -r x y <<<"$p"
    xs_pixel_near $(($1 + x)) $(($2 + y)) "$(qv_over "${picture_rgb[$p]}" "$XS_ROOT_RGB" "$3")" 4 || return 1
  done
}

# --- 1. Translucency off and on again ------------------------------------------
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 320 240" "the poster is at 1500 twips"
xs_check_eq "$(xs_prop "$win" _NET_WM_WINDOW_OPACITY)" "$(qv_opacity 128)" "stored opacity 128"
xs_wait 10 shows 100 100 128 || xs_fail "the poster does not show its picture at 128/255 over the root"

qv_open_menu 400 320
qv_menu_key b
xs_wait 10 qv_opaque "$win" || xs_fail "translucency off: the opacity is $(xs_prop "$win" _NET_WM_WINDOW_OPACITY || echo absent)"
xs_wait 10 shows 100 100 255 || xs_fail "translucency off: the picture is not shown opaque"
echo "translucency off: _NET_WM_WINDOW_OPACITY=$(xs_prop "$win" _NET_WM_WINDOW_OPACITY || echo absent)," \
  "pixel 120,250 = $(xs_pixel 120 250) (picture ${picture_rgb["20 150"]})"
xs_shot "$art/translucency-off.png"

qv_open_menu 380 300
qv_menu_key b
xs_wait 10 qv_opacity_is "$win" "$(qv_opacity 128)" ||
  xs_fail "translucency on: the opacity is $(xs_prop "$win" _NET_WM_WINDOW_OPACITY || echo absent), not 128's"
xs_wait 10 shows 100 100 128 || xs_fail "translucency on: the picture is not drawn at 128/255 again"
echo "translucency on: _NET_WM_WINDOW_OPACITY=$(xs_prop "$win" _NET_WM_WINDOW_OPACITY)," \
  "pixel 120,250 = $(xs_pixel 120 250) (expected $(qv_over "${picture_rgb["20 150"]}" "$XS_ROOT_RGB" 128))"
xs_shot "$art/translucency-on.png"
qv_quit

# --- 1b. Ctrl and the wheel step the opacity by 5 % within 10..100 % -----------
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
log=$XS_LAST_LOG
xdotool mousemove 300 250
# opacity_percent_is P: the poster's _NET_WM_WINDOW_OPACITY is that of P %.
opacity_percent_is() { qv_opacity_is "$win" "$(qv_opacity "$(qv_percent_opacity "$1")")"; }
# step BUTTON P: Ctrl and a notch of the wheel leave the poster at P %.
step() {
  qv_wheel "$1"
  xs_wait 10 opacity_percent_is "$2" ||
    xs_fail "Ctrl+wheel button $1: the opacity is $(xs_prop "$win" _NET_WM_WINDOW_OPACITY), not $2 %'s"
}
# The wheel alone does nothing: the Ctrl+wheel after it is one step from 128 (50 %).
xdotool click 4 click 4 click 5
step 5 45
for percent in 50 55 60 65 70 75 80 85 90 95 100; do step 4 "$percent"; done
xs_wait 10 shows 100 100 255 || xs_fail "at 100 % the picture is not shown opaque"
# At 100 % a notch up changes nothing: the next notch down is one step below it.
qv_wheel 4
step 5 95
for percent in 90 85 80 75 70 65 60 55 50 45 40 35 30 25 20 15 10; do step 5 "$percent"; done
xs_wait 10 shows 100 100 26 || xs_fail "at 10 % the picture is not drawn at 26/255"
qv_wheel 5
qv_has_handled "$win" || xs_fail "the program did not answer its pings after the wheel"
xs_check 'opacity_percent_is 10' "at 10 % a notch down changes nothing ($(xs_prop "$win" _NET_WM_WINDOW_OPACITY))"
step 4 15
echo "Ctrl+wheel: 50 % to 100 % and down to 10 %, held at both; now $(xs_prop "$win" _NET_WM_WINDOW_OPACITY)"
qv_quit
xs_check_eq "$(qv_read Setting BlendFunction0)" "$(qv_percent_opacity 15)" "the wheel's opacity is saved"
xs_check '! grep -q "no compositing manager" "$log"' "with a compositor the program prints no notice about one"

# --- 2. A stored picture of its own sizes the window ---------------------------
mkdir -p "$XS_DIR/pictures"
picture=$XS_DIR/pictures/blue.jpg
convert -size 200x100 xc:'#2040c0' "$picture"
qv_seed "[Setting]" "PosterCount=1" "LastPicture0=$picture" "Left0=1500" "Top0=1500" "BlendFunction0=200" \
  "ZPosition0=2"
xdotool mousemove 1200 700   # away from the poster: no hole
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 201 101" "a 200 x 100 picture gives a 201 x 101 window"
xs_wait 10 qv_shape_is "$win" "0 0 201 101" || xs_fail "the bounding shape is not the whole window: $(xs_shape "$win")"
blue=$(qv_over "$(qv_file_pixel "$picture" 100 50)" "$XS_ROOT_RGB" 200)
xs_wait 10 xs_pixel_near 200 150 "$blue" 4 || xs_fail "the picture is not shown at 200/255"
xs_check "xs_pixel_near 110 110 '$blue' 4" "the picture's corner is shown at 200/255"
echo "own picture: geometry $(xs_geometry "$win"), shape $(xs_shape "$win"), pixel 200,150 = $(xs_pixel 200 150)" \
  "(expected $blue)"
xs_shot "$art/own-picture.png"
qv_quit

# --- 2b. A turned photo opens upright ------------------------------------------
# 200 x 100 pixels as stored, blue with a green square in the top left corner;
# its EXIF orientation 6 asks for a quarter turn clockwise: the poster shows it
# 100 x 200 with the square in the top right corner. Opened through the dialog,
# which starts in the folder of the picture opened last.
convert -size 200x100 xc:'#2040c0' -fill '#20c040' -draw 'rectangle 0,0 39,39' -quality 95 "$XS_DIR/stored.jpg"
turned=$XS_DIR/pictures/turned.jpg
exif_oriented "$XS_DIR/stored.jpg" 6 >"$turned"
xs_check_eq "$(identify -format '%w x %h, %[orientation]' "$turned")" "200 x 100, RightTop" \
  "the photo is stored 200 x 100 with the orientation tag 6"
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2" \
  "[Recent]" "1=$picture"
xdotool mousemove 1200 700
qv_start 1
win=${QV_WINDOWS[0]}
qv_open_by_dialog 200 200 "$(basename "$turned")"
xs_wait 10 qv_geometry_is "$win" "100 100 101 201" ||
  xs_fail "the turned photo did not give a 101 x 201 window: $(xs_geometry "$win")"
xdotool mousemove 1200 700   # away from the poster: no hole
square=$(qv_file_pixel "$XS_DIR/stored.jpg" 20 20)
ground=$(qv_file_pixel "$XS_DIR/stored.jpg" 20 80)
# Shown at (99 - y, x) of its stored pixel (x, y).
xs_wait 10 xs_pixel_near $((100 + 79)) $((100 + 20)) "$square" 6 ||
  xs_fail "the square is not in the top right corner: $(xs_pixel 179 120), not $square"
xs_check "xs_pixel_near 120 120 '$ground' 6" "the top left corner shows the blue ground"
xs_check "xs_pixel_near 120 280 '$ground' 6" "the bottom left corner shows the blue ground"
xs_check "xs_pixel_near 179 280 '$ground' 6" "the bottom right corner shows the blue ground"
echo "turned photo: geometry $(xs_geometry "$win"), pixel 179,120 = $(xs_pixel 179 120) (square $square)," \
  "pixel 120,120 = $(xs_pixel 120 120) (ground $ground)"
xs_shot "$art/turned-photo.png"
qv_quit
xs_check_eq "$(qv_read Setting LastPicture0)" "$turned" "the poster keeps the turned photo"

# --- 3. Placement through the menu ---------------------------------------------
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
# Every structure change of the poster's window from here on, to show it is
# never unmapped, destroyed or reparented.
xs_spawn stdbuf -oL xev -id "$win" -event structure -event property
watch_log=$XS_LAST_LOG
# Ready once a property change made here shows in its log.
watching() {
  xprop -id "$win" -f _QV_TEST_MARK 8s -set _QV_TEST_MARK ready
  grep -q PropertyNotify "$watch_log"
}
xs_wait 10 watching || xs_fail "xev does not watch the poster's window"

# A window started later, overlapping the poster, is above it.
xs_spawn xmessage -name overlap -geometry 240x120+200+200 overlap
xs_wait 10 qv_client_named overlap || xs_fail "the overlapping xmessage did not appear"
other=$(qv_client_named overlap)
xs_wait 10 above_of "$other" "$win" || xs_fail "the later window is not above the free poster"

# On top: above the other window, and still above it when it is raised.
qv_open_menu 150 150
qv_menu_key p 2
qv_menu_key a
xs_wait 10 qv_state_has "$win" _NET_WM_STATE_ABOVE || xs_fail "on top: no _NET_WM_STATE_ABOVE"
xs_check 'qv_state_lacks "$win" _NET_WM_STATE_BELOW' "on top: not below"
xs_wait 10 above_of "$win" "$other" || xs_fail "on top: the poster is not above the other window"
# Activating the other window raises it as far as the window manager lets it.
wmctrl -i -a "$other"
xs_wait 10 qv_active_is "$other" || xs_fail "the other window could not be activated"
xs_check 'above_of "$win" "$other"' "on top: the poster stays above a window raised after it"
xs_check 'viewable "$win"' "on top: the poster is mapped"
echo "on top: _NET_WM_STATE=$(xs_prop "$win" _NET_WM_STATE | tr '\n' ' ')stacking=$(xs_stacking | tr '\n' ' ')"

# On the desktop: below everything, and back at the bottom after a click on
# the poster has raised it above another desktop window.
qv_open_menu 120 180
qv_menu_key p 2
qv_menu_key d
xs_wait 10 qv_state_has "$win" _NET_WM_STATE_BELOW || xs_fail "desktop: no _NET_WM_STATE_BELOW"
xs_check 'qv_state_lacks "$win" _NET_WM_STATE_ABOVE' "desktop: not above"
xs_wait 10 bottom_is "$win" || xs_fail "desktop: the poster is not at the bottom of the stacking order"
wmctrl -i -r "$other" -b add,below
xs_wait 10 qv_state_has "$other" _NET_WM_STATE_BELOW || xs_fail "the other window did not go below"
wmctrl -i -a "$other"
xs_wait 10 qv_active_is "$other" || xs_fail "the other window could not be activated"
# A plain left click: the window manager focuses and raises the poster in its layer.
xdotool mousemove 150 150 click 1
xs_wait 10 qv_active_is "$win" || xs_fail "desktop: the click did not activate the poster"
xs_wait 10 bottom_is "$win" || xs_fail "desktop: after the click the poster is not back at the bottom"
xs_check 'qv_state_has "$win" _NET_WM_STATE_BELOW' "desktop: still below after the click"
xs_check 'viewable "$win"' "desktop: the poster is mapped"
echo "desktop: _NET_WM_STATE=$(xs_prop "$win" _NET_WM_STATE | tr '\n' ' ')stacking=$(xs_stacking | tr '\n' ' ')"

# Free: neither state, and still below the ordinary window it was below on
# the desktop.
wmctrl -i -r "$other" -b remove,below
xs_wait 10 qv_state_lacks "$other" _NET_WM_STATE_BELOW || xs_fail "the other window did not leave the bottom layer"
xs_wait 10 above_of "$other" "$win" || xs_fail "the ordinary window is not above the desktop poster"
qv_open_menu 180 120
qv_menu_key p 2
qv_menu_key n
xs_wait 10 qv_state_free "$win" || xs_fail "free: _NET_WM_STATE is $(xs_prop "$win" _NET_WM_STATE | tr '\n' ' ')"
xs_check 'above_of "$other" "$win"' "free: the poster rose above the window it was below ($(xs_stacking | tr '\n' ' '))"
xs_check 'viewable "$win"' "free: the poster is mapped"
echo "free: _NET_WM_STATE=$(xs_prop "$win" _NET_WM_STATE | tr '\n' ' ')"

# The same window all along.
xs_check_eq "$(xs_windows_of_pid "$QV_PID")" "$win" "the poster's window is the one it had at the start"
xs_check '! grep -E "UnmapNotify|DestroyNotify|ReparentNotify" "$watch_log"' \
  "the poster's window was never unmapped, destroyed or reparented"
xs_shot "$art/placement-free.png"
qv_quit

# --- 3b. A placement removed behind the program's back -------------------------
# Another program (here wmctrl, as a pager or the window manager's own menu
# would) moves a poster out of its layer; the next click on the poster puts
# it back. The posters start in their layers and are never asked to change
# them, so the program only knows the states it wrote itself.
qv_seed "[Setting]" "PosterCount=2" \
  "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=0" \
  "Left1=9000" "Top1=4500" "BlendFunction1=255" "ZPosition1=1"
xdotool mousemove 1200 700
qv_start 2
top=$(qv_window_at 100 100) || xs_fail "no on-top poster at 100,100"
desk=$(qv_window_at 600 300) || xs_fail "no desktop poster at 600,300"
xs_wait 10 qv_state_has "$top" _NET_WM_STATE_ABOVE || xs_fail "the on-top poster starts without _NET_WM_STATE_ABOVE"
xs_wait 10 qv_state_has "$desk" _NET_WM_STATE_BELOW || xs_fail "the desktop poster starts without _NET_WM_STATE_BELOW"
# An ordinary window overlapping both.
xs_spawn xmessage -name between -geometry 300x200+350+250 between
xs_wait 10 qv_client_named between || xs_fail "the overlapping xmessage did not appear"
between=$(qv_client_named between)
xs_wait 10 above_of "$top" "$between" || xs_fail "the on-top poster is not above the ordinary window"
xs_wait 10 above_of "$between" "$desk" || xs_fail "the desktop poster is not below the ordinary window"

# layer_restored WIN STATE X Y: another program removes STATE (ABOVE or BELOW)
# from WIN; a click at X,Y on the poster restores it.
layer_restored() {
  local w=$1 state=_NET_WM_STATE_$2 name
  name=$(tr '[:upper:]' '[:lower:]' <<<"$2")
  wmctrl -i -r "$w" -b "remove,$name"
  xs_wait 10 qv_state_lacks "$w" "$state" || xs_fail "wmctrl did not take $state away from $w"
  xdotool mousemove "$3" "$4" click 1
  xs_wait 10 qv_active_is "$w" || xs_fail "the click at $3,$4 did not activate $w"
  xs_wait 10 qv_state_has "$w" "$state" ||
    xs_fail "$state taken away behind the program's back: a click on the poster did not give it back ($(xs_prop "$w" _NET_WM_STATE | tr '\n' ' '))"
}
layer_restored "$top" ABOVE 150 150
xs_wait 10 above_of "$top" "$between" || xs_fail "back on top, the poster is not above the ordinary window ($(xs_stacking | tr '\n' ' '))"
layer_restored "$desk" BELOW 880 500
xs_wait 10 bottom_is "$desk" || xs_fail "back on the desktop, the poster is not at the bottom ($(xs_stacking | tr '\n' ' '))"
xs_check 'qv_state_has "$top" _NET_WM_STATE_ABOVE' "the other poster stays on top"
echo "taken away and given back: on top $(xs_prop "$top" _NET_WM_STATE | tr '\n' ' ')," \
  "desktop $(xs_prop "$desk" _NET_WM_STATE | tr '\n' ' ')stacking=$(xs_stacking | tr '\n' ' ')"
qv_quit
xs_check_eq "$(qv_read Setting ZPosition0) $(qv_read Setting ZPosition1)" "0 1" "the posters keep their placements"

# --- 4. The one-pixel hole beside the pointer ----------------------------------
# A window that logs its button presses (black, reverse video) lies under an on-top translucent poster.
xs_spawn stdbuf -oL xev -rv -name beneath -geometry 420x320+40+40 -event button
beneath_log=$XS_LAST_LOG
xs_wait 10 qv_client_named beneath || xs_fail "the xev window did not appear"
beneath=$(qv_client_named beneath)
# pressed_beneath X Y: the window beneath got a button press at root X,Y.
pressed_beneath() { grep -A1 '^ButtonPress event' "$beneath_log" | grep -qF "root:($1,$2)"; }

qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=0"
xdotool mousemove 1200 700   # away from the poster: no hole yet
qv_start 1
win=${QV_WINDOWS[0]}
xs_wait 10 above_of "$win" "$beneath" || xs_fail "the poster is not above the xev window"
xs_check_eq "$(xs_shape "$win")" "0 0 320 240" "before the pointer comes, the shape is the whole window"

# The pointer at 200,200 (poster 100,100): the hole is poster pixel 101,101.
hole_101=$'0 0 320 101\n0 101 101 1\n102 101 218 1\n0 102 320 138'
xdotool mousemove 200 200
xs_wait 10 qv_shape_is "$win" "$hole_101" || xs_fail "no hole at 201,201: the shape is $(xs_shape "$win" | tr '\n' ' ')"
echo "hole: bounding shape $(xs_shape "$win" | tr '\n' ','), input shape $(xs_shape_input "$win" | tr '\n' ',')"

# Into the hole: the poster gets no motion, the hole stays, and a click passes
# through (the server delivers input only inside the bounding shape).
xdotool mousemove 201 201 click 1
xs_wait 10 pressed_beneath 201 201 || xs_fail "a click on the hole did not reach the window beneath"
xs_wait 10 qv_active_is "$beneath" || xs_fail "the click on the hole did not activate the window beneath"
xs_check 'qv_shape_is "$win" "$hole_101"' "with the pointer in the hole, the hole stays where it was"

# Beside the hole: the poster gets the click (the window manager activates it).
xdotool mousemove 230 230 click 1
xs_wait 10 qv_active_is "$win" || xs_fail "a click beside the hole did not land on the poster"
xs_check '! pressed_beneath 230 230' "a click beside the hole does not reach the window beneath"
hole_131=$'0 0 320 131\n0 131 131 1\n132 131 188 1\n0 132 320 108'
xs_wait 10 qv_shape_is "$win" "$hole_131" || xs_fail "the hole did not follow the pointer to 231,231"
# The hole shows the black window beneath; the pixel beside it shows the poster.
xs_wait 10 xs_pixel_near 231 231 "0 0 0" 0 || xs_fail "the hole at 231,231 does not show the window beneath"
beside=$(qv_over "$(qv_poster_pixel 132 131)" "0 0 0" 128)
xs_check "xs_pixel_near 232 231 '$beside' 4" "the pixel beside the hole shows the poster drawn over the black window"
echo "hole at 231,231: pixel $(xs_pixel 231 231); beside it 232,231: $(xs_pixel 232 231) (expected $beside)"
xs_shot "$art/hole.png"

# Ctrl alone on the focused poster restores the whole window.
xdotool keydown ctrl
xs_wait 10 qv_shape_is "$win" "0 0 320 240" || xs_fail "Ctrl did not restore the full shape: $(xs_shape "$win" | tr '\n' ' ')"
xdotool keyup ctrl
qv_quit

# --- The edge strip: a poster showing a picture file is a pixel wider and
# taller than its picture; the pointer over that strip gives the window a
# thin frame, drawn by the window manager around the poster's own area,
# which stays where it was.
convert -size 200x150 xc:'#2040c0' "$XS_DIR/edge.png"
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2" \
  "LastPicture0=$XS_DIR/edge.png"
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "100 100 201 151" "the picture's poster with its one-pixel strip"
xs_check_eq "$(xs_prop "$win" _NET_FRAME_EXTENTS | tr '\n' ' ')" "0 0 0 0 " "no frame before the pointer reaches the strip"
xdotool mousemove 300 160 sleep 0.1 mousemove 300 170
# shellcheck disable=SC2317  # called through xs_wait
thin_frame() { [[ $(xs_prop "$win" _NET_FRAME_EXTENTS | tr '\n' ' ') == "1 1 1 1 " ]]; }
xs_wait 10 thin_frame || xs_fail "the strip gave no thin frame: extents $(xs_prop "$win" _NET_FRAME_EXTENTS | tr '\n' ' ')"
xs_check_eq "$(xs_geometry "$win")" "100 100 201 151" "the poster's own area stays in place inside its frame"
xs_shot "$art/thin-frame.png"
qv_quit
xs_check_eq "$(qv_read Setting Left0)" "1500" "the frame does not change the saved place"
echo "PASS: poster"
