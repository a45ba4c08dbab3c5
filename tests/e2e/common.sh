# shellcheck shell=bash
# Helpers the end-to-end tests of the program share. Source after xsession.sh.

QV_PROGRAM=${QV_PROGRAM:?set QV_PROGRAM to the installed program}
QV_SOURCE_DIR=${QV_SOURCE_DIR:?set QV_SOURCE_DIR to the source tree}

# The tests drive Qt's own dialogs, so no desktop platform theme (GTK, KDE, the
# desktop portal) may replace them with its own. A test that wants one sets
# QT_QPA_PLATFORMTHEME.
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
  GNOME_DESKTOP_SESSION_ID SNAP

qv_store() { printf '%s\n' "$XDG_CONFIG_HOME/Quillmere Veilpane.ini"; }

# qv_seed LINES...: writes the store file from INI lines.
qv_seed() { printf '%s\n' "$@" >"$(qv_store)"; }

# qv_read SECTION KEY: a value of the store file (empty when absent).
qv_read() {
  awk -v s="[$1]" -v k="$2" '$0 == s { on = 1; next } /^\[/ { on = 0 } on && index($0, k "=") == 1 { print substr($0, length(k) + 2) }' "$(qv_store)"
}

# qv_start: starts the program and waits for N poster windows; sets QV_PID and QV_WINDOWS (X ids).
qv_start() {
  local want=${1:-1}
  xs_spawn "$QV_PROGRAM"
  QV_PID=$XS_LAST_PID
  # shellcheck disable=SC2317  # called through xs_wait
  _qv_count() { local n; n=$(xs_windows_of_pid "$QV_PID" | wc -l); [[ $n -eq $want ]]; }
  xs_wait 20 _qv_count || xs_fail "expected $want poster windows"
  mapfile -t QV_WINDOWS < <(xs_windows_of_pid "$QV_PID")
}

# qv_window_at X Y: the poster window whose top left corner is at X,Y.
qv_window_at() {
  local w g
  for w in "${QV_WINDOWS[@]}"; do
    g=$(xs_geometry "$w")
    if [[ "$g" == "$1 $2 "* ]]; then
      printf '%s\n' "$w"
      return 0
    fi
  done
  return 1
}

# qv_opacity OPACITY: the _NET_WM_WINDOW_OPACITY value for an opacity 0..255.
qv_opacity() { echo $(($1 * 16843009)); }

# qv_file_pixel FILE X Y: a picture file's colour at X,Y, as "R G B".
qv_file_pixel() {
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r+0.5)] %[fx:int(255*p{'"$2,$3"'}.g+0.5)] %[fx:int(255*p{'"$2,$3"'}.b+0.5)]' info:
}

# qv_poster_pixel X Y: the built-in picture's colour at X,Y, as "R G B".
qv_poster_pixel() { qv_file_pixel "$QV_SOURCE_DIR/resources/poster.jpg" "$1" "$2"; }

# qv_over "R G B" "R G B" OPACITY: source over destination at a constant opacity.
qv_over() {
  local -a s d
  read -r -a s <<<"$1"
  read -r -a d <<<"$2"
  local a=$3
  echo "$(((s[0] * a + d[0] * (255 - a) + 127) / 255)) $(((s[1] * a + d[1] * (255 - a) + 127) / 255)) $(((s[2] * a + d[2] * (255 - a) + 127) / 255))"
}

# qv_quit: asks the program to end (SIGTERM) and waits until it has.
qv_quit() {
  kill -TERM "$QV_PID"
  xs_wait_exit 20 "$QV_PID" || xs_fail "the program did not end after SIGTERM"
}

# qv_has_handled WIN: the program has handled all input that reached it
# before now. Qt answers a ping as soon as it reads it, before it delivers
# the input read with it to the widgets; the second ping is read after that
# input was delivered.
qv_has_handled() { xs_xprobe ping "$1" && xs_xprobe ping "$1"; }

# qv_wheel BUTTON: Ctrl and one notch of the wheel (4 away from the user, 5 towards) where the pointer is.
qv_wheel() { xdotool keydown ctrl click "$1" keyup ctrl; }

# qv_percent_opacity PERCENT: the opacity of a multiple of 5 percent, as the program converts it.
qv_percent_opacity() {
  local -A opacity=([0]=0 [5]=13 [10]=26 [15]=38 [20]=51 [25]=64 [30]=76 [35]=89 [40]=102 [45]=115 [50]=127
    [55]=140 [60]=153 [65]=166 [70]=178 [75]=191 [80]=204 [85]=217 [90]=229 [95]=242 [100]=255)
  [[ -n ${opacity[$1]:-} ]] || { echo "qv_percent_opacity: no table entry for $1" >&2; return 1; }
  echo "${opacity[$1]}"
}

# --- menus ---------------------------------------------------------------------

# qv_popups: prints the program's pop-up menus (visible windows the window manager does not manage); 1 if none.
qv_popups() {
  local -a visible clients
  local w found=1
  mapfile -t visible < <(xdotool search --onlyvisible --classname '^quillmere-veilpane$' 2>/dev/null || true)
  mapfile -t clients < <(xs_clients)
  for w in "${visible[@]}"; do
    w=$(xs_id "$w") || continue
    if [[ " ${clients[*]} " != *" $w "* ]]; then
      printf '%s\n' "$w"
      found=0
    fi
  done
  return "$found"
}

# qv_popup_count_is N: exactly N of the program's pop-up menus are on the screen.
qv_popup_count_is() { local n; n=$(qv_popups | wc -l); [[ $n -eq $1 ]]; }

