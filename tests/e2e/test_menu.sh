#!/usr/bin/env bash
# The context menu and the pointer on a real X server, driven with real input:
# which press opens the menu and how it looks, the keys that open it, moving a poster with Ctrl and
# the left button, the access keys, the open dialog and the web item.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

QV_WEB_URL=${QV_WEB_URL:?set QV_WEB_URL to the web address the build was configured with}
for tool in xdotool convert; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool imagemagick)"
done

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)

# The desktop opener is a stub that records its arguments: nothing reaches the
# network, and Qt finds no desktop environment to prefer over xdg-open.
mkdir -p "$XS_DIR/bin"
opened=$XS_DIR/opened.txt
cat >"$XS_DIR/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$#" "\$@" >"$opened.part" && mv "$opened.part" "$opened"
EOF
chmod +x "$XS_DIR/bin/xdg-open"
export PATH="$XS_DIR/bin:$PATH" BROWSER="$XS_DIR/bin/xdg-open"
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION \
  GNOME_DESKTOP_SESSION_ID DEFAULT_BROWSER SNAP

# --- helpers of this script ----------------------------------------------------

windows_are() { [[ $(xs_windows_of_pid "$QV_PID" | sort | tr '\n' ' ') == "$1" ]]; }
# holed_at X Y: the shape of a 320 x 240 window without its pixel X,Y.
holed_at() {
  printf '0 0 320 %d\n0 %d %d 1\n%d %d %d 1\n0 %d 320 %d' \
    "$2" "$2" "$1" $(($1 + 1)) "$2" $((319 - $1)) $(($2 + 1)) $((239 - $2))
}

# --- The open dialog accepts a typed name -------------------------------------
mkdir -p "$XS_DIR/pictures"
picture=$XS_DIR/pictures/typed.jpg
convert -size 200x100 xc:'#2040c0' "$picture"
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=2"
# With no picture opened yet the dialog opens in the user's pictures folder
# (the desktop's XDG_PICTURES_DIR), where the name is typed: a whole path
# would pass through the shared temporary folder, whose entries other test
# sessions add and remove while the name completion lists them.
printf 'XDG_PICTURES_DIR="%s"\n' "$XS_DIR/pictures" >"$XDG_CONFIG_HOME/user-dirs.dirs"
qv_start 1
win=${QV_WINDOWS[0]}
qv_open_by_dialog 200 200 "$(basename "$picture")"
dialog=$QV_DIALOG
xs_wait 10 qv_geometry_is "$win" "100 100 201 101" || xs_fail "the typed picture did not size the poster: $(xs_geometry "$win")"
xs_wait 10 qv_active_is "$win" || xs_fail "the poster did not get the focus back when the open dialog closed"
echo "open dialog: $dialog; the poster is now $(xs_geometry "$win")"

# --- The web item calls the desktop opener with the configured address --------
qv_open_menu 220 150
xdotool key a a Right
xs_wait 10 qv_popup_count_is 2 || xs_fail "A A Right did not open the about submenu"
qv_menu_key w
xs_wait 10 test -s "$opened" || xs_fail "W: the desktop opener was not called"
xs_check_eq "$(cat "$opened")" "1"$'\n'"$QV_WEB_URL" "the opener got exactly the configured address"
echo "web item: xdg-open got: $(tail -n +2 "$opened")"
xs_check_eq "$(xs_windows_of_pid "$QV_PID")" "$win" "the keys opened no other window"

# --- X ends the program and saves ---------------------------------------------
qv_open_menu 240 170
qv_menu_key x
xs_wait_exit 20 "$QV_PID" || xs_fail "X: the program did not end"
xs_check_eq "$XS_EXIT_STATUS" "0" "X ends the program with status 0"
xs_check_eq "$(qv_read Setting PosterCount)" "1" "X saved one poster"
xs_check_eq "$(qv_read Setting LastPicture0)" "$picture" "the poster's picture is the typed one"
xs_check_eq "$(qv_read Recent 1)" "$picture" "the typed picture is the first recent file"

# --- Which right press opens the menu -----------------------------------------
qv_seed "[Setting]" "PosterCount=2" \
  "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=2" \
  "Left1=9000" "Top1=4500" "BlendFunction1=200" "ZPosition1=2"
qv_start 2
p0=$(qv_window_at 100 100) || xs_fail "no poster at 100,100"
p1=$(qv_window_at 600 300) || xs_fail "no poster at 600,300"

# A plain right click on the translucent poster, then a move whose hole shows
# that the poster has received both: no menu appeared in between.
xdotool mousemove 200 200
xs_wait 10 qv_shape_is "$p0" "$(holed_at 101 101)" || xs_fail "the pointer at 200,200 cut no hole"
xdotool click 3 mousemove 210 210
xs_wait 10 qv_shape_is "$p0" "$(holed_at 111 111)" || xs_fail "after a plain right click the poster follows the pointer no more"
xs_check '! qv_popups >/dev/null' "a plain right click on a translucent poster opens no menu (found: $(qv_popups | tr '\n' ' '))"

qv_open_menu 250 230
menu=$(qv_popups)
read -r mx my mw mh <<<"$(xs_geometry "$menu")"
xs_check '((mx == 250 && my == 230 && mw > 100 && mh > 100))' "the menu opens at the pointer ($mx,$my ${mw}x$mh)"
xs_shot "$art/menu.png"
convert "$art/menu.png" -crop "${mw}x${mh}+$mx+$my" +repage "$art/menu-only.png"
echo "menu: window $menu at $mx,$my ${mw}x$mh, screenshots $art/menu.png and $art/menu-only.png"
qv_menu_key Escape

