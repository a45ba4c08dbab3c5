#!/usr/bin/env bash
# The command line on a real X server: --help and --version work without a
# display and leave nothing behind. Pictures named on the command line open
# as new posters sized to them, also when a second instance hands them over
# to the running program. --autostart writes the login entry, whose Exec line
# starts the program from a folder with an awkward name, and removes it again.
# Without XDG_RUNTIME_DIR all of this works as well, without messages.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in convert gio desktop-file-validate dex; do
  command -v "$tool" >/dev/null 2>&1 ||
    xs_fail "missing $tool (Debian: imagemagick libglib2.0-bin desktop-file-utils dex)"
done

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)
entry_name=org.quillmere.Veilpane.desktop

# --- helpers of this script ----------------------------------------------------

# snapshot: every file under the configuration and runtime folders.
snapshot() { find "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" -mindepth 1 | sort; }

# run_quietly OUT ERR CMD...: runs CMD with no display, its output in files; sets STATUS.
run_quietly() {
  local out=$1 err=$2
  shift 2
  STATUS=0
  env -u DISPLAY "$@" >"$out" 2>"$err" </dev/null || STATUS=$?
}

# sizes PID: the "WxH" of each of PID's windows, sorted.
sizes() {
  local w g gw gh
  local -a wins
  mapfile -t wins < <(xs_windows_of_pid "$1")
  for w in "${wins[@]}"; do
    g=$(xs_geometry "$w") || return 1
    read -r _ _ gw gh <<<"$g"
    printf '%sx%s\n' "$gw" "$gh"
  done | LC_ALL=C sort
}

# sizes_are PID "WxH WxH ...": PID shows exactly windows of these sizes (sorted).
sizes_are() { [[ $(sizes "$1" | tr '\n' ' ') == "$2 " ]]; }

# setting_section FILE: the lines of the store's [Setting] section.
setting_section() { awk '/^\[/ { on = ($0 == "[Setting]") } on' "$1"; }

# gone PID: PID has ended.
gone() { ! xs_alive "$1"; }

# --- --version and --help: no display, no store, no lock, no window -----------
before=$(snapshot)
run_quietly "$XS_DIR/version.out" "$XS_DIR/version.err" "$QV_PROGRAM" --version
xs_check_eq "$STATUS" "0" "--version ends with status 0"
xs_check_eq "$(cat "$XS_DIR/version.out")" "quillmere-veilpane 1.3.0.6" "--version prints the version"
xs_check '[[ ! -s $XS_DIR/version.err ]]' "--version prints nothing on stderr"
xs_check_eq "$(snapshot)" "$before" "--version made no store, lock or socket"

run_quietly "$XS_DIR/help.out" "$XS_DIR/help.err" "$QV_PROGRAM" --help
xs_check_eq "$STATUS" "0" "--help without a display ends with status 0"
xs_check_eq "$(head -n 1 "$XS_DIR/help.out")" "Usage: quillmere-veilpane [options] [picture...]" "--help prints the usage"
xs_check 'grep -q -- "--autostart <on|off>" "$XS_DIR/help.out"' "--help names --autostart"
xs_check_eq "$(snapshot)" "$before" "--help made no store, lock or socket"

run_quietly "$XS_DIR/wrong.out" "$XS_DIR/wrong.err" "$QV_PROGRAM" --frobnicate a.jpg
xs_check_eq "$STATUS" "2" "an unknown option ends with status 2"
xs_check 'grep -q "Unknown option '\''frobnicate'\''" "$XS_DIR/wrong.err"' "an unknown option is named on stderr"
xs_check '[[ ! -s $XS_DIR/wrong.out ]]' "an unknown option prints nothing on stdout"
xs_check_eq "$(snapshot)" "$before" "an unknown option started nothing"

# With a display, --version still shows no window.
STATUS=0
"$QV_PROGRAM" --version >/dev/null 2>&1 || STATUS=$?
xs_check_eq "$STATUS" "0" "--version with a display ends with status 0"
xs_check_eq "$(snapshot)" "$before" "--version with a display made no store, lock or socket"

