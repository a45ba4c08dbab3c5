#!/usr/bin/env bash
# Poster positions on a real X server driven with real input: stored twips
# mean the same position at every screen scale (QT_SCALE_FACTOR, Xft.dpi)
# and are saved unchanged when the poster was not moved; a dragged poster
# keeps its position through opening a picture, a placement change and the
# transparency dialog's OK; a poster stored out of reach is brought onto the
# screen, with or without a window manager, and so is one whose screen is
# removed; the window manager is asked neither to minimise nor to maximise a
# poster, and one minimised or maximised anyway is restored; a click too
# quick for the window manager's move leaves the poster where it was.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool xrdb xrandr wmctrl convert awk; do
  command -v "$tool" >/dev/null 2>&1 ||
    xs_fail "missing $tool (Debian: xdotool x11-xserver-utils wmctrl imagemagick gawk or mawk)"
done

# --- helpers of this script ----------------------------------------------------

# twips DEVICE SCALE: the twips of a device pixel's logical place.
twips() { awk -v p="$1" -v s="$2" 'BEGIN { printf "%.7g\n", p / s * 15 }'; }
# same_number A B: two numbers written by the store are the same (to 1/1000).
same_number() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && b != "" && d < 0.001 && d > -0.001) }'; }
# device LOGICAL SCALE: a logical pixel's device pixel, as Qt rounds it.
device() { awk -v p="$1" -v s="$2" 'BEGIN { v = p * s; printf "%d\n", (v < 0 ? -int(-v + 0.5) : int(v + 0.5)) }'; }
# near A B TOLERANCE: two integers differ by at most TOLERANCE.
near() { local diff=$(($1 - $2)); ((diff <= $3 && diff >= -$3)); }

viewable() { [[ $(xwininfo -id "$1" 2>/dev/null) == *"Map State: IsViewable"* ]]; }
# wm_state WIN: Normal, Iconic or Withdrawn (the window manager's WM_STATE).
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ { print $3 }'; }
wm_state_is() { [[ $(wm_state "$1") == "$2" ]]; }
bottom_is() { [[ $(xs_stacking | head -n 1) == "$1" ]]; }
top_is() { [[ $(xs_stacking | tail -n 1) == "$1" ]]; }

# drag WIN DX DY: a Ctrl+left drag of the (translucent) poster WIN by DX,DY
# device pixels from a point 50,60 inside it. At a fractional scale the press
# is only known to a logical pixel, so the poster may end a device pixel off.
drag() {
  local w=$1 dx=$2 dy=$3 x y
  read -r x y _ <<<"$(xs_geometry "$w")"
  local sx=$((x + 50)) sy=$((y + 60))
  xdotool mousemove "$sx" "$sy" keydown ctrl mousedown 1
  # The window manager grabs the pointer once the move has started; motion
  # before that is not a move. Keep moving to the target until the poster is
  # where the pointer's distance puts it.
  # shellcheck disable=SC2317  # called through xs_wait
  _follow() {
    local gx gy
    xdotool mousemove $((sx + dx - 1)) $((sy + dy)) mousemove $((sx + dx)) $((sy + dy))
    read -r gx gy _ <<<"$(xs_geometry "$w")"
    near "$gx" $((x + dx)) 1 && near "$gy" $((y + dy)) 1
  }
  xs_wait 10 _follow || xs_fail "a drag by $dx,$dy did not move the poster from $x,$y: it is at $(xs_geometry "$w")"
  xdotool mouseup 1 keyup ctrl
  # The window manager has ended the move; give its final ConfigureNotify
  # time to arrive.
  sleep 0.3
}

# open_recent X Y: opens the first recent picture from the menu at X,Y.
open_recent() {
  qv_open_menu "$1" "$2"
  qv_menu_key r 2
  qv_menu_key 1
}

# scale_env SCALE HOW: the program's next start sees screens at SCALE, set by
# HOW: "qt" (QT_SCALE_FACTOR) or "xft" (the Xft.dpi resource on the X server).
scale_env() {
  unset QT_SCALE_FACTOR
  xrdb -load /dev/null
  [[ $1 == 1 ]] && return 0
  case $2 in
    qt) export QT_SCALE_FACTOR=$1 ;;
    xft) echo "Xft.dpi: $(awk -v s="$1" 'BEGIN { print s * 96 }')" | xrdb -merge ;;
  esac
}

