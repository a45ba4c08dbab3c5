# shellcheck shell=bash
# Helpers the end-to-end tests of the program share. Source after xsession.sh.

QV_PROGRAM=${QV_PROGRAM:?set QV_PROGRAM to the installed program}
QV_SOURCE_DIR=${QV_SOURCE_DIR:?set QV_SOURCE_DIR to the source tree}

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

# qv_opacity ALPHA: the _NET_WM_WINDOW_OPACITY value for an alpha 0..255.
qv_opacity() { echo $(($1 * 16843009)); }

# qv_poster_pixel X Y: the built-in picture's colour at X,Y, as "R G B".
qv_poster_pixel() {
  convert "$QV_SOURCE_DIR/resources/poster.jpg" -format '%[fx:int(255*p{'"$1,$2"'}.r+0.5)] %[fx:int(255*p{'"$1,$2"'}.g+0.5)] %[fx:int(255*p{'"$1,$2"'}.b+0.5)]' info:
}

# qv_blend "R G B" "R G B" ALPHA: source over destination at a constant alpha.
qv_blend() {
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