# --- Two pictures on the command line: two new posters after the stored one --
# The folder as the program sees it, every link resolved.
pics=$(cd "$XS_DIR" && pwd -P)/pics
mkdir -p "$pics/sub dir"
convert -size 200x100 xc:'#2040c0' "$pics/a.png"
convert -size 150x120 xc:'#20c040' "$pics/sub dir/b c.jpg"
convert -size 90x60 xc:'#c0c020' "$pics/sub dir/new"$'\n'"line 100%.png"
convert -size 60x80 xc:'#c020c0' "$pics/sub dir/d.bmp"
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2"
# Relative names, made absolute against the folder the program started in.
cd "$pics"
xs_spawn "$QV_PROGRAM" a.png "sub dir/b c.jpg"
cd - >/dev/null
QV_PID=$XS_LAST_PID
xs_wait 20 sizes_are "$QV_PID" "151x121 201x101 320x240" ||
  xs_fail "expected the stored poster and two sized to their pictures, got: $(sizes "$QV_PID" | tr '\n' ' ')"
xs_shot "$art/two-on-the-command-line.png"
qv_quit
xs_check_eq "$(qv_read Setting PosterCount)" "3" "the quit saved the new posters with the stored one"
xs_check_eq "$(qv_read Setting LastPicture1)" "$pics/a.png" "the first new poster shows a.png"
xs_check_eq "$(qv_read Setting LastPicture2)" "$pics/sub dir/b c.jpg" "the second new poster shows b c.jpg"
xs_check_eq "$(qv_read Recent 1)" "$pics/a.png" "a.png went into the recent list"
xs_check_eq "$(qv_read Recent 2)" "$pics/sub dir/b c.jpg" "b c.jpg went into the recent list"

# --- Pictures handed to the running program ----------------------------------
qv_start 3
first_pid=$QV_PID
cp "$(qv_store)" "$XS_DIR/before-hand-over.ini"
cd "$pics/sub dir"
xs_spawn "$QV_PROGRAM" "new"$'\n'"line 100%.png" ../a.png d.bmp
cd - >/dev/null
second_pid=$XS_LAST_PID
xs_wait_exit 10 "$second_pid" || xs_fail "the start that handed its pictures over did not end"
xs_check_eq "$XS_EXIT_STATUS" "0" "the start that handed its pictures over ended with status 0"
# The running program writes the recent list as each picture opens; it
# saves the posters itself, at its quit.
xs_check_eq "$(setting_section "$(qv_store)")" "$(setting_section "$XS_DIR/before-hand-over.ini")" \
  "the start that handed over left the stored posters alone"
xs_wait 20 sizes_are "$first_pid" "151x121 201x101 201x101 320x240 61x81 91x61" ||
  xs_fail "the running program did not show the three pictures handed over, got: $(sizes "$first_pid" | tr '\n' ' ')"
xs_shot "$art/handed-over.png"
qv_quit
xs_check_eq "$(qv_read Setting PosterCount)" "6" "the quit saved the posters handed over"
# Made absolute as given: the folder's name stays before "..".
xs_check_eq "$(qv_read Setting LastPicture4)" "$pics/sub dir/../a.png" \
  "a relative name handed over is made absolute against the folder it was given in"
xs_check_eq "$(qv_read Setting LastPicture5)" "$pics/sub dir/d.bmp" "the handed-over pictures keep their order"

# --- The autostart entry ---------------------------------------------------------
entry=$XDG_CONFIG_HOME/autostart/$entry_name
# A copy of the program in a folder whose name the Exec line must quote and
# escape; the entry must start this copy.
odd="$XS_DIR/odd \$HOME \"q\" 'x' b\\s ~;|&*?#()\`id\` <y> tab"$'\t'"end"
mkdir -p "$odd"
cp "$QV_PROGRAM" "$odd/quillmere-veilpane"
run_quietly "$XS_DIR/on.out" "$XS_DIR/on.err" "$odd/quillmere-veilpane" --autostart on
xs_check_eq "$STATUS" "0" "--autostart on ends with status 0"
xs_check '[[ -f $entry ]]' "--autostart on wrote $entry"
xs_check 'grep -qF "$entry" "$XS_DIR/on.out"' "--autostart on reports where it wrote the entry"
desktop-file-validate "$entry" >"$XS_DIR/validate.log" 2>&1 ||
  xs_fail "the entry is not a valid desktop entry: $(cat "$XS_DIR/validate.log")"
