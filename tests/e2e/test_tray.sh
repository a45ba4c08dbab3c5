#!/usr/bin/env bash
# The tray icon on a real X server with trayer as the panel: a tray that
# starts after the program (as it often does at login) gets the icon, and so
# does each tray that starts after the last one ended, or was killed, and a
# tray that was there first. From the icon's menu, "すべて隠す" hides the
# posters and shows them again, "キー操作" lists the keys, and "ログイン時に起動" writes
# and removes the autostart entry, based on the entry as it is when the menu
# opens.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in trayer xdotool xlsatoms; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: trayer xdotool x11-utils)"
done

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)
entry=$XDG_CONFIG_HOME/autostart/org.quillmere.Veilpane.desktop

# --- helpers of this script ----------------------------------------------------

# start_tray: starts trayer at the top right and waits for its panel; sets TRAY_PID and PANEL.
start_tray() {
  xs_spawn trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32
  TRAY_PID=$XS_LAST_PID
  xs_wait 20 panel_of "$TRAY_PID" || xs_fail "trayer (pid $TRAY_PID) showed no panel: $(cat "$XS_LAST_LOG")"
  PANEL=$(panel_of "$TRAY_PID")
}

# panel_of PID: trayer's panel window, the one the tray embeds icons in.
panel_of() {
  local w
  for w in $(xs_windows_of_pid "$1"); do
    if [[ $(xs_prop "$w" WM_CLASS 2>/dev/null | tr '\n' ' ') == "panel trayer " ]]; then
      printf '%s\n' "$w"
      return 0
    fi
  done
  return 1
}

# tray_icon: the program's icon window inside the panel, mapped and viewable; 1 if there is none.
tray_icon() {
  local id rest
  while read -r id rest; do
    [[ $id == 0x* && $rest == *'("quillmere-veilpane" "QuillmereVeilpane")'* ]] || continue
    [[ $(xs_prop "$id" _NET_WM_PID 2>/dev/null) == "$QV_PID" ]] || continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    printf '%s\n' "$id"
    return 0
  done < <(xwininfo -tree -id "$PANEL" 2>/dev/null)
  return 1
}

# icon_painted WIN: the window shows more than one colour (the icon, not an empty box).
icon_painted() {
  local colours
  colours=$(import -silent -window "$1" -format '%k' info: 2>/dev/null) || return 1
  ((colours > 1))
}

# await_icon WHAT: waits until the current tray has embedded the program's icon and it is painted.
await_icon() {
  xs_wait 20 tray_icon || xs_fail "$1: the tray has no icon of the program (tree: $(xwininfo -tree -id "$PANEL" | tr '\n' '|'))"
  ICON=$(tray_icon)
  xs_wait 10 icon_painted "$ICON" || xs_fail "$1: the icon $ICON was never painted"
  qv_has_handled "${QV_WINDOWS[0]}" || xs_fail "$1: the program does not answer"
  echo "$1: icon $ICON in panel $PANEL"
}

# stop_tray SIGNAL: ends the tray with SIGNAL and waits until it has exited.
stop_tray() {
  kill -"$1" "$TRAY_PID"
  xs_wait_exit 20 "$TRAY_PID" || xs_fail "trayer did not end after SIG$1"
}

# looked_for_tray: the program has looked for a tray. Qt interns the atom of
# the tray's selection (_NET_SYSTEM_TRAY_S0) the first time it looks for one,
# and nothing else in this session interns it before trayer does.
looked_for_tray() { xlsatoms -name _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1; }

# tray_popups: the program's pop-up menus (its unmanaged visible windows, the tray icon aside).
tray_popups() { qv_popups | grep -vx "$ICON"; }
tray_popup_count_is() { local n; n=$(tray_popups | wc -l); [[ $n -eq $1 ]]; }

