#!/usr/bin/env bash
# check-launch.sh PREFIX: starts the program as a desktop does from the desktop
# entry installed under PREFIX, on a private X server with openbox, and checks:
#   - the entry's Exec line, run with PREFIX/bin first on PATH and a picture for
#     %F, starts PREFIX/bin/quillmere-veilpane;
#   - its poster shows with the WM_CLASS class the entry's StartupWMClass names
#     (the desktop matches windows to the entry by it), instance quillmere-veilpane;
#   - the entry's Icon is in PREFIX's hicolor theme, as SVG and at each PNG size;
#   - SIGTERM ends it with status 0 and the posters saved in the usual store.
# Used by the CTest test package.launch (PREFIX from cmake --install) and by
# check-installed.sh (PREFIX /usr, the installed package).
set -euo pipefail
if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: check-launch.sh PREFIX" >&2
  exit 2
fi
prefix=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
id=org.quillmere.Veilpane
entry=$prefix/share/applications/$id.desktop
program=$prefix/bin/quillmere-veilpane
# shellcheck source=tests/e2e/xsession.sh
source "$top/tests/e2e/xsession.sh"

[[ -f $entry ]] || xs_fail "no desktop entry $entry"
[[ -x $program ]] || xs_fail "no program $program"

# entry_key KEY: the value of KEY in the entry's [Desktop Entry] group (untranslated).
entry_key() {
  awk -v k="$1" '/^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, k "=") == 1 { print substr($0, length(k) + 2); found = 1; exit }
    END { exit !found }' "$entry" || xs_fail "the desktop entry has no $1"
}
exec_line=$(entry_key Exec)
class=$(entry_key StartupWMClass)
icon=$(entry_key Icon)

# --- the icon ----------------------------------------------------------------------
theme=$prefix/share/icons/hicolor
[[ -f $theme/scalable/apps/$icon.svg ]] || xs_fail "Icon=$icon: no $theme/scalable/apps/$icon.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$theme/${size}x${size}/apps/$icon.png
  [[ -f $png ]] || xs_fail "Icon=$icon: no $png"
  got=$(identify -format '%wx%h' "$png")
  xs_check_eq "$got" "${size}x${size}" "the size of $png"
done

# --- the command line, as a launcher builds it from Exec ---------------------------
# Our entry needs no quoting; one that does is refused rather than split wrongly.
[[ $exec_line != *[\"\'\\\`\$]* ]] || xs_fail "Exec needs quoting, which this check does not read: $exec_line"
picture=$top/resources/poster.jpg
argv=()
read -ra words <<<"$exec_line"
for word in "${words[@]}"; do
  case $word in
    %F | %f | %U | %u) argv+=("$picture") ;;
    *%*) xs_fail "Exec has a field code this check does not know: $word" ;;
    *) argv+=("$word") ;;
  esac
done
launch_path=$prefix/bin:/usr/local/bin:/usr/bin:/bin
resolved=$(PATH=$launch_path command -v -- "${argv[0]}") || xs_fail "Exec's ${argv[0]} is not on $launch_path"
xs_check_eq "$(realpath "$resolved")" "$(realpath "$program")" "the program Exec=$exec_line starts"

# --- the running program ------------------------------------------------------------
xs_start --no-compositor
xs_spawn env PATH="$launch_path" "${argv[@]}"
pid=$XS_LAST_PID
echo "started: ${argv[*]} (pid $pid), looking for WM_CLASS class $class"

poster_of_class() {
  local w
  for w in $(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null); do
    if [[ $(xs_prop "$w" _NET_WM_PID 2>/dev/null) == "$pid" ]]; then
      xs_id "$w"
      return 0
    fi
  done
  return 1
}
xs_wait 20 poster_of_class || xs_fail "no visible window of class $class and pid $pid (log: $(cat "$XS_LAST_LOG"))"
win=$(poster_of_class)
xs_check_eq "$(realpath "/proc/$pid/exe")" "$(realpath "$program")" "the running program"
mapfile -t wm_class < <(xs_prop "$win" WM_CLASS)
xs_check_eq "${wm_class[*]}" "quillmere-veilpane $class" "WM_CLASS of the poster"

kill -TERM "$pid"
xs_wait_exit 20 "$pid" || xs_fail "the program did not end after SIGTERM"
xs_check_eq "$XS_EXIT_STATUS" 0 "exit status after SIGTERM"
store="$XDG_CONFIG_HOME/Quillmere Veilpane.ini"
if [[ ! -f $store ]] || ! grep -q '^PosterCount=' "$store"; then
  xs_fail "the posters were not saved in $store"
fi
echo "PASS: $entry starts $program; its poster has WM_CLASS \"quillmere-veilpane\", \"$class\""
