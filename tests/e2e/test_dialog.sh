#!/usr/bin/env bash
# The transparency dialog on a real X server, driven with real keys and clicks:
# it opens from a poster's menu as a fixed-size window with a title bar,
# changes the poster's opacity with the slider while its check box is ticked,
# restores the old opacity on Esc, and keeps the new one on its OK button.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool wmctrl convert import md5sum; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool wmctrl imagemagick coreutils)"
done

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)

title='透明度の設定 - Quillmere Veilpane'

# --- helpers of this script ----------------------------------------------------

# open_dialog [X Y]: Ctrl+right click on the poster (at 150,150), S in its menu; waits for the
# dialog, makes it the active window and sets DLG (its id), DX, DY (its client
# area's top left corner).
open_dialog() {
  qv_open_menu "${1:-150}" "${2:-150}"
  qv_menu_key s
  xs_wait 10 qv_client_named "$title" "$QV_PID" || xs_fail "no window named '$title' after S in the poster's menu"
  DLG=$(qv_client_named "$title" "$QV_PID")
  if ! qv_active_is "$DLG"; then
    xdotool windowactivate "$DLG"
  fi
  xs_wait 10 qv_active_is "$DLG" || xs_fail "the dialog is not the active window"
  read -r DX DY _ <<<"$(xs_geometry "$DLG")"
}

# region_sum X Y W H: a checksum of the screen's pixels in the rectangle at X,Y
# of the dialog's client area.
region_sum() {
  import -silent -window root -crop "$3x$4+$((DX + $1))+$((DY + $2))" rgb:- | md5sum
}
# The percent label (3900,105 twips, 990 x 255): 66 x 17 pixels at 260,7.
label_sum() { region_sum 260 7 66 17; }
label_is() { [[ $(label_sum) == "$1" ]]; }
label_is_not() { local s; s=$(label_sum) && [[ $s != "$1" ]]; }

# The check box's indicator (the box at 2355,1050 twips, 330 high): 14 x 14
# pixels at 157,74. When ticked, its check mark draws dark pixels in it.
dark_in_indicator() {
  import -silent -window root -crop "14x14+$((DX + 157))+$((DY + 74))" png:- |
    convert png:- -colorspace gray -threshold 40% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}
ticked() { local n; n=$(dark_in_indicator) && ((n >= 5)); }

# caption_end SCALE: in a screenshot, the right end (exclusive, in the client
# area's pixels) of the dark text in the check box's row, 157,70 to the
# client area's right edge, 22 logical pixels high.
caption_end() {
  local k=$1 dw
  read -r _ _ dw _ <<<"$(xs_geometry "$DLG")"
  import -silent -window root -crop "$((dw - 140 * k))x$((22 * k))+$((DX + 140 * k))+$((DY + 70 * k))" png:- |
    convert png:- +repage -colorspace gray -threshold 50% -negate -trim -format '%[fx:page.x+w]' info: |
    awk -v o=$((140 * k)) '{ print $1 + o }'
}

# caption_whole SCALE: the caption ends before the client area's last column
# (a clipped caption runs into the edge).
caption_whole() {
  local k=$1 dw end
  read -r _ _ dw _ <<<"$(xs_geometry "$DLG")"
  end=$(caption_end "$k")
  echo "check box caption at scale $k ends at x=$end of $dw"
  ((end <= dw - 2 * k))
}

# --- 1. The dialog opens from the poster's menu --------------------------------
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=235" "ZPosition0=2"
qv_start 1
poster=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$poster")" "100 100 320 240" "the poster stands at 1500 twips"
xs_check_eq "$(xs_prop "$poster" _NET_WM_WINDOW_OPACITY)" "$(qv_opacity 235)" "stored opacity 235"

open_dialog
xs_check_eq "$(xs_prop "$DLG" _NET_WM_NAME)" "$title" "the dialog's _NET_WM_NAME"
read -r _ _ dw dh <<<"$(xs_geometry "$DLG")"
xs_check_eq "$dw x $dh" "435 x 138" "client size 6525 x 2070 twips at 96 DPI"
mapfile -t frame < <(xs_prop "$DLG" _NET_FRAME_EXTENTS)   # left, right, top, bottom
xs_check '[[ ${#frame[@]} -eq 4 && ${frame[2]} -gt 0 ]]' "the dialog has a title bar (_NET_FRAME_EXTENTS: ${frame[*]})"
hints=$(xs_prop "$DLG" WM_NORMAL_HINTS)
xs_check '[[ $hints == *"minimum size: 435 by 138"* ]]' "not resizable: minimum size 435 x 138 ($hints)"
xs_check '[[ $hints == *"maximum size: 435 by 138"* ]]' "not resizable: maximum size 435 x 138 ($hints)"
echo "dialog $DLG: client $(xs_geometry "$DLG"), frame ${frame[*]}, $(tr '\n' ';' <<<"$hints")"