# --- 1. Without a window manager: a poster out of reach is moved onto the screen
# (A session of its own: nothing moves windows there but the program.)
(
  xs_start --no-wm --root '#ff0000'
  art=$(xs_artifacts_dir)
  for stored in "-90000 -60000 0 0" "1500 1e10 100 560" "1500 3e38 100 560" "-2400 -1800 -160 -120"; do
    read -r left top x y <<<"$stored"
    qv_seed "[Setting]" "PosterCount=1" "Left0=$left" "Top0=$top" "BlendFunction0=255" "ZPosition0=2"
    # No window manager lists the clients: the poster is the program's
    # mapped window with the program's title.
    xs_spawn "$QV_PROGRAM"
    bare_pid=$XS_LAST_PID
    # shellcheck disable=SC2317  # called through xs_wait
    mapped_poster() {
      local id
      id=$(xdotool search --onlyvisible --pid "$bare_pid" --name '^Quillmere Veilpane$' 2>/dev/null | head -n 1) &&
        [[ -n $id ]] && xs_id "$id"
    }
    xs_wait 20 mapped_poster || xs_fail "no window manager: no poster window was mapped"
    win=$(mapped_poster)
    xs_check_eq "$(xs_geometry "$win")" "$x $y 320 240" "no window manager: Left0=$left Top0=$top"
    xs_check 'viewable "$win"' "no window manager: the poster is mapped"
    # Its picture is on the screen, not the root's red.
    sx=$((x < 0 ? 80 : x + 160)) sy=$((y < 0 ? 60 : y + 120))
    xs_wait 10 xs_pixel_near "$sx" "$sy" "$(qv_poster_pixel $((sx - x)) $((sy - y)))" 4 ||
      xs_fail "no window manager: Left0=$left Top0=$top: the picture is not shown"
    [[ $left == -90000 ]] && xs_shot "$art/far-off-no-wm.png"
    kill -TERM "$bare_pid"
    xs_wait_exit 20 "$bare_pid" || xs_fail "no window manager: the program did not end after SIGTERM"
    if [[ $x == -160 ]]; then
      xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "$left $top" "a poster a quarter on the screen keeps its twips"
    else
      xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "$((x * 15)) $((y * 15))" \
        "the quit saves the place the poster was brought to"
    fi
    echo "no window manager: Left0=$left Top0=$top shown at $x,$y, saved $(qv_read Setting Left0) $(qv_read Setting Top0)"
  done
)

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)
mkdir -p "$XS_DIR/pictures"
picture=$XS_DIR/pictures/blue.jpg
convert -size 200x100 xc:'#2040c0' "$picture"