cp "$entry" "$art/$entry_name"
# Started as a desktop session starts it at login (GLib's launcher).
gio launch "$entry" >"$XS_DIR/logs/gio.log" 2>&1 || xs_fail "gio launch failed: $(cat "$XS_DIR/logs/gio.log")"
# shellcheck disable=SC2317  # called through xs_wait
launched() {
  local w pid
  for w in $(xs_clients); do
    pid=$(xs_prop "$w" _NET_WM_PID 2>/dev/null) || continue
    if [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$odd/quillmere-veilpane" ]]; then
      LAUNCHED=$pid
      return 0
    fi
  done
  return 1
}
xs_wait 20 launched || xs_fail "the entry's Exec line did not start the program in $odd"
launched
xs_track "$LAUNCHED"
xs_wait 20 sizes_are "$LAUNCHED" "151x121 201x101 201x101 320x240 61x81 91x61" ||
  xs_fail "the program started at login did not bring the posters back"
QV_PID=$LAUNCHED
kill -TERM "$QV_PID"
xs_wait 20 gone "$QV_PID" || xs_fail "the program started at login did not end after SIGTERM"

run_quietly "$XS_DIR/off.out" "$XS_DIR/off.err" "$QV_PROGRAM" --autostart off
xs_check_eq "$STATUS" "0" "--autostart off ends with status 0"
xs_check '[[ ! -e $entry ]]' "--autostart off removed the entry"
xs_check 'grep -q "removed" "$XS_DIR/off.out"' "--autostart off reports that it removed the entry"
run_quietly "$XS_DIR/off2.out" "$XS_DIR/off2.err" "$QV_PROGRAM" --autostart off
xs_check_eq "$STATUS" "0" "--autostart off without an entry ends with status 0"
xs_check 'grep -q "there is no autostart entry" "$XS_DIR/off2.out"' "--autostart off reports that there was none"

# A program file removed after --autostart on (the package was removed): the
# entry's TryExec makes launchers skip it rather than fail at every login.
# dex reads the session's autostart folders, here only the user's.
plain=$XS_DIR/plain
mkdir -p "$plain" "$XS_DIR/no-system-config"
cp "$QV_PROGRAM" "$plain/quillmere-veilpane"
run_quietly "$XS_DIR/on.out" "$XS_DIR/on.err" "$plain/quillmere-veilpane" --autostart on
xs_check_eq "$STATUS" "0" "--autostart on from $plain ends with status 0"
desktop-file-validate "$entry" >"$XS_DIR/validate.log" 2>&1 ||
  xs_fail "the entry with TryExec is not a valid desktop entry: $(cat "$XS_DIR/validate.log")"
dex_autostart() { XDG_CONFIG_DIRS=$XS_DIR/no-system-config dex --autostart --dry-run >"$XS_DIR/dex.out" 2>&1; }
dex_autostart || xs_fail "dex --autostart failed: $(cat "$XS_DIR/dex.out")"
xs_check 'grep -qxF "Executing command: $plain/quillmere-veilpane" "$XS_DIR/dex.out"' \
  "dex starts the program at login: $(cat "$XS_DIR/dex.out")"
rm -- "$plain/quillmere-veilpane"
dex_autostart || xs_fail "dex --autostart failed once the program was removed: $(cat "$XS_DIR/dex.out")"
xs_check '[[ ! -s $XS_DIR/dex.out ]]' "dex skips the entry of a removed program: $(cat "$XS_DIR/dex.out")"
run_quietly "$XS_DIR/off.out" "$XS_DIR/off.err" "$QV_PROGRAM" --autostart off

# Without XDG_CONFIG_HOME, the entry goes into ~/.config. The second run gets
# only HOME (and the sanitizers' options): even without a locale, stderr
# stays empty.
home=$XS_DIR/home
mkdir -p "$home"
run_quietly "$XS_DIR/home.out" "$XS_DIR/home.err" env -u XDG_CONFIG_HOME HOME="$home" "$QV_PROGRAM" --autostart on
xs_check_eq "$STATUS" "0" "--autostart on without XDG_CONFIG_HOME ends with status 0"
xs_check '[[ -f $home/.config/autostart/$entry_name ]]' "without XDG_CONFIG_HOME the entry is written to ~/.config/autostart"
sanitizers=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [[ -n ${!name:-} ]] && sanitizers+=("$name=${!name}")
done
run_quietly "$XS_DIR/home.out" "$XS_DIR/home.err" env -i HOME="$home" "${sanitizers[@]}" "$QV_PROGRAM" --autostart off
xs_check '[[ ! -e $home/.config/autostart/$entry_name ]]' "--autostart off removed it from ~/.config/autostart"
xs_check '[[ ! -s $XS_DIR/home.err ]]' "--autostart off in an empty environment prints nothing on stderr (it printed: $(head -c 300 "$XS_DIR/home.err"))"

# A read-only autostart folder: the failure is reported, with status 1. The
# superuser can write into a folder whose mode forbids it, so it gets a
# read-only mount in a mount namespace of its own.
ro=$XS_DIR/ro-config
mkdir -p "$ro/autostart"
if [[ $(id -u) -ne 0 ]]; then
  chmod a-w "$ro/autostart"
  run_quietly "$XS_DIR/ro.out" "$XS_DIR/ro.err" env XDG_CONFIG_HOME="$ro" "$QV_PROGRAM" --autostart on
  chmod u+w "$ro/autostart"
  ro_tried=1
elif unshare --mount --propagation private true 2>/dev/null; then
  # shellcheck disable=SC2016  # expanded by the inner shell
  run_quietly "$XS_DIR/ro.out" "$XS_DIR/ro.err" unshare --mount --propagation private bash -c \
    'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && XDG_CONFIG_HOME="$2" exec "$3" --autostart on' \
    _ "$ro/autostart" "$ro" "$QV_PROGRAM"
  ro_tried=1
else
  echo "read-only folder: no mount namespace here, not tried"
  ro_tried=0
fi
if [[ $ro_tried == 1 ]]; then
  xs_check_eq "$STATUS" "1" "--autostart on in a read-only folder ends with status 1"
  xs_check 'grep -q "cannot be written" "$XS_DIR/ro.err"' "--autostart on in a read-only folder reports why on stderr"
  xs_check '[[ ! -e $ro/autostart/$entry_name ]]' "nothing was written into the read-only folder"
fi

# --- Without XDG_RUNTIME_DIR --------------------------------------------------------
# The socket is created in the program's own folder in the user's cache folder,
# nothing reaches stderr (not even Qt's warning about the missing variable),
# nothing is created in the shared temporary folder, and a second instance
# hands its picture over as usual.
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2"
own=$XDG_CACHE_HOME/quillmere-veilpane
mkdir -p "$XS_DIR/tmp"
saved_runtime=$XDG_RUNTIME_DIR
unset XDG_RUNTIME_DIR
export TMPDIR=$XS_DIR/tmp
xs_spawn "$QV_PROGRAM"
QV_PID=$XS_LAST_PID
first_log=$XS_LAST_LOG
xs_wait 20 sizes_are "$QV_PID" "320x240" || xs_fail "without XDG_RUNTIME_DIR the stored poster did not show"
xs_check '[[ $(find "$own" -mindepth 1 -type s | wc -l) -eq 1 ]]' "the socket is in $own"
xs_check_eq "$(stat -c %a "$own")" "700" "the program's own folder is the user's alone"
xs_spawn "$QV_PROGRAM" "$pics/a.png"
second_pid=$XS_LAST_PID
second_log=$XS_LAST_LOG
xs_wait_exit 10 "$second_pid" || xs_fail "the second instance without XDG_RUNTIME_DIR did not end"
xs_check_eq "$XS_EXIT_STATUS" "0" "the second instance without XDG_RUNTIME_DIR handed its picture over"
xs_wait 20 sizes_are "$QV_PID" "201x101 320x240" || xs_fail "the picture handed over without XDG_RUNTIME_DIR did not show"
qv_quit
export XDG_RUNTIME_DIR=$saved_runtime
unset TMPDIR
xs_check '[[ ! -s $first_log ]]' "nothing on stderr without XDG_RUNTIME_DIR, got: $(cat "$first_log")"
xs_check '[[ ! -s $second_log ]]' "nothing on the second instance's stderr, got: $(cat "$second_log")"
xs_check '[[ -z $(ls -A "$XS_DIR/tmp") ]]' "nothing was made in the temporary folder: $(ls -A "$XS_DIR/tmp")"

echo "PASS: command line"
