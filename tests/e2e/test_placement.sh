#!/usr/bin/env bash
# Where the program's own windows open with two monitors side by side: the
# transparency dialog and a message box are centred on the monitor of the
# poster they belong to, and a message box offers neither minimising nor
# maximising.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool xrandr; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool x11-xserver-utils)"
done

# No compositor: the first opacity change then shows a message box.
xs_start --no-compositor
art=$(xs_artifacts_dir)
xrandr --setmonitor qv-left 640/169x800/211+0+0 screen >/dev/null
xrandr --setmonitor qv-right 640/169x800/211+640+0 none >/dev/null

notice="透明度を表示できません - Quillmere Veilpane"
dialog="透明度の設定 - Quillmere Veilpane"

# centred_on_right WIN: the window's frame is centred on the right monitor
# (640..1279 x 0..799) within a few pixels.
centred_on_right() {
  local x y w h cx cy
  read -r x y w h <<<"$(xs_geometry "$1")"
  cx=$((x + w / 2))
  cy=$((y + h / 2))
  echo "window $1 at $x,$y ($w x $h), centre $cx,$cy; the right monitor's is 960,400"
  ((cx > 960 - 12 && cx < 960 + 12 && cy > 400 - 40 && cy < 400 + 12))
}

# The poster is on the right monitor, translucent.
qv_seed "[Setting]" "PosterCount=1" "Left0=12000" "Top0=3000" "BlendFunction0=128" "ZPosition0=2"
qv_start 1
poster=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$poster")" "800 200 320 240" "the poster is on the right monitor"

# --- A message box for the poster -----------------------------------------------
xdotool mousemove 960 320
qv_wheel 5
xs_wait 10 qv_client_named "$notice" "$QV_PID" || xs_fail "Ctrl+wheel without a compositor showed no message box"
box=$(qv_client_named "$notice" "$QV_PID")
xs_wait 10 qv_active_is "$box" || xs_fail "the message box is not the active window"
xs_shot "$art/message-box.png"
centred_on_right "$box" || xs_fail "the message box is not centred on the poster's monitor"
# Motif hints: flags, functions, decorations. The box asks for no minimise or
# maximise function nor button; openbox honours the maximise part.
mapfile -t motif < <(xs_prop "$box" _MOTIF_WM_HINTS)
echo "the message box's Motif hints: ${motif[*]}"
xs_check '(( ${#motif[@]} == 5 && (motif[0] & 3) == 3 && (motif[1] & (1 | 8 | 16)) == 0 ))' \
  "the message box may be minimised or maximised (Motif functions ${motif[1]:-none})"
xs_check '(( (motif[2] & (1 | 32 | 64)) == 0 ))' \
  "the message box has a minimise or maximise button (Motif decorations ${motif[2]:-none})"
actions=$(xs_prop "$box" _NET_WM_ALLOWED_ACTIONS | tr '\n' ' ')
xs_check '[[ $actions != *_NET_WM_ACTION_MAXIMIZE* ]]' "the message box can be maximised ($actions)"
xs_check '[[ $actions == *_NET_WM_ACTION_CLOSE* ]]' "the message box cannot be closed ($actions)"
xdotool key Return
xs_wait 10 qv_no_client_named "$notice" || xs_fail "Return did not close the message box"

# --- The transparency dialog for the poster -------------------------------------
qv_open_menu 960 320
qv_menu_key s
xs_wait 10 qv_client_named "$dialog" "$QV_PID" || xs_fail "no transparency dialog after S in the poster's menu"
dlg=$(qv_client_named "$dialog" "$QV_PID")
xs_shot "$art/dialog.png"
centred_on_right "$dlg" || xs_fail "the transparency dialog is not centred on the poster's monitor"
xdotool key Escape
xs_wait 10 qv_no_client_named "$dialog" || xs_fail "Esc did not close the dialog"
qv_quit
echo "PASS: placement"