# --- 2. Stored twips at every scale ----------------------------------------------
# Poster 0 at 3000,1500 twips (200,100 logical pixels), poster 1 at twips between
# pixels. Unmoved, both save the twips they were given, run after run; moved,
# a poster saves the twips of its logical place, and keeps them the next time.
for mode in "1 qt" "2 qt" "2 xft" "1.5 xft" "1.25 xft"; do
  read -r s how <<<"$mode"
  scale_env "$s" "$how"
  qv_seed "[Setting]" "PosterCount=2" \
    "Left0=3000" "Top0=1500" "BlendFunction0=128" "ZPosition0=2" \
    "Left1=4507" "Top1=2993" "BlendFunction1=200" "ZPosition1=2"
  at0="$(device 200 "$s") $(device 100 "$s") $(device 320 "$s") $(device 240 "$s")"
  at1="$(device 300 "$s") $(device 200 "$s") $(device 320 "$s") $(device 240 "$s")"
  for run in 1 2; do
    qv_start 2
    p0=$(qv_window_at "$(device 200 "$s")" "$(device 100 "$s")") ||
      xs_fail "scale $s ($how), run $run: no poster at $at0 ($(for w in "${QV_WINDOWS[@]}"; do xs_geometry "$w"; done | tr '\n' ';'))"
    p1=$(qv_window_at "$(device 300 "$s")" "$(device 200 "$s")") || xs_fail "scale $s ($how), run $run: no poster at $at1"
    xs_check_eq "$(xs_geometry "$p0")" "$at0" "scale $s ($how), run $run: poster 0's place and size"
    xs_check_eq "$(xs_geometry "$p1")" "$at1" "scale $s ($how), run $run: poster 1's place and size"
    if [[ $run == 1 && ($s == 1 || $s == 2) ]]; then
      xs_shot "$art/scale-$s-$how.png"
    fi
    qv_quit
    xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0) $(qv_read Setting Left1) $(qv_read Setting Top1)" \
      "3000 1500 4507 2993" "scale $s ($how), run $run: unmoved posters keep their twips"
  done
  # Moved by 101,51 device pixels: the twips of the new logical place.
  qv_start 2
  p0=$(qv_window_at "$(device 200 "$s")" "$(device 100 "$s")") || xs_fail "scale $s ($how): no poster 0"
  drag "$p0" 101 51
  read -r mx my _ <<<"$(xs_geometry "$p0")"
  qv_quit
  left=$(qv_read Setting Left0) top=$(qv_read Setting Top0)
  if ! same_number "$left" "$(twips "$mx" "$s")" || ! same_number "$top" "$(twips "$my" "$s")"; then
    xs_fail "scale $s ($how): moved to $mx,$my device pixels, saved $left,$top, not $(twips "$mx" "$s"),$(twips "$my" "$s")"
  fi
  xs_check_eq "$(qv_read Setting Left1) $(qv_read Setting Top1)" "4507 2993" "scale $s ($how): the other poster keeps its twips"
  # The next start shows it there (to a logical pixel) and saves the same.
  qv_start 2
  read -r nx ny _ <<<"$(for w in "${QV_WINDOWS[@]}"; do xs_geometry "$w"; done | grep -vx "$at1" | head -n 1)"
  xs_check 'near "$nx" "$mx" 1 && near "$ny" "$my" 1' "scale $s ($how): the next start shows the moved poster at $mx,$my (it is at $nx,$ny)"
  qv_quit
  xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "$left $top" "scale $s ($how): the moved poster's twips stay"
  echo "scale $s ($how): unmoved 3000,1500 and 4507,2993 at $at0 / $at1; moved to $mx,$my saves $left,$top"
done
scale_env 1 qt

# --- 3. A dragged poster keeps its place -----------------------------------------
# check_place WIN "X Y W H" WHAT
check_place() { xs_wait 10 qv_geometry_is "$1" "$2" || xs_fail "$3: the poster is at $(xs_geometry "$1"), not $2"; }

