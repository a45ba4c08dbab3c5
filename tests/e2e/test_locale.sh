#!/usr/bin/env bash
# Window titles whatever locale the program is started in: a login's autostart
# may start it with no locale at all, a script with LC_ALL=C. The transparency
# dialog's Japanese title must still reach WM_NAME, which window managers
# without _NET_WM_NAME support show, as well as _NET_WM_NAME. In an English
# locale the menu and the dialog are English: the menu's access keys are the
# English captions' ones, and the dialog's title is English. In every locale
# the program prints nothing (Qt 6.8 warns about a locale that is not UTF-8,
# unless the program has handled it first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

command -v xdotool >/dev/null 2>&1 || xs_fail "missing xdotool (Debian: xdotool)"

xs_start --root '#ff0000'

program=$QV_PROGRAM
art=$(xs_artifacts_dir)

# The variables the program gets besides those of a case: the session's, and the
# sanitizers' options when the build has them. No LANG, LANGUAGE or LC_*.
keep=()
for name in DISPLAY HOME PATH XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM \
  ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [[ -n ${!name:-} ]] && keep+=("$name=${!name}")
done

# The cases: a name, the locale variables the program is started with, the
# transparency dialog's title and the access key of the translucency item.
japanese='透明度の設定 - Quillmere Veilpane|b'
english='Opacity - Quillmere Veilpane|t'
cases=(
  "no locale||$japanese"
  "LC_ALL=C|LC_ALL=C|$japanese"
  "LANG=C, LC_CTYPE=POSIX|LANG=C LC_CTYPE=POSIX|$japanese"
  "LANG=ja_JP.UTF-8|LANG=ja_JP.UTF-8|$japanese"
  "LANG=en_US.UTF-8|LANG=en_US.UTF-8|$english"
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
  IFS='|' read -r name variables title translucency <<<"$row"
  read -r -a vars <<<"$variables"
  # qv_start runs QV_PROGRAM: a launcher that clears the environment first.
  n=$((n + 1))
  QV_PROGRAM=$XS_DIR/launch-$n
  printf '#!/bin/sh\nexec env -i' >"$QV_PROGRAM"
  printf ' %q' "${keep[@]}" "${vars[@]}" "$program" >>"$QV_PROGRAM"
  printf '\n' >>"$QV_PROGRAM"
  chmod +x "$QV_PROGRAM"

  qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=235" "ZPosition0=2"
  qv_start 1
  output=$XS_LAST_LOG
  poster=${QV_WINDOWS[0]}
  # The translucency item chosen by its access key in this language makes the
  # poster opaque. A key of the other language's menu chooses nothing.
  qv_open_menu 150 150
  xs_shot "$art/menu-$n.png"
  qv_menu_key "$translucency"
  xs_wait 10 qv_opaque "$poster" || xs_fail "$name: ${translucency^^} in the menu left the poster translucent"
  qv_open_menu 150 150
  qv_menu_key s
  xs_wait 10 net_named || xs_fail "$name: no window with _NET_WM_NAME '$title' after S in the poster's menu"
  dialog=$(net_named)
  xs_check_eq "$(xs_prop "$dialog" WM_NAME)" "$title" "$name: the dialog's WM_NAME"
  echo "$name: WM_NAME of $dialog is '$title'"
  xdotool key Escape
  xs_wait 10 qv_no_client_named "$title" || xs_fail "$name: Esc did not close the dialog"
  qv_quit
  # shellcheck disable=SC2016  # the condition is expanded by xs_check
  xs_check '[[ ! -s $output ]]' "$name: the program prints nothing (it printed: $(head -c 400 "$output"))"
done
echo "PASS: locale"
