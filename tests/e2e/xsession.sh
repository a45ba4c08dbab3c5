# shellcheck shell=bash
# shellcheck disable=SC2034  # XS_* variables set and not read here are for the scripts that source this file
# xsession.sh: a private, real X session for end-to-end tests, and the queries the tests make of it.
#
# Source it from a test script (it is safe under `set -euo pipefail` and sets no shell options itself):
#
#   source "$(dirname "$0")/xsession.sh"
#   xs_start                                   # Xvfb + root colour + openbox + compositor, all ready
#   xs_spawn ./quillmere-veilpane picture.png  # started, logged and stopped by xs_stop
#   xs_wait 10 xs_windows_of_pid "$XS_LAST_PID"
#
# Session
#   xs_start [--wm openbox|kwin] [--no-wm] [--no-compositor] [--root '#rrggbb']
#       Starts Xvfb on a free display (chosen by Xvfb through -displayfd), paints the root pixmap one colour with
#       hsetroot (default #ff0000), starts a window manager (--wm, else $XS_WM, else openbox) and a compositor.
#       openbox runs with our own minimal configuration, beside picom with the xrender backend (or xcompmgr -n if
#       picom fails or XS_COMPOSITOR=xcompmgr). kwin is KDE Plasma's KWin (kwin_x11, Debian kwin-x11) on a session
#       bus of its own, compositing itself (not with --no-compositor) with no animations; it paints no root
#       pixmap: the screen it composites is black, and XS_ROOT_RGB is set to that. Returns once each is ready:
#         Xvfb       the display file it writes through -displayfd is non-empty;
#         the window manager  the window named by the root's _NET_SUPPORTING_WM_CHECK exists and names itself
#                    there too;
#         compositor the selection _NET_WM_CM_S0 has an owner (xprobe owner) and the root shows its colour (KWin
#                    paints nothing before it has a window to show: a window is shown until it has painted).
#       Exports XS_DIR (private folder), DISPLAY, XDG_CONFIG_HOME/XDG_CACHE_HOME/XDG_DATA_HOME/XDG_RUNTIME_DIR
#       (inside XS_DIR), QT_QPA_PLATFORM=xcb; sets XS_ROOT_RGB ("R G B" of what the screen shows where no window
#       is), XS_WM_NAME (openbox, kwin or none), XS_COMPOSITOR_NAME (picom, xcompmgr, kwin or none) and installs
#       xs_stop as the EXIT trap (INT, TERM and HUP exit through it).
#   xs_spawn CMD [ARG...]       start CMD in the background, output in $XS_DIR/logs; sets XS_LAST_PID, XS_LAST_LOG
#   xs_track PID                have xs_stop stop PID too (for a process started some other way)
#   xs_wait_exit TIMEOUT PID    wait for PID to end; sets XS_EXIT_STATUS (when PID is our child); 1 on timeout
#   xs_stop                     stop exactly the recorded processes, newest first (TERM, then KILL); idempotent.
#                               Their "PID START-TIME" pairs stay in XS_STOPPED. At exit the folder is removed
#                               if the script succeeded (unless XS_KEEP=1), kept and named if it failed.
#   xs_alive PID [START-TIME]   true while PID runs (a zombie counts as ended)
#
# Waiting and checking
#   xs_wait TIMEOUT CMD [ARG...]   run CMD every 50 ms until it succeeds; after TIMEOUT seconds, print what it
#                                  waited for (and CMD's last stderr) and return 1. CMD's stdout is discarded.
#   xs_fail MSG                    print "FAIL: MSG", save a screenshot in xs_artifacts_dir, exit 1
#   xs_check COND MSG              xs_fail MSG unless `eval COND` succeeds, e.g. xs_check '[[ $n -eq 2 ]]' "two"
#   xs_check_eq ACTUAL EXPECTED MSG
#   xs_has_line LINE CMD [ARG...]  true if CMD succeeds and prints LINE as a whole line, e.g.
#                                  xs_wait 5 xs_has_line _NET_WM_STATE_ABOVE xs_prop "$win" _NET_WM_STATE
#                                  (unlike `CMD | grep -q`, never fails under pipefail when grep stops early)
#   xs_artifacts_dir               print (and create) the folder for screenshots:
#                                  ${E2E_ARTIFACTS:-$XS_DIR/artifacts}/${XS_TEST_NAME:-script name}
#
# Queries (window ids are printed as 0x... hex, lists one item per line)
#   xs_id ID                    normalise a decimal or hex window id to 0x... hex
#   xs_clients                  the root's _NET_CLIENT_LIST
#   xs_stacking                 the root's _NET_CLIENT_LIST_STACKING, bottom first
#   xs_windows_of_pid PID       client windows whose _NET_WM_PID is PID; returns 1 if there are none
#   xs_prop WIN|root ATOM       the property's value: a number, an atom or window list one per line, each string
#                               of a string property on its own line (unquoted); returns 1 if the property is
#                               not set, 2 if the window does not exist
#   xs_geometry WIN             absolute "x y width height" of the client window (not its frame)
#   xs_shape WIN                bounding-shape rectangles, "x y w h" per line, relative to WIN (xprobe shape)
#   xs_shape_input WIN          input-shape rectangles (xprobe shape-input)
#   xs_pixel X Y                the composited colour at X,Y as "R G B" (xprobe pixel)
#   xs_pixel_near X Y "R G B" [TOL]   true if every channel is within TOL (default 3); prints the actual colour
#   xs_rgb_near "R G B" "R G B" [TOL] the same comparison for two colours already read
#   xs_shot FILE                composited screenshot of the whole screen (import -window root)
#   xs_xprobe ARG...            run the session's xprobe (e.g. xs_xprobe owner _NET_WM_CM_S0)
#
# The C helper xprobe is taken from $XPROBE (the build sets it, see tools/CMakeLists.txt), else compiled from
# tools/xprobe.c into XS_DIR (needs cc, pkg-config and libxcb1-dev libxcb-shape0-dev libxcb-sync-dev).
#
# Predicates given to xs_wait run inside `if`, where `set -e` does not apply: they must return their own status.
# xs_start owns the EXIT, INT, TERM and HUP traps; a script that needs its own EXIT trap calls xs_stop from it.
# Started processes also get SIGTERM when the script dies without its trap (setpriv --pdeathsig), so a runner's
# SIGKILL on timeout does not leave X servers behind.