for then in open recent placement dialog; do
  qv_seed "[Setting]" "PosterCount=1" "Left0=3000" "Top0=3000" "BlendFunction0=128" "ZPosition0=2" \
    "[Recent]" "1=$picture"
  # The open dialog starts in the folder of the picture opened last, where the name is typed.
  qv_start 1
  win=${QV_WINDOWS[0]}
  xs_check_eq "$(xs_geometry "$win")" "200 200 320 240" "before the drag"
  drag "$win" 200 100
  check_place "$win" "400 300 320 240" "the drag"
  case $then in
    open)
      qv_open_by_dialog 450 350 "$(basename "$picture")"
      check_place "$win" "400 300 201 101" "drag, then the open command"
      ;;
    recent)
      open_recent 450 350
      check_place "$win" "400 300 201 101" "drag, then a recent item"
      ;;
    placement)
      qv_open_menu 450 350
      qv_menu_key p 2
      qv_menu_key a
      xs_wait 10 qv_state_has "$win" _NET_WM_STATE_ABOVE || xs_fail "P A: no _NET_WM_STATE_ABOVE"
      check_place "$win" "400 300 320 240" "drag, then on top"
      qv_open_menu 460 360
      qv_menu_key p 2
      qv_menu_key d
      xs_wait 10 qv_state_has "$win" _NET_WM_STATE_BELOW || xs_fail "P D: no _NET_WM_STATE_BELOW"
      xs_wait 10 bottom_is "$win" || xs_fail "P D: the poster is not at the bottom"
      check_place "$win" "400 300 320 240" "drag, then on the desktop"
      open_recent 450 350
      check_place "$win" "400 300 201 101" "drag, then a placement change, then a recent item"
      ;;
    dialog)
      dtitle='透明度の設定 - Quillmere Veilpane'
      qv_open_menu 450 350
      qv_menu_key s
      xs_wait 10 qv_client_named "$dtitle" "$QV_PID" || xs_fail "S: no dialog"
      dlg=$(qv_client_named "$dtitle" "$QV_PID")
      qv_active_is "$dlg" || xdotool windowactivate "$dlg"
      xs_wait 10 qv_active_is "$dlg" || xs_fail "the dialog is not the active window"
      read -r DX DY _ <<<"$(xs_geometry "$dlg")"
      xdotool key Right
      # The OK button: 5070,1590 twips, 1320 x 360 (338,106, 88 x 24 pixels).
      xdotool mousemove $((DX + 338 + 44)) $((DY + 106 + 12)) click 1
      xs_wait 10 qv_no_client_named "$dtitle" || xs_fail "the OK button did not close the dialog"
      check_place "$win" "400 300 320 240" "drag, then the dialog's OK"
      open_recent 450 350
      check_place "$win" "400 300 201 101" "drag, then the dialog's OK, then a recent item"
      ;;
  esac
  [[ $then == placement ]] && xs_shot "$art/dragged-then-$then.png"
  qv_quit
  xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "6000 4500" "drag, then $then: the quit saves the dragged place"
  echo "drag, then $then: the poster stayed at 400,300; saved $(qv_read Setting Left0),$(qv_read Setting Top0)"
done

# --- 4. Out of reach under a window manager -------------------------------------
for stored in "-90000 -60000 0 0" "1500 1e10 100 560" "1500 3e38 100 560" "90000 1500 960 100" \
  "-2400 -1800 -160 -120" "-3600 300 -240 20"; do
  read -r left top x y <<<"$stored"
  qv_seed "[Setting]" "PosterCount=1" "Left0=$left" "Top0=$top" "BlendFunction0=255" "ZPosition0=2"
  qv_start 1
  win=${QV_WINDOWS[0]}
  xs_check_eq "$(xs_geometry "$win")" "$x $y 320 240" "Left0=$left Top0=$top"
  [[ $left == -90000 ]] && xs_shot "$art/far-off.png"
  qv_quit
  if ((x < 0)); then
    xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "$left $top" "a poster a quarter on the screen keeps its twips"
  else
    xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "$((x * 15)) $((y * 15))" \
      "the quit saves the place Left0=$left Top0=$top was brought to"
  fi
  echo "openbox: Left0=$left Top0=$top shown at $x,$y, saved $(qv_read Setting Left0) $(qv_read Setting Top0)"
done

# --- 5. Neither iconified nor maximised -------------------------------------------
qv_seed "[Setting]" "PosterCount=2" \
  "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=1" \
  "Left1=9000" "Top1=4500" "BlendFunction1=200" "ZPosition1=0" "LastPicture1=$picture"