# --- 2. Ticked, the slider sets the poster's opacity as it moves ----------------
xdotool key alt+r
xs_wait 10 ticked || xs_fail "Alt+R did not tick the check box ($(dark_in_indicator) dark pixels in its indicator)"
# The check mark is drawn after the dialog's first painting: the label shows 92 %.
label92=$(label_sum)
# Alt+R gave the check box the focus; the slider comes after it in the Tab order.
xdotool key Tab Left Left
xs_wait 10 qv_opacity_is "$poster" "$(qv_opacity 229)" ||
  xs_fail "Left twice (92 -> 90 %): the opacity is $(xs_prop "$poster" _NET_WM_WINDOW_OPACITY), not 229's"
echo "90 %: _NET_WM_WINDOW_OPACITY=$(xs_prop "$poster" _NET_WM_WINDOW_OPACITY) (229: $(qv_opacity 229))"
# 85 * 2.55 = 216.75: 217.
xdotool key Next
xs_wait 10 qv_opacity_is "$poster" "$(qv_opacity 217)" ||
  xs_fail "Page Down (90 -> 85 %): the opacity is $(xs_prop "$poster" _NET_WM_WINDOW_OPACITY), not 217's"
echo "85 %: _NET_WM_WINDOW_OPACITY=$(xs_prop "$poster" _NET_WM_WINDOW_OPACITY) (217: $(qv_opacity 217))"
xs_check 'label_is_not "$label92"' "the percent label changed from 92 %"

# --- 3. What the dialog shows --------------------------------------------------
xs_shot "$art/dialog-85.png"
echo "screenshot: $art/dialog-85.png (dialog client area at $DX,$DY)"
xs_check 'caption_whole 1' "the check box's caption is cut at the client area's edge at scale 1"

# --- 3a. Minimised, the dialog is shown again when its command is chosen -------
xdotool windowminimize "$DLG"
xs_wait 10 qv_state_has "$DLG" _NET_WM_STATE_HIDDEN || xs_fail "the dialog did not minimise"
qv_open_menu 250 220
qv_menu_key s
xs_wait 10 qv_state_lacks "$DLG" _NET_WM_STATE_HIDDEN ||
  xs_fail "choosing the command again left the dialog minimised ($(xs_prop "$DLG" _NET_WM_STATE | tr '\n' ' '))"
xs_wait 10 qv_active_is "$DLG" || xs_fail "the restored dialog is not the active window"
xs_check 'qv_opacity_is "$poster" "$(qv_opacity 217)"' "restoring the dialog kept the slider's opacity"

# --- 4. Esc restores the poster's previous opacity -----------------------------
xdotool key Escape
xs_wait 10 qv_no_client_named "$title" || xs_fail "Esc did not close the dialog"
xs_wait 10 qv_opacity_is "$poster" "$(qv_opacity 235)" ||
  xs_fail "after Esc the opacity is $(xs_prop "$poster" _NET_WM_WINDOW_OPACITY), not 235's"
echo "Esc: _NET_WM_WINDOW_OPACITY=$(xs_prop "$poster" _NET_WM_WINDOW_OPACITY) (235: $(qv_opacity 235))"

# --- 5. Opened again: the check box is clear; OK keeps the new opacity ---------
open_dialog
xs_wait 10 label_is "$label92" || xs_fail "the reopened dialog does not show 92 % as it did at first"
xdotool key Right
# Once the label has changed, the key has been handled; the poster is unchanged.
xs_wait 10 label_is_not "$label92" || xs_fail "Right did not move the slider"
xs_check 'qv_opacity_is "$poster" "$(qv_opacity 235)"' \
  "with the check box clear the poster followed the slider ($(xs_prop "$poster" _NET_WM_WINDOW_OPACITY))"
# The OK button: 5070,1590 twips, 1320 x 360 (338,106, 88 x 24 pixels).
xdotool mousemove $((DX + 338 + 44)) $((DY + 106 + 12)) click 1
xs_wait 10 qv_no_client_named "$title" || xs_fail "the OK button did not close the dialog"
# 93 * 2.55 = 237.15: 237.
xs_wait 10 qv_opacity_is "$poster" "$(qv_opacity 237)" ||
  xs_fail "after OK at 93 % the opacity is $(xs_prop "$poster" _NET_WM_WINDOW_OPACITY), not 237's"
echo "OK: _NET_WM_WINDOW_OPACITY=$(xs_prop "$poster" _NET_WM_WINDOW_OPACITY) (237: $(qv_opacity 237))"
qv_quit
xs_check_eq "$(qv_read Setting BlendFunction0)" "237" "the store keeps the opacity OK gave"

# --- 6. At scale 2 every caption is drawn in full too --------------------------
QT_SCALE_FACTOR=2 qv_start 1
open_dialog 300 300
read -r _ _ dw dh <<<"$(xs_geometry "$DLG")"
xs_check_eq "$dw x $dh" "870 x 276" "the dialog at scale 2"
xs_shot "$art/dialog-scale2.png"
xs_check 'caption_whole 2' "the check box's caption is cut at the client area's edge at scale 2"
xdotool key Escape
xs_wait 10 qv_no_client_named "$title" || xs_fail "Esc did not close the dialog at scale 2"
qv_quit
echo "PASS: dialog"