# --- The Menu key and Shift+F10 open the menu inside the focused poster --------
# A plain click beside the pointer's hole gives the translucent poster the focus.
xdotool mousemove 300 280 click 1
xs_wait 10 qv_active_is "$p0" || xs_fail "a click on poster 0 did not give it the focus"
for keys in Menu shift+F10; do
  xdotool key "$keys"
  xs_wait 10 qv_popup_count_is 1 || xs_fail "$keys on the focused poster opened no menu"
  menu=$(qv_popups)
  read -r mx my _ _ <<<"$(xs_geometry "$menu")"
  xs_check '((mx == 108 && my == 108))' "$keys: the menu opens inside the poster's top left corner ($mx,$my)"
  qv_menu_key Escape
  # One key, one menu: no other appears once the key has been handled.
  qv_has_handled "$p0" || xs_fail "the program did not answer its pings after $keys"
  xs_check '! qv_popups >/dev/null' "after $keys and Escape another menu came up ($(qv_popups | tr '\n' ' '))"
  echo "$keys: menu at $mx,$my"
done

# --- The access keys B and P reach their commands -----------------------------
qv_open_menu 150 150
qv_menu_key b
xs_wait 10 qv_opaque "$p0" || xs_fail "B: the opacity is $(xs_prop "$p0" _NET_WM_WINDOW_OPACITY || echo absent)"
echo "B: _NET_WM_WINDOW_OPACITY=$(xs_prop "$p0" _NET_WM_WINDOW_OPACITY || echo absent)"

qv_open_menu 170 130
qv_menu_key p 2
qv_menu_key d
xs_wait 10 qv_state_has "$p0" _NET_WM_STATE_BELOW || xs_fail "P D: no _NET_WM_STATE_BELOW"
qv_open_menu 130 170
qv_menu_key p 2
qv_menu_key a
xs_wait 10 qv_state_has "$p0" _NET_WM_STATE_ABOVE || xs_fail "P A: no _NET_WM_STATE_ABOVE"
xs_check 'qv_state_lacks "$p0" _NET_WM_STATE_BELOW' "P A: no longer below"
qv_open_menu 150 190
qv_menu_key p 2
qv_menu_key n
xs_wait 10 qv_state_free "$p0" || xs_fail "P N: _NET_WM_STATE is $(xs_prop "$p0" _NET_WM_STATE | tr '\n' ' ')"
echo "P N: _NET_WM_STATE=$(xs_prop "$p0" _NET_WM_STATE | tr '\n' ' ')"

# --- C closes the poster the menu belongs to; the other stays -----------------
qv_open_menu 190 150
qv_menu_key c
xs_wait 10 windows_are "$p1 " || xs_fail "C: the windows are $(xs_windows_of_pid "$QV_PID" | tr '\n' ' ')"
xs_check 'xs_alive "$QV_PID"' "C with two posters leaves the program running"
xs_check_eq "$(xs_geometry "$p1")" "600 300 320 240" "the other poster stays where it was"

# --- Ctrl+left drag moves the poster by the pointer's distance ----------------
xs_check_eq "$(xs_geometry "$p1")" "600 300 320 240" "poster 1 before the drag"
xdotool mousemove 700 400 keydown ctrl mousedown 1
# The window manager moves the window once it has grabbed the pointer: nudge
# the pointer until the window follows.
nudge=0
following() {
  nudge=$((1 - nudge))
  xdotool mousemove $((710 + nudge)) $((410 + nudge))
  [[ $(xs_geometry "$p1") != "600 300 "* ]]
}
xs_wait 10 following || { xdotool mouseup 1 keyup ctrl; xs_fail "Ctrl+left press and a move did not move the poster"; }
xdotool mousemove 800 480 mousemove 900 550
# The window manager places the window by the pointer's distance from the
# press point the program gives it: the poster ends at 600+200,300+150.
xs_wait 10 qv_geometry_is "$p1" "800 450 320 240" || {
  xdotool mouseup 1 keyup ctrl
  xs_fail "a drag from 700,400 to 900,550 did not move the poster from 600,300 to 800,450: it is at $(xs_geometry "$p1")"
}
xdotool mouseup 1 keyup ctrl
xs_check_eq "$(xs_geometry "$p1")" "800 450 320 240" "the poster stays where the drag left it"
echo "drag: poster 1 from 600,300 to $(xs_geometry "$p1")"

# --- A press handled late still moves the poster by the pointer's distance ----
# The program is stopped while the button is pressed and the pointer moves on,
# so the press reaches it after the motion. The spot pressed stays under the
# pointer: from 850,500 to 950,550 moves the poster from 800,450 to 900,500.
kill -STOP "$QV_PID"
xdotool mousemove 850 500 keydown ctrl mousedown 1 mousemove 900 530
kill -CONT "$QV_PID"
late_follow() {
  xdotool mousemove 951 551 mousemove 950 550
  [[ $(xs_geometry "$p1") == "900 500 "* ]]
}
xs_wait 10 late_follow || {
  xdotool mouseup 1 keyup ctrl
  xs_fail "a press handled late, then a drag to 950,550, left the poster at $(xs_geometry "$p1"), not 900,500"
}
xdotool mouseup 1 keyup ctrl

# --- The quit saves the remaining poster at its new place ---------------------
qv_quit
xs_check_eq "$(qv_read Setting PosterCount)" "1" "the quit after C saved one poster"
xs_check_eq "$(qv_read Setting Left0)" "13500" "the moved poster's Left is 900 pixels in twips"
xs_check_eq "$(qv_read Setting Top0)" "7500" "the moved poster's Top is 500 pixels in twips"
xs_check_eq "$(qv_read Setting BlendFunction0)" "200" "the poster left is the one with opacity 200"
echo "PASS: menu"