# choose_item N: opens the icon's menu with the right button and chooses the
# Nth item from the bottom with the keyboard. Each click lands on the other
# half of the icon: Qt treats a second press near the last one within the
# double-click time as a double click, which opens no menu.
CLICKS=0
choose_item() {
  local x y w h i
  read -r x y w h <<<"$(xs_geometry "$ICON")"
  CLICKS=$((CLICKS + 1))
  xdotool mousemove $((x + w * (CLICKS % 2 == 0 ? 3 : 1) / 4)) $((y + h / 2)) click 3
  xs_wait 10 tray_popup_count_is 1 || xs_fail "a right click on the tray icon opened no menu"
  for ((i = 0; i < $1; i++)); do xdotool key Up; done
  xdotool key Return
  xs_wait 10 tray_popup_count_is 0 || xs_fail "the tray menu stayed open after Return"
}
# choose_autostart: "ログイン時に起動", the second item from the bottom.
choose_autostart() {
  choose_item 2
  qv_has_handled "${QV_WINDOWS[0]}"
}

# --- A tray that starts after the program -------------------------------------
qv_start 1
program_log=$XS_LAST_LOG
xs_wait 20 looked_for_tray || xs_fail "the program never looked for a tray"
xs_check_eq "$(xs_xprobe owner _NET_SYSTEM_TRAY_S0)" "0x0" "no tray before trayer starts"
start_tray
await_icon "a tray started after the program"
xs_shot "$art/late-tray.png"

# --- The tray ends and starts again, the second time after a crash ------------
for signal in TERM KILL; do
  stop_tray "$signal"
  xs_check 'xs_alive "$QV_PID"' "the program runs on after the tray ended by SIG$signal"
  # The icon is not left on the screen as a window of its own.
  xs_wait 10 qv_popup_count_is 0 || xs_fail "after SIG$signal the icon stayed on the screen: $(qv_popups)"
  start_tray
  await_icon "a tray started after one ended by SIG$signal"
done
xs_check_eq "$(xs_windows_of_pid "$QV_PID" | wc -l)" "1" "the program still shows one poster"

# --- "ログイン時に起動" from the icon's menu -----------------------------------
choose_autostart
xs_wait 10 test -f "$entry" || xs_fail "choosing ログイン時に起動 wrote no $entry"
xs_check 'grep -qxF "TryExec=$(realpath "$QV_PROGRAM")" "$entry"' "the entry starts this program"
# Removed from the command line while the program runs: the menu reads the
# entry when it opens, so the item is unchecked and choosing it writes it again.
"$QV_PROGRAM" --autostart off >/dev/null
choose_autostart
xs_wait 10 test -f "$entry" || xs_fail "after --autostart off, choosing ログイン時に起動 did not write the entry again"
choose_autostart
xs_wait 10 test ! -e "$entry" || xs_fail "choosing ログイン時に起動 again did not remove $entry"

# --- "すべて隠す" / "すべて表示" and "キー操作" from the icon's menu ------------------
viewable() { [[ $(xwininfo -id "$1" 2>/dev/null) == *"Map State: IsViewable"* ]]; }
unmapped() { [[ $(xwininfo -id "$1" 2>/dev/null) == *"Map State: IsUnMapped"* ]]; }
poster=${QV_WINDOWS[0]}
choose_item 4
xs_wait 10 unmapped "$poster" || xs_fail "すべて隠す left the poster mapped"
choose_item 4
xs_wait 10 viewable "$poster" || xs_fail "すべて表示 did not show the poster again"
choose_item 3
xs_wait 10 qv_client_named "キー操作 - Quillmere Veilpane" "$QV_PID" || xs_fail "キー操作 showed no key list"

xs_check '[[ ! -s $program_log ]]' "the program wrote nothing on stderr or stdout: $(cat "$program_log")"

qv_quit
xs_check_eq "$XS_EXIT_STATUS" "0" "the program ended with status 0"

# --- The usual order: the tray is there when the program starts ----------------
qv_start 1
await_icon "a program started beside a running tray"
qv_quit
echo "PASS: tray"