xdotool mousemove 1200 700
qv_start 2
desk=$(qv_window_at 100 100) || xs_fail "no poster at 100,100"
top=$(qv_window_at 600 300) || xs_fail "no poster at 600,300"
# motif WIN: the Motif hint's flags, functions and decorations. Flags: 1 the
# functions are given, 2 the decorations. Functions: 1 all but those given,
# 2 resize, 4 move, 8 iconify, 16 maximise, 32 close. Decorations: 2 border.
motif() {
  local -a f
  mapfile -t f < <(xs_prop "$1" _MOTIF_WM_HINTS)
  [[ ${#f[@]} -eq 5 ]] || return 1
  echo "$((f[0])) $((f[1])) $((f[2]))"
}
# asks_neither WIN: the functions are given, without iconify or maximise, with move.
asks_neither() {
  local flags functions
  read -r flags functions _ <<<"$(motif "$1")" || return 1
  ((flags & 1 && !(functions & 1) && !(functions & 8) && !(functions & 16) && functions & 4))
}
for w in "$desk" "$top"; do
  xs_check 'asks_neither "$w"' "$w: the Motif functions must offer neither iconify nor maximise, but moving ($(motif "$w"))"
  xs_check_eq "$(motif "$w" | cut -d' ' -f3)" "0" "$w: the Motif decorations ask for no frame"
  xs_check_eq "$(xs_prop "$w" _NET_FRAME_EXTENTS | tr '\n' ' ')" "0 0 0 0 " "$w: no frame"
  xs_check 'xs_has_line _NET_WM_ACTION_MOVE xs_prop "$w" _NET_WM_ALLOWED_ACTIONS' "$w: the window manager lets the poster be moved"
  echo "poster $w: _MOTIF_WM_HINTS=$(xs_prop "$w" _MOTIF_WM_HINTS | tr '\n' ' ')"
done
# The pointer on the strip beside the picture gives the poster its thin
# border; the functions are unchanged.
xdotool mousemove 800 350
bordered() { [[ $(motif "$1" | cut -d' ' -f3) == 2 ]]; }
xs_wait 10 bordered "$top" || xs_fail "the edge strip gave no border ($(motif "$top"))"
xs_check 'asks_neither "$top"' "with its border the poster still asks for neither ($(motif "$top"))"
xdotool mousemove 1200 700

# Iconified anyway (this window manager offers it regardless): it is restored
# at its place, in its layer. Its structure events show it was unmapped.
for w in "$desk" "$top"; do
  before=$(xs_geometry "$w")
  xs_spawn stdbuf -oL xev -id "$w" -event structure -event property
  log=$XS_LAST_LOG
  ev=$XS_LAST_PID
  # Ready once a property change made here shows in its log.
  # shellcheck disable=SC2317  # called through xs_wait
  watching() {
    xprop -id "$w" -f _QV_TEST_MARK 8s -set _QV_TEST_MARK ready
    grep -q PropertyNotify "$log"
  }
  xs_wait 10 watching || xs_fail "xev does not watch $w"
  xdotool windowminimize "$w"
  xs_wait 10 grep -q UnmapNotify "$log" || xs_fail "xdotool windowminimize did not iconify $w"
  xs_wait 10 wm_state_is "$w" Normal || xs_fail "the iconified poster did not come back (WM_STATE $(wm_state "$w"))"
  xs_wait 10 viewable "$w" || xs_fail "the iconified poster is not mapped again"
  xs_check 'grep -A30 UnmapNotify "$log" | grep -q MapNotify' "the poster was mapped again after it was iconified"
  xs_check_eq "$(xs_geometry "$w")" "$before" "the poster came back where it stood"
  xs_check 'qv_state_lacks "$w" _NET_WM_STATE_HIDDEN' "the poster is not hidden"
  kill "$ev"
  echo "iconified $w: $(grep -o 'UnmapNotify\|MapNotify' "$log" | tr '\n' ' ')and now $(wm_state "$w") at $(xs_geometry "$w")"
done
xs_wait 10 bottom_is "$desk" || xs_fail "the desktop poster is not at the bottom after coming back"
xs_check 'qv_state_has "$desk" _NET_WM_STATE_BELOW' "the desktop poster is still below"
xs_wait 10 top_is "$top" || xs_fail "the on-top poster is not on top after coming back"
xs_check 'qv_state_has "$top" _NET_WM_STATE_ABOVE' "the on-top poster is still above"
xs_check_eq "$(xs_prop "$top" _NET_WM_WINDOW_OPACITY)" "$(qv_opacity 200)" "the on-top poster keeps its opacity"
# Maximised anyway: back to its place and size.
wmctrl -i -r "$top" -b add,maximized_vert,maximized_horz
xs_wait 10 qv_state_lacks "$top" _NET_WM_STATE_MAXIMIZED_VERT || xs_fail "the poster stays maximised"
xs_wait 10 qv_geometry_is "$top" "600 300 201 101" || xs_fail "unmaximised, the poster is at $(xs_geometry "$top")"
xs_shot "$art/came-back.png"
qv_quit
xs_check_eq "$(qv_read Setting Left1) $(qv_read Setting Top1) $(qv_read Setting ZPosition1)" "9000 4500 0" \
  "the poster that came back saves its place"

# --- 6. A screen is removed --------------------------------------------------------
# Two monitors side by side; a poster on the right one moves onto the left
# one when the right one is removed (the window manager alone would leave a
# corner of it showing). A poster with a quarter on the left one stays.
qv_seed "[Setting]" "PosterCount=2" \
  "Left0=13500" "Top0=1500" "BlendFunction0=200" "ZPosition0=2" \
  "Left1=7200" "Top1=6000" "BlendFunction1=200" "ZPosition1=2"
xrandr --setmonitor qv-left 640/169x800/211+0+0 screen >/dev/null
xrandr --setmonitor qv-right 640/169x800/211+640+0 none >/dev/null
qv_start 2
right=$(qv_window_at 900 100) || xs_fail "no poster at 900,100 on the right monitor"
straddling=$(qv_window_at 480 400) || xs_fail "no poster at 480,400"
xrandr --delmonitor qv-right >/dev/null
xs_wait 10 qv_geometry_is "$right" "320 100 320 240" ||
  xs_fail "the right monitor was removed: its poster is at $(xs_geometry "$right"), not 320,100"
xs_check_eq "$(xs_geometry "$straddling")" "480 400 320 240" "a poster half on the left monitor stays"
xs_shot "$art/screen-gone.png"
qv_quit
xrandr --delmonitor qv-left >/dev/null
xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0) $(qv_read Setting Left1) $(qv_read Setting Top1)" \
  "4800 1500 7200 6000" "the quit saves the poster where it was brought"
echo "screen gone: the right monitor's poster came to 320,100"

# --- 7. A click too quick for the window manager -----------------------------------
# Ctrl+press and release in one go: the button is up before the window manager
# starts the move the press asked for, so it never sees the release. Once the
# button is up, the poster must not keep following the pointer.
xs_spawn xmessage -name marker -geometry 120x40+1100+720 marker
xs_wait 10 qv_client_named marker || xs_fail "the marker xmessage did not appear"
marker=$(qv_client_named marker)
# wm_has_handled: the window manager has handled every request and event
# that reached it before now, shown by its answer to a later state change of
# the marker window (set and unset in turn).
wm_has_handled() {
  if qv_state_has "$marker" _NET_WM_STATE_ABOVE; then
    wmctrl -i -r "$marker" -b remove,above
    xs_wait 10 qv_state_lacks "$marker" _NET_WM_STATE_ABOVE || xs_fail "the window manager does not answer"
  else
    wmctrl -i -r "$marker" -b add,above
    xs_wait 10 qv_state_has "$marker" _NET_WM_STATE_ABOVE || xs_fail "the window manager does not answer"
  fi
}

qv_seed "[Setting]" "PosterCount=1" "Left0=3000" "Top0=3000" "BlendFunction0=128" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "200 200 320 240" "before the quick click"
xdotool mousemove 300 300 keydown ctrl mousedown 1 mouseup 1 keyup ctrl
qv_has_handled "$win" || xs_fail "the program did not answer its pings after the click"
wm_has_handled
for to in "600 500" "700 260"; do
  read -r tx ty <<<"$to"
  xdotool mousemove $((tx - 1)) "$ty" mousemove "$tx" "$ty"
  wm_has_handled
  xs_check_eq "$(xs_geometry "$win")" "200 200 320 240" \
    "the pointer moved to $tx,$ty after a quick Ctrl+click: the poster must stay where it stood"
done
xs_check 'xs_alive "$QV_PID"' "the program runs after the quick click"
# Held, the same press is a drag: the click above did ask for a move.
drag "$win" 100 50
check_place "$win" "300 250 320 240" "a drag after the quick click"
qv_quit
xs_check_eq "$(qv_read Setting Left0) $(qv_read Setting Top0)" "4500 3750" "the quit saves the place of the drag"
echo "quick click: the poster stayed at 200,200 while the pointer moved on; a drag took it to 300,250"
echo "PASS: positions"