# qv_open_menu X Y: Ctrl+right click at X,Y, wait for the menu (open successive menus beyond double-click distance).
qv_open_menu() {
  xdotool mousemove "$1" "$2" keydown ctrl click 3 keyup ctrl
  xs_wait 10 qv_popup_count_is 1 || xs_fail "Ctrl+right click at $1,$2 opened no menu"
}

# qv_menu_key KEY [OPEN]: press KEY in the open menu, wait until OPEN menus (default 0: it ran and closed) are shown.
qv_menu_key() {
  xdotool key "$1"
  xs_wait 10 qv_popup_count_is "${2:-0}" || xs_fail "after key $1 in the menu, expected ${2:-0} open menus"
}

# qv_open_by_dialog X Y NAME: the open command from the menu at X,Y; types NAME
# in the open dialog and waits until the dialog has closed. Sets QV_DIALOG and
# QV_DIALOG_ROLE, its WM_WINDOW_ROLE (empty for Qt's own dialog).
qv_open_by_dialog() {
  local title="画像ファイルを開く"
  qv_open_menu "$1" "$2"
  qv_menu_key o
  xs_wait 10 qv_client_named "$title" "$QV_PID" || xs_fail "O: no window titled $title"
  QV_DIALOG=$(qv_client_named "$title" "$QV_PID")
  # shellcheck disable=SC2034  # read by the tests
  QV_DIALOG_ROLE=$(xs_prop "$QV_DIALOG" WM_WINDOW_ROLE 2>/dev/null || true)
  xs_wait 10 qv_active_is "$QV_DIALOG" || xs_fail "the open dialog did not get the focus"
  xdotool type --delay 20 "$3"
  xdotool key Return
  # When the file name's completion list was showing, Return only accepts the
  # completion (the dialog opens the folder and keeps the name): a second
  # Return opens the file, as it does for anyone typing a path.
  if ! xs_wait 3 qv_no_client_named "$title" 2>/dev/null; then
    echo "open dialog: Return took the completion; Return again"
    xdotool key Return
  fi
  xs_wait 10 qv_no_client_named "$title" || xs_fail "Return did not close the open dialog"
}

# --- window properties ---------------------------------------------------------

# qv_state_has WIN STATE: WIN's _NET_WM_STATE lists STATE.
qv_state_has() { xs_has_line "$2" xs_prop "$1" _NET_WM_STATE; }

# qv_state_lacks WIN STATE: WIN's _NET_WM_STATE can be read (or is unset) and does not list STATE.
qv_state_lacks() {
  local s status=0
  s=$(xs_prop "$1" _NET_WM_STATE) || status=$?
  ((status <= 1)) && [[ $'\n'$s$'\n' != *$'\n'"$2"$'\n'* ]]
}

# qv_state_free WIN: WIN is placed freely, neither _NET_WM_STATE_ABOVE nor _NET_WM_STATE_BELOW.
qv_state_free() { qv_state_lacks "$1" _NET_WM_STATE_ABOVE && qv_state_lacks "$1" _NET_WM_STATE_BELOW; }

# qv_opacity_is WIN VALUE: WIN's _NET_WM_WINDOW_OPACITY is VALUE.
qv_opacity_is() { [[ $(xs_prop "$1" _NET_WM_WINDOW_OPACITY) == "$2" ]]; }

# qv_opaque WIN: WIN's opacity property is absent or fully opaque.
qv_opaque() {
  local v status=0
  v=$(xs_prop "$1" _NET_WM_WINDOW_OPACITY) || status=$?
  [[ $status -eq 1 || ($status -eq 0 && $v == 4294967295) ]]
}

# qv_geometry_is WIN "X Y W H": WIN's place and size.
qv_geometry_is() { [[ $(xs_geometry "$1") == "$2" ]]; }

# qv_shape_is WIN RECTS: WIN's bounding shape is RECTS (xs_shape's lines).
qv_shape_is() { [[ $(xs_shape "$1") == "$2" ]]; }

# qv_active_is WIN: WIN is the window manager's active window.
qv_active_is() { [[ $(xs_prop root _NET_ACTIVE_WINDOW) == "$1" ]]; }
# qv_keys_to WIN KEY...: the window manager activates WIN, and once it is the
# active window the keys are typed (xdotool's own --sync gives up at once
# when the property cannot be read while the window manager is busy).
qv_keys_to() {
  local win=$1
  shift
  xdotool windowactivate "$win" 2>/dev/null || true
  xs_wait 10 qv_active_is "$win" || xs_fail "the window $win could not be activated"
  xdotool key --clearmodifiers "$@"
}

# qv_client_named NAME [PID]: the managed window (of PID) whose WM_NAME and, where set, _NET_WM_NAME are NAME.
qv_client_named() {
  local -a wins
  local w net status
  if [[ $# -ge 2 ]]; then
    mapfile -t wins < <(xs_windows_of_pid "$2")
  else
    mapfile -t wins < <(xs_clients)
  fi
  for w in "${wins[@]}"; do
    [[ $(xs_prop "$w" WM_NAME 2>/dev/null) == "$1" ]] || continue
    status=0
    net=$(xs_prop "$w" _NET_WM_NAME 2>/dev/null) || status=$?
    if [[ $status -eq 1 || ($status -eq 0 && $net == "$1") ]]; then
      printf '%s\n' "$w"
      return 0
    fi
  done
  return 1
}

# qv_no_client_named NAME: the client list can be read and no managed window has NAME as WM_NAME or _NET_WM_NAME.
qv_no_client_named() {
  local clients w
  clients=$(xs_clients) || return 1
  for w in $clients; do
    [[ $(xs_prop "$w" WM_NAME 2>/dev/null) != "$1" && $(xs_prop "$w" _NET_WM_NAME 2>/dev/null) != "$1" ]] || return 1
  done
}