XS_LIB_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
XS_DIR=             # never inherited: only a folder xs_start made is ever removed
XS_RUNNING=0
XS_PROCS=()        # "PID START-TIME NAME", in start order
XS_STOPPED=()      # "PID START-TIME" of every process xs_stop has stopped
XS_LAST_PID=
XS_LAST_LOG=
XS_EXIT_STATUS=
XS_ROOT_RGB=
XS_COMPOSITOR_NAME=none
XS_WM_NAME=none
XS_XPROBE=
_XS_SPAWNED=0
_XS_FAILSHOTS=0

XS_START_TIMEOUT=${XS_START_TIMEOUT:-20}   # seconds for each part of the session to become ready
XS_STOP_TIMEOUT=${XS_STOP_TIMEOUT:-5}      # seconds a process gets to end after TERM before KILL
XS_SCREEN=${XS_SCREEN:-1280x800}             # the screen's size, WxH (the tests read pixels at 1280 x 800)

# --- messages ---------------------------------------------------------------------------------------------------

_xs_say() { printf 'xsession: %s\n' "$*" >&2; }

xs_fail() {
    printf 'FAIL: %s\n' "$*" >&2
    if [[ $XS_RUNNING == 1 ]]; then
        local dir shot
        if dir=$(xs_artifacts_dir 2>/dev/null); then
            _XS_FAILSHOTS=$((_XS_FAILSHOTS + 1))
            shot="$dir/failure-$_XS_FAILSHOTS.png"
            if xs_shot "$shot" 2>/dev/null; then
                printf 'FAIL: screen at the time of failure: %s\n' "$shot" >&2
            fi
        fi
    fi
    exit 1
}

