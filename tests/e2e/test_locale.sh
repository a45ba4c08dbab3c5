#!/usr/bin/env bash
# Window titles whatever locale the program is started in: a login's autostart
# may start it with no locale at all, a script with LC_ALL=C. The transparency
# dialog's Japanese title must still reach WM_NAME, which window managers
# without _NET_WM_NAME support show, as well as _NET_WM_NAME.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

command -v xdotool >/dev/null 2>&1 || xs_fail "missing xdotool (Debian: xdotool)"

xs_start --root '#ff0000'

title='透明度の設定 - Quillmere Veilpane'
program=$QV_PROGRAM

# The variables the program gets besides those of a case: the session's, and the
# sanitizers' options when the build has them. No LANG, LANGUAGE or LC_*.
keep=()
for name in DISPLAY HOME PATH XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM \
  ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [[ -n ${!name:-} ]] && keep+=("$name=${!name}")
done

# The cases: a name, then the locale variables the program is started with.
cases=(
  "no locale|"
  "LC_ALL=C|LC_ALL=C"
  "LANG=C, LC_CTYPE=POSIX|LANG=C LC_CTYPE=POSIX"
)

# net_named: the program's window whose _NET_WM_NAME is the dialog's title.
net_named() {
  local w
  for w in $(xs_windows_of_pid "$QV_PID"); do
    if [[ $(xs_prop "$w" _NET_WM_NAME 2>/dev/null) == "$title" ]]; then
      printf '%s\n' "$w"
      return 0
    fi
  done
  return 1
}

n=0
for row in "${cases[@]}"; do
  name=${row%%|*}
  read -r -a vars <<<"${row#*|}"
  # qv_start runs QV_PROGRAM: a launcher that clears the environment first.
  n=$((n + 1))
  QV_PROGRAM=$XS_DIR/launch-$n
  printf '#!/bin/sh\nexec env -i' >"$QV_PROGRAM"
  printf ' %q' "${keep[@]}" "${vars[@]}" "$program" >>"$QV_PROGRAM"
  printf '\n' >>"$QV_PROGRAM"
  chmod +x "$QV_PROGRAM"

  qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=235" "ZPosition0=2"
  qv_start 1
  qv_open_menu 150 150
  qv_menu_key s
  xs_wait 10 net_named || xs_fail "$name: no window with _NET_WM_NAME '$title' after S in the poster's menu"
  dialog=$(net_named)
  xs_check_eq "$(xs_prop "$dialog" WM_NAME)" "$title" "$name: the dialog's WM_NAME"
  echo "$name: WM_NAME of $dialog is '$title'"
  xdotool key Escape
  xs_wait 10 qv_no_client_named "$title" || xs_fail "$name: Esc did not close the dialog"
  qv_quit
done
echo "PASS: locale"