xs_check() {
    [[ $# -eq 2 ]] || xs_fail "xs_check: expected COND MSG, got $# arguments"
    if ! eval "$1"; then
        xs_fail "$2 (condition: $1)"
    fi
}

xs_check_eq() {
    [[ $# -eq 3 ]] || xs_fail "xs_check_eq: expected ACTUAL EXPECTED MSG, got $# arguments"
    [[ $1 == "$2" ]] || xs_fail "$3 (expected '$2', got '$1')"
}

xs_has_line() {
    [[ $# -ge 2 ]] || { _xs_say "xs_has_line: usage: xs_has_line LINE CMD [ARG...]"; return 2; }
    local line=$1 out
    shift
    out=$("$@") || return 1
    [[ $'\n'$out$'\n' == *$'\n'"$line"$'\n'* ]]
}

xs_artifacts_dir() {
    local base=${E2E_ARTIFACTS:-}
    if [[ -z $base ]]; then
        [[ -n $XS_DIR ]] || { _xs_say "xs_artifacts_dir: no session and no E2E_ARTIFACTS"; return 1; }
        base=$XS_DIR/artifacts
    fi
    local name=${XS_TEST_NAME:-$(basename -- "$0" .sh)}
    mkdir -p -- "$base/$name" && printf '%s\n' "$base/$name"
}

# --- time and waiting -------------------------------------------------------------------------------------------

_xs_now_us() { local t=${EPOCHREALTIME/[.,]/}; printf '%s\n' "$((10#$t))"; }

# Seconds ("5", "0.25") to microseconds; fails on anything else.
_xs_seconds_to_us() {
    [[ $1 =~ ^([0-9]+)(\.([0-9]{1,6}))?$ ]] || return 1
    local frac=${BASH_REMATCH[3]}000000
    printf '%s\n' "$((10#${BASH_REMATCH[1]} * 1000000 + 10#${frac:0:6}))"
}

xs_wait() {
    if [[ $# -lt 2 ]]; then
        _xs_say "xs_wait: usage: xs_wait TIMEOUT_SECONDS CMD [ARG...]"
        return 2
    fi
    local timeout=$1 limit_us
    shift
    if ! limit_us=$(_xs_seconds_to_us "$timeout"); then
        _xs_say "xs_wait: not a number of seconds: $timeout"
        return 2
    fi
    local errfile=/dev/null
    [[ -n $XS_DIR && -d $XS_DIR ]] && errfile=$XS_DIR/wait.stderr
    local deadline=$(($(_xs_now_us) + limit_us))
    while true; do
        if "$@" >/dev/null 2>"$errfile"; then
            return 0
        fi
        (($(_xs_now_us) < deadline)) || break
        sleep 0.05
    done
    local what
    printf -v what '%q ' "$@"
    _xs_say "xs_wait: timed out after ${timeout}s waiting for: ${what% }"
    if [[ $errfile != /dev/null && -s $errfile ]]; then
        sed 's/^/xsession:   last stderr: /' "$errfile" | tail -n 5 >&2
    fi
    return 1
}

# --- processes --------------------------------------------------------------------------------------------------

# Field 22 of /proc/PID/stat (start time in clock ticks): with the PID it names one process, never a reused PID.
_xs_start_time() {
    local stat
    { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 1
    stat=${stat##*) }
    local -a fields
    read -ra fields <<<"$stat"
    [[ ${fields[0]} != Z ]] || return 1
    printf '%s\n' "${fields[19]}"
}

xs_alive() {
    local now
    now=$(_xs_start_time "$1" 2>/dev/null) || return 1
    [[ -z ${2:-} || $now == "$2" ]]
}

_xs_record() {  # PID NAME
    local start
    if ! start=$(_xs_start_time "$1"); then
        start=gone
    fi
    XS_PROCS+=("$1 $start $2")
}

# Started processes get SIGTERM if this shell dies without running its EXIT trap (SIGKILL from a test runner).
_xs_launcher=()
if command -v setpriv >/dev/null 2>&1; then
    _xs_launcher=(setpriv --pdeathsig TERM --)
fi

xs_spawn() {
    [[ $XS_RUNNING == 1 ]] || xs_fail "xs_spawn: no session (call xs_start first)"
    [[ $# -ge 1 ]] || xs_fail "xs_spawn: usage: xs_spawn CMD [ARG...]"
    _XS_SPAWNED=$((_XS_SPAWNED + 1))
    XS_LAST_LOG="$XS_DIR/logs/$(basename -- "$1").$_XS_SPAWNED.log"
    "${_xs_launcher[@]}" "$@" </dev/null >"$XS_LAST_LOG" 2>&1 &
    XS_LAST_PID=$!
    _xs_record "$XS_LAST_PID" "$(basename -- "$1")"
}

xs_track() {
    [[ ${1:-} =~ ^[0-9]+$ ]] || xs_fail "xs_track: not a PID: ${1:-}"
    _xs_record "$1" "pid-$1"
}

xs_wait_exit() {
    if [[ $# -ne 2 || ! $2 =~ ^[0-9]+$ ]]; then
        _xs_say "xs_wait_exit: usage: xs_wait_exit TIMEOUT PID"
        return 2
    fi
    XS_EXIT_STATUS=
    xs_wait "$1" _xs_gone "$2" || return 1
    local status=0
    wait "$2" 2>/dev/null || status=$?
    XS_EXIT_STATUS=$status
}

_xs_gone() { ! xs_alive "$@"; }

_xs_stop_one() {  # PID START NAME
    local pid=$1 start=$2 name=$3
    if [[ $start != gone ]] && xs_alive "$pid" "$start"; then
        kill -TERM "$pid" 2>/dev/null || true
        if ! xs_wait "$XS_STOP_TIMEOUT" _xs_gone "$pid" "$start" 2>/dev/null; then
            _xs_say "$name (pid $pid) ignored TERM for ${XS_STOP_TIMEOUT}s; killing it"
            if xs_alive "$pid" "$start"; then
                kill -KILL "$pid" 2>/dev/null || true
            fi
            xs_wait "$XS_STOP_TIMEOUT" _xs_gone "$pid" "$start" ||
                _xs_say "$name (pid $pid) is still running after KILL"
        fi
    fi
    # Reap our own children (others are not ours to wait for); never block on a live process of that PID.
    xs_alive "$pid" || wait "$pid" 2>/dev/null || true
    XS_STOPPED+=("$pid $start")
}

xs_stop() {
    local i
    for ((i = ${#XS_PROCS[@]} - 1; i >= 0; i--)); do
        # shellcheck disable=SC2086  # "PID START NAME" splits into its three words
        _xs_stop_one ${XS_PROCS[i]}
    done
    XS_PROCS=()
    XS_RUNNING=0
}

_xs_on_exit() {
    local status=$?
    xs_stop
    if [[ -n $XS_DIR && -d $XS_DIR ]]; then
        if [[ $status -eq 0 && ${XS_KEEP:-0} != 1 ]]; then
            rm -rf -- "$XS_DIR"
        else
            _xs_say "kept $XS_DIR (logs in logs/, screenshots in artifacts/)"
        fi
    fi
    return "$status"
}

# --- starting the session ---------------------------------------------------------------------------------------

_xs_require() {
    local tool missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [[ ${#missing[@]} -eq 0 ]] ||
        xs_fail "missing tools: ${missing[*]} (Debian: xvfb openbox picom xcompmgr hsetroot x11-utils x11-xserver-utils imagemagick; kwin: kwin-x11 dbus-daemon)"
}

_xs_find_xprobe() {
    if [[ -n ${XPROBE:-} ]]; then
        [[ -x $XPROBE ]] || xs_fail "XPROBE=$XPROBE is not an executable"
        XS_XPROBE=$XPROBE
    else
        local out=$XS_DIR/bin/xprobe found
        mkdir -p -- "$XS_DIR/bin"
        found=$(pkg-config --cflags --libs xcb xcb-shape xcb-sync 2>/dev/null) ||
            xs_fail "xprobe: pkg-config cannot find xcb, xcb-shape and xcb-sync (libxcb1-dev libxcb-shape0-dev libxcb-sync-dev)"
        local -a flags
        read -ra flags <<<"$found"
        "${CC:-cc}" -std=c11 -O2 -Wall -Wextra -o "$out" "$XS_LIB_DIR/tools/xprobe.c" "${flags[@]}" \
            >"$XS_DIR/logs/xprobe-build.log" 2>&1 ||
            xs_fail "could not compile xprobe, see $XS_DIR/logs/xprobe-build.log"
        XS_XPROBE=$out
    fi
}

xs_xprobe() {
    [[ -n $XS_XPROBE ]] || { _xs_say "xs_xprobe: no session (call xs_start first)"; return 2; }
    "$XS_XPROBE" "$@"
}

# Waits for CMD while the process PID lives; fails at once, with its log, if PID ends first.
_xs_await() {  # NAME PID LOG TIMEOUT CMD...
    local name=$1 pid=$2 log=$3 timeout=$4
    shift 4
    if xs_wait "$timeout" _xs_ready_or_dead "$pid" "$@" && xs_alive "$pid"; then
        return 0
    fi
    if xs_alive "$pid"; then
        _xs_say "$name (pid $pid) did not become ready within ${timeout}s"
    else
        _xs_say "$name (pid $pid) ended before it was ready"
    fi
    [[ -s $log ]] && sed 's/^/xsession:   | /' "$log" | tail -n 15 >&2
    return 1
}

_xs_ready_or_dead() {  # PID CMD...: success when CMD succeeds or PID has ended (the caller checks which)
    local pid=$1
    shift
    "$@" || ! xs_alive "$pid"
}

_xs_display_ready() { [[ -s $XS_DIR/display ]]; }

_xs_wm_ready() {
    local check self
    check=$(xprop -root -notype 32x ' $0\n' _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    check=${check#_NET_SUPPORTING_WM_CHECK }
    [[ $check =~ ^0x[0-9a-f]+$ ]] || return 1
    # The root property outlives its window manager: the window itself must exist and point at itself.
    self=$(xprop -id "$check" -notype 32x ' $0\n' _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    [[ ${self#_NET_SUPPORTING_WM_CHECK } == "$check" ]]
}

_xs_cm_ready() {
    local owner
    owner=$(xs_xprobe owner _NET_WM_CM_S0) || return 1
    [[ $owner != 0x0 ]]
}

_xs_write_openbox_config() {
    mkdir -p -- "$XS_DIR/openbox"
    cat >"$XS_DIR/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number><popupTime>0</popupTime></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard/>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
  <applications/>
</openbox_config>
XML
}

_xs_start_compositor() {
    local choice=${XS_COMPOSITOR:-picom} log pid
    if [[ $choice == picom ]] && command -v picom >/dev/null 2>&1; then
        log=$XS_DIR/logs/picom.log
        # --no-use-damage: picom 12 (Debian 13) now and then leaves a translucent window's area
        # showing only what lies below it after the window is restacked, until something else
        # changes there; repainting the whole screen each time shows what is really composed.
        "${_xs_launcher[@]}" picom --backend xrender --config /dev/null --no-fading-openclose --no-use-damage \
            </dev/null >"$log" 2>&1 &
        pid=$!
        _xs_record "$pid" picom
        if _xs_await picom "$pid" "$log" "$XS_START_TIMEOUT" _xs_cm_ready; then
            XS_COMPOSITOR_NAME=picom
            return 0
        fi
        _xs_say "falling back to xcompmgr"
        _xs_stop_last
    elif [[ $choice != picom && $choice != xcompmgr ]]; then
        xs_fail "XS_COMPOSITOR must be picom or xcompmgr, not '$choice'"
    fi
    _xs_require xcompmgr
    log=$XS_DIR/logs/xcompmgr.log
    "${_xs_launcher[@]}" xcompmgr -n </dev/null >"$log" 2>&1 &
    pid=$!
    _xs_record "$pid" xcompmgr
    _xs_await xcompmgr "$pid" "$log" "$XS_START_TIMEOUT" _xs_cm_ready ||
        xs_fail "no compositor owns _NET_WM_CM_S0"
    XS_COMPOSITOR_NAME=xcompmgr
}

# KWin's settings for tests: compositing, and no animations (once KWin shows a window, the screen shows its
# content, not a frame of an opening animation).
_xs_write_kwin_config() {
    cat >"$XDG_CONFIG_HOME/kdeglobals" <<'INI'
[KDE]
AnimationDurationFactor=0
INI
    cat >"$XDG_CONFIG_HOME/kwinrc" <<'INI'
[Compositing]
Enabled=true
INI
}

# _xs_start_kwin COMPOSITOR: KWin on a session bus of its own (the bus is KWin's only: the programs under test
# get none, as under openbox). COMPOSITOR 0 runs it without compositing.
_xs_start_kwin() {
    local bus=$XS_DIR/bus log pid
    log=$XS_DIR/logs/dbus-daemon.log
    "${_xs_launcher[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" \
        </dev/null >"$log" 2>&1 &
    pid=$!
    _xs_record "$pid" dbus-daemon
    _xs_await dbus-daemon "$pid" "$log" "$XS_START_TIMEOUT" test -S "$bus" || xs_fail "KWin's session bus did not start"
    _xs_write_kwin_config
    local -a env=(env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS="unix:path=$bus")
    [[ $1 == 1 ]] || env+=(KWIN_COMPOSE=N)
    log=$XS_DIR/logs/kwin.log
    "${_xs_launcher[@]}" "${env[@]}" kwin_x11 --replace </dev/null >"$log" 2>&1 &
    pid=$!
    _xs_record "$pid" kwin_x11
    _xs_await kwin_x11 "$pid" "$log" "$XS_START_TIMEOUT" _xs_wm_ready || xs_fail "kwin_x11 did not start"
    XS_WM_NAME=kwin
    [[ $1 == 1 ]] || return 0
    _xs_await kwin_x11 "$pid" "$log" "$XS_START_TIMEOUT" _xs_cm_ready || xs_fail "KWin does not composite"
    XS_COMPOSITOR_NAME=kwin
    XS_ROOT_RGB="0 0 0"
    # KWin first paints the screen when it has a window to show, so a window is shown until it has painted.
    log=$XS_DIR/logs/xmessage-first-frame.log
    "${_xs_launcher[@]}" xmessage -geometry 60x30+1200+750 -bg black -fg black "" </dev/null >"$log" 2>&1 &
    pid=$!
    _xs_record "$pid" xmessage
    _xs_await xmessage "$pid" "$log" "$XS_START_TIMEOUT" xs_pixel_near 0 0 "$XS_ROOT_RGB" 0 ||
        xs_fail "KWin did not paint its first frame"
    _xs_stop_last
}

# Stops the most recently recorded process (a compositor that did not come up) and forgets it.
_xs_stop_last() {
    local last=${XS_PROCS[-1]}
    unset 'XS_PROCS[-1]'
    # shellcheck disable=SC2086
    _xs_stop_one $last
}

xs_start() {
    local wm=1 wm_name=${XS_WM:-openbox} compositor=1 root='#ff0000'
    while [[ $# -gt 0 ]]; do
        case $1 in
            --wm)
                [[ $# -ge 2 ]] || xs_fail "xs_start: --wm needs a window manager (openbox or kwin)"
                wm_name=$2
                shift
                ;;
            --no-wm) wm=0 ;;
            --no-compositor) compositor=0 ;;
            --root)
                [[ $# -ge 2 ]] || xs_fail "xs_start: --root needs a colour"
                root=$2
                shift
                ;;
            *) xs_fail "xs_start: unknown option '$1' (use --wm NAME, --no-wm, --no-compositor, --root '#rrggbb')" ;;
        esac
        shift
    done
    [[ $root =~ ^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$ ]] ||
        xs_fail "xs_start: --root wants '#rrggbb', not '$root'"
    XS_ROOT_RGB="$((16#${BASH_REMATCH[1]})) $((16#${BASH_REMATCH[2]})) $((16#${BASH_REMATCH[3]}))"
    [[ $XS_RUNNING == 0 ]] || xs_fail "xs_start: a session is already running in $XS_DIR"

    case $wm_name in
        openbox | kwin) ;;
        *) xs_fail "xs_start: no window manager '$wm_name' (openbox or kwin)" ;;
    esac
    local tools=(Xvfb hsetroot xprop xwininfo import)
    if [[ $wm == 1 && $wm_name == openbox ]]; then
        tools+=(openbox)
    elif [[ $wm == 1 ]]; then
        tools+=(kwin_x11 dbus-daemon xmessage)
    fi
    _xs_require "${tools[@]}"

    XS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")
    export XS_DIR
    XS_PROCS=()
    XS_STOPPED=()
    XS_RUNNING=1
    XS_COMPOSITOR_NAME=none
    XS_WM_NAME=none
    trap _xs_on_exit EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    mkdir -p -- "$XS_DIR"/{config,cache,data,runtime,logs}
    chmod 700 "$XS_DIR/runtime"
    export XDG_CONFIG_HOME=$XS_DIR/config XDG_CACHE_HOME=$XS_DIR/cache XDG_DATA_HOME=$XS_DIR/data
    export XDG_RUNTIME_DIR=$XS_DIR/runtime QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY SESSION_MANAGER
    _xs_find_xprobe

    local log=$XS_DIR/logs/Xvfb.log pid
    "${_xs_launcher[@]}" Xvfb -screen 0 "${XS_SCREEN}x24" -nolisten tcp -noreset -displayfd 3 \
        3>"$XS_DIR/display" </dev/null >"$log" 2>&1 &
    pid=$!
    _xs_record "$pid" Xvfb
    _xs_await Xvfb "$pid" "$log" "$XS_START_TIMEOUT" _xs_display_ready || xs_fail "Xvfb did not start"
    local number
    number=$(head -n 1 -- "$XS_DIR/display")
    [[ $number =~ ^[0-9]+$ ]] || xs_fail "Xvfb reported a strange display number: '$number'"
    export DISPLAY=:$number

    hsetroot -solid "$root" >"$XS_DIR/logs/hsetroot.log" 2>&1 ||
        xs_fail "hsetroot -solid '$root' failed, see $XS_DIR/logs/hsetroot.log"

    if [[ $wm == 1 && $wm_name == kwin ]]; then
        _xs_start_kwin "$compositor"
        compositor=0
    elif [[ $wm == 1 ]]; then
        _xs_write_openbox_config
        log=$XS_DIR/logs/openbox.log
        "${_xs_launcher[@]}" openbox --sm-disable --config-file "$XS_DIR/openbox/rc.xml" \
            </dev/null >"$log" 2>&1 &
        pid=$!
        _xs_record "$pid" openbox
        _xs_await openbox "$pid" "$log" "$XS_START_TIMEOUT" _xs_wm_ready || xs_fail "openbox did not start"
        XS_WM_NAME=openbox
    fi

    if [[ $compositor == 1 ]]; then
        _xs_start_compositor
    fi

    # Nothing covers the root yet: once it shows its colour, the screen shows what the tests will read.
    xs_wait "$XS_START_TIMEOUT" xs_pixel_near 0 0 "$XS_ROOT_RGB" 0 ||
        xs_fail "the screen does not show the root colour ($XS_ROOT_RGB)"
    xs_wait "$XS_START_TIMEOUT" xs_pixel_near 1279 799 "$XS_ROOT_RGB" 0 ||
        xs_fail "the screen's far corner does not show the root colour ($XS_ROOT_RGB)"
}

# --- queries ----------------------------------------------------------------------------------------------------

xs_id() {
    [[ ${1:-} =~ ^(0[xX][0-9a-fA-F]+|[0-9]+)$ ]] || { _xs_say "xs_id: not a window id: ${1:-}"; return 2; }
    printf '0x%x\n' "$1"
}

# Undoes xprop's escapes inside one quoted string: \\ \" \n \t and \ooo.
_xs_unescape() {
    local s=$1 out='' c oct byte re='^([^\]*)\\(.)(.*)$'
    while [[ $s =~ $re ]]; do
        out+=${BASH_REMATCH[1]}
        c=${BASH_REMATCH[2]}
        s=${BASH_REMATCH[3]}
        case $c in
            n) out+=$'\n' ;;
            t) out+=$'\t' ;;
            [0-7])
                oct=$c
                while [[ ${#oct} -lt 3 && $s == [0-7]* ]]; do
                    oct+=${s:0:1}
                    s=${s:1}
                done
                printf -v byte '%b' "\\0$oct"
                out+=$byte
                ;;
            *) out+=$c ;;
        esac
    done
    printf '%s\n' "$out$s"
}

xs_prop() {
    if [[ $# -ne 2 ]]; then
        _xs_say "xs_prop: usage: xs_prop WIN|root ATOM"
        return 2
    fi
    local -a target=(-root)
    if [[ $1 != root ]]; then
        local id
        id=$(xs_id "$1") || return 2
        target=(-id "$id")
    fi
    local atom=$2 out
    if ! out=$(LC_ALL=C.UTF-8 xprop "${target[@]}" "$atom" 2>&1); then
        [[ $out =~ (Bad[A-Za-z]+) ]] && out=${BASH_REMATCH[1]}
        _xs_say "xs_prop: cannot read $atom of $1: ${out%%$'\n'*}"
        return 2
    fi
    local first=${out%%$'\n'*} rest=''
    [[ $out == *$'\n'* ]] && rest=${out#*$'\n'}
    [[ $first != "$atom:  not found." && $first != "$atom:  no such atom on any window." ]] || return 1
    # After the name: "(TYPE) = v1, v2", "(TYPE): window id # v1, v2", "(TYPE): protocols  v1, v2", or
    # "(TYPE):" and then indented lines.
    local header=${first#"$atom"} type value
    if [[ $header =~ ^\(([A-Za-z0-9_]+)\)\ =\ ?(.*)$ ]] ||
        [[ $header =~ ^\(([A-Za-z0-9_]+)\):\ [a-z\ ]*[a-z](\ #\ ?|\ \ )(.*)$ ]] ||
        [[ $header =~ ^\(([A-Za-z0-9_]+)\):(.*)$ ]]; then
        type=${BASH_REMATCH[1]}
        value=${BASH_REMATCH[-1]}
    else
        _xs_say "xs_prop: cannot parse: $first"
        return 2
    fi
    if [[ -n $rest ]]; then                       # a structured property that xprop spreads over lines
        [[ -n $value ]] && printf '%s\n' "$value"
        # shellcheck disable=SC2001  # one sed over all lines, not a loop
        sed 's/^[[:space:]]*//' <<<"$rest"
    elif [[ $type == STRING || $type == UTF8_STRING || $type == C_STRING || $type == COMPOUND_TEXT ]]; then
        local item re='^"(([^"\]|\\.)*)"(, )?(.*)$'
        if [[ $value == "{ "*" }" ]]; then   # WM_COMMAND-style lists of strings
            value=${value#"{ "}
            value=${value%" }"}
        fi
        while [[ $value =~ $re ]]; do
            item=${BASH_REMATCH[1]}
            value=${BASH_REMATCH[4]}
            _xs_unescape "$item"
        done
    elif [[ -n $value ]]; then
        local -a items
        IFS=',' read -ra items <<<"$value"
        local v
        for v in "${items[@]}"; do
            printf '%s\n' "${v#"${v%%[![:space:]]*}"}"
        done
    fi
}

_xs_root_window_list() {  # ATOM: a root WINDOW[] property, one id per line (nothing if empty or unset)
    local status=0
    xs_prop root "$1" || status=$?
    [[ $status -le 1 ]]
}

xs_clients() { _xs_root_window_list _NET_CLIENT_LIST; }

xs_stacking() { _xs_root_window_list _NET_CLIENT_LIST_STACKING; }

xs_windows_of_pid() {
    [[ ${1:-} =~ ^[0-9]+$ ]] || { _xs_say "xs_windows_of_pid: not a PID: ${1:-}"; return 2; }
    local -a clients
    mapfile -t clients < <(xs_clients)
    local win pid found=1
    for win in "${clients[@]}"; do
        # A window may close between listing and querying it; it is then not one of PID's.
        pid=$(xs_prop "$win" _NET_WM_PID 2>/dev/null) || continue
        if [[ $pid == "$1" ]]; then
            printf '%s\n' "$win"
            found=0
        fi
    done
    return "$found"
}

xs_geometry() {
    local id info x='' y='' w='' h='' line
    id=$(xs_id "${1:-}") || return 2
    info=$(xwininfo -id "$id" 2>&1) || { _xs_say "xs_geometry: ${info##*$'\n'}"; return 2; }
    while IFS= read -r line; do
        case $line in
            *"Absolute upper-left X:"*) x=${line##*:} ;;
            *"Absolute upper-left Y:"*) y=${line##*:} ;;
            *"Width:"*) w=${line##*:} ;;
            *"Height:"*) h=${line##*:} ;;
        esac
    done <<<"$info"
    [[ -n $x && -n $y && -n $w && -n $h ]] || { _xs_say "xs_geometry: cannot read xwininfo for $id"; return 2; }
    # shellcheck disable=SC2086  # unquoted on purpose: drops the spaces xwininfo puts around numbers
    printf '%s %s %s %s\n' $x $y $w $h
}

xs_shape() { xs_xprobe shape "$(xs_id "${1:-}")"; }

xs_shape_input() { xs_xprobe shape-input "$(xs_id "${1:-}")"; }

xs_pixel() {
    [[ $# -eq 2 ]] || { _xs_say "xs_pixel: usage: xs_pixel X Y"; return 2; }
    xs_xprobe pixel "$1" "$2"
}

xs_rgb_near() {
    if [[ $# -lt 2 || $# -gt 3 ]]; then
        _xs_say "xs_rgb_near: usage: xs_rgb_near 'R G B' 'R G B' [TOLERANCE]"
        return 2
    fi
    local tol=${3:-3} i d
    local -a a e
    read -ra a <<<"$1"
    read -ra e <<<"$2"
    if [[ ${#a[@]} -ne 3 || ${#e[@]} -ne 3 ]]; then
        _xs_say "xs_rgb_near: colours must be 'R G B', not '$1' and '$2'"
        return 2
    fi
    for i in 0 1 2; do
        d=$((a[i] - e[i]))
        ((d >= -tol && d <= tol)) || return 1
    done
}

xs_pixel_near() {
    if [[ $# -lt 3 || $# -gt 4 ]]; then
        _xs_say "xs_pixel_near: usage: xs_pixel_near X Y 'R G B' [TOLERANCE]"
        return 2
    fi
    local actual status=0
    actual=$(xs_pixel "$1" "$2") || return 2
    xs_rgb_near "$actual" "$3" "${4:-3}" || status=$?
    ((status != 1)) || _xs_say "pixel $1,$2 is $actual, expected $3 within ${4:-3}"
    return "$status"
}

xs_shot() {
    [[ $# -eq 1 ]] || { _xs_say "xs_shot: usage: xs_shot FILE"; return 2; }
    import -silent -window root "$1"
}
