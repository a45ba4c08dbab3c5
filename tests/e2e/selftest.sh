#!/usr/bin/env bash
# Checks the X session harness (xsession.sh and xprobe) with standard X programs only: xmessage (x11-utils),
# xeyes (x11-apps), wmctrl, xprop and ImageMagick, under openbox and under KWin (kwin-x11). Safe to run many at once: every session is private.
# shellcheck disable=SC2016,SC2034  # xs_check conditions are single-quoted for eval, and read variables there
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"

for tool in xmessage xeyes wmctrl identify stream; do
    command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: x11-utils x11-apps wmctrl imagemagick)"
done

# --- helpers of this script -------------------------------------------------------------------------------------

# Client windows whose WM_CLASS instance is NAME (xmessage and xeyes set no _NET_WM_PID); 1 if none.
clients_of_class() {
    local -a clients class
    local win found=1
    mapfile -t clients < <(xs_clients)
    for win in "${clients[@]}"; do
        mapfile -t class < <(xs_prop "$win" WM_CLASS 2>/dev/null || true)
        if [[ ${#class[@]} -gt 0 && ${class[0]} == "$1" ]]; then
            printf '%s\n' "$win"
            found=0
        fi
    done
    return "$found"
}

# The only client of class NAME, once the window manager lists it.
wait_for_client() {
    xs_wait 10 clients_of_class "$1" || xs_fail "no $1 window appeared in _NET_CLIENT_LIST"
    local wins
    wins=$(clients_of_class "$1")
    [[ $wins =~ ^0x[0-9a-f]+$ ]] || xs_fail "expected one $1 client, got: $wins"
    printf '%s\n' "$wins"
}

state_has() { xs_has_line "$2" xs_prop "$1" _NET_WM_STATE; }
stacking_end_is() {   # first|last WIN
    local -a stack
    mapfile -t stack < <(xs_stacking)
    [[ ${#stack[@]} -gt 0 ]] || return 1
    if [[ $1 == first ]]; then [[ ${stack[0]} == "$2" ]]; else [[ ${stack[-1]} == "$2" ]]; fi
}
gone() { ! xs_alive "$@"; }

# A blue xmessage at 100,100, made half transparent: the composited centre must blend with the red root.
# Sets BLEND_WIN, BLEND_PID and the centre BLEND_X, BLEND_Y.
check_blend() {
    xs_spawn xmessage -bg blue -fg blue -xrm '*borderColor: blue' -geometry 300x200+100+100 harness
    BLEND_PID=$XS_LAST_PID
    BLEND_WIN=$(wait_for_client xmessage)
    local x y w h
    read -r x y w h <<<"$(xs_geometry "$BLEND_WIN")"
    BLEND_X=$((x + w / 2)) BLEND_Y=$((y + h / 2))
    xs_wait 10 xs_pixel_near "$BLEND_X" "$BLEND_Y" "0 0 255" 0 ||
        xs_fail "the opaque xmessage is not blue at its centre"
    xprop -id "$BLEND_WIN" -f _NET_WM_WINDOW_OPACITY 32c -set _NET_WM_WINDOW_OPACITY 2147483647
    xs_check_eq "$(xs_prop "$BLEND_WIN" _NET_WM_WINDOW_OPACITY)" 2147483647 "opacity reads back as a decimal number"
    xs_wait 10 xs_pixel_near "$BLEND_X" "$BLEND_Y" "128 0 127" 2 ||
        xs_fail "$XS_COMPOSITOR_NAME: half-transparent blue over the red root does not blend"
    xs_check 'xs_pixel_near 1279 799 "255 0 0" 0' "the root away from windows stays red"
}

# --- the checking helpers fail as they should, before any session ------------------------------------------------

if out=$( (xs_fail "deliberate") 2>&1); then
    xs_fail "xs_fail returned success"
fi
xs_check '[[ $out == "FAIL: deliberate"* ]]' "xs_fail prints its message"
if out=$( (xs_check '[[ 1 -eq 2 ]]' "one is not two") 2>&1); then
    xs_fail "xs_check passed a false condition"
fi
xs_check '[[ $out == "FAIL: one is not two"* ]]' "xs_check prints its message"
if out=$(xs_wait 0.2 false 2>&1); then
    xs_fail "xs_wait succeeded on a command that always fails"
fi
xs_check '[[ $out == *"timed out after 0.2s waiting for: false"* ]]' "xs_wait says what it waited for"

# --- a full session: Xvfb, red root pixmap, openbox, compositor -------------------------------------------------

xs_start
xs_check '[[ $DISPLAY =~ ^:[0-9]+$ ]]' "DISPLAY names the private server"
xs_check '[[ $XDG_CONFIG_HOME == "$XS_DIR"/* && -d $XDG_CONFIG_HOME ]]' "XDG_CONFIG_HOME is private"
xs_check_eq "$XS_ROOT_RGB" "255 0 0" "the default root colour is red"
xs_check '[[ $XS_COMPOSITOR_NAME == picom || $XS_COMPOSITOR_NAME == xcompmgr ]]' "a compositor runs"
owner=$(xs_xprobe owner _NET_WM_CM_S0)
xs_check '[[ $owner =~ ^0x[0-9a-f]+$ && $owner != 0x0 ]]' "_NET_WM_CM_S0 has an owner"
xs_check_eq "$(xs_xprobe owner QUILLMERE_UNOWNED_SELECTION)" 0x0 "an unowned selection reports 0x0"
wm=$(xs_prop root _NET_SUPPORTING_WM_CHECK)
xs_check_eq "$(xs_prop "$wm" _NET_WM_NAME)" Openbox "openbox manages the screen"
xs_check 'xs_pixel_near 1279 799 "255 0 0" 0' "the composited root shows the red root pixmap"

check_blend
msg=$BLEND_WIN msg_pid=$BLEND_PID
xs_check 'xs_has_line "$msg" xs_clients' "xmessage is in _NET_CLIENT_LIST"

# The geometry is the client's own: the requested position plus the frame openbox put around it.
mapfile -t extents < <(xs_prop "$msg" _NET_FRAME_EXTENTS)   # left right top bottom
xs_check '[[ ${#extents[@]} -eq 4 ]]' "_NET_FRAME_EXTENTS lists four numbers"
xs_check_eq "$(xs_geometry "$msg")" "$((100 + extents[0])) $((100 + extents[2])) 300 200" \
    "xs_geometry gives the absolute client rectangle"

# Strings come back one per line, unquoted and unescaped.
mapfile -t class < <(xs_prop "$msg" WM_CLASS)
xs_check_eq "${class[*]}" "xmessage Xmessage" "WM_CLASS reads as two strings"
xprop -id "$msg" -f _QUILLMERE_TEXT 8u -set _QUILLMERE_TEXT 'ポスター, "quoted" back\slash'
xs_check_eq "$(xs_prop "$msg" _QUILLMERE_TEXT)" 'ポスター, "quoted" back\slash' "a UTF-8 string reads back exactly"
status=0
xs_prop "$msg" _QUILLMERE_UNSET >/dev/null || status=$?
xs_check_eq "$status" 1 "an unset property reports status 1"

# An unshaped window's bounding and input shapes are its own rectangle.
xs_check_eq "$(xs_shape "$msg")" "0 0 300 200" "bounding shape of an unshaped window"
xs_check_eq "$(xs_shape_input "$msg")" "0 0 300 200" "input shape of an unshaped window"

# xeyes shapes its window to two ellipses: the root shows through where no rectangle covers it.
xs_spawn xeyes -geometry 200x200+700+100
eyes_pid=$XS_LAST_PID
eyes=$(wait_for_client xeyes)

# xs_windows_of_pid: nothing claims a PID until _NET_WM_PID says so (Qt sets it; these programs do not).
xs_check '! xs_windows_of_pid "$msg_pid" >/dev/null' "no window has _NET_WM_PID $msg_pid yet"
xprop -id "$msg" -f _NET_WM_PID 32c -set _NET_WM_PID "$msg_pid"
xprop -id "$eyes" -f _NET_WM_PID 32c -set _NET_WM_PID "$eyes_pid"
xs_check_eq "$(xs_windows_of_pid "$msg_pid")" "$msg" "xs_windows_of_pid finds xmessage by its PID alone"
xs_check_eq "$(xs_windows_of_pid "$eyes_pid")" "$eyes" "xs_windows_of_pid finds xeyes by its PID alone"

read -r ex ey ew eh <<<"$(xs_geometry "$eyes")"
mapfile -t rects < <(xs_shape "$eyes")
xs_check '[[ ${#rects[@]} -gt 1 ]]' "xeyes is shaped by many rectangles"
corner_covered=0 widest_w=0
for rect in "${rects[@]}"; do
    read -r rx ry rw rh <<<"$rect"
    xs_check '((rx >= 0 && ry >= 0 && rx + rw <= ew && ry + rh <= eh))' "shape rectangle $rect lies inside the window"
    if ((rx == 0 && ry == 0)); then corner_covered=1; fi
    if ((rw > widest_w)); then
        inside_x=$((ex + rx + rw / 2)) inside_y=$((ey + ry + rh / 2)) widest_w=$rw
    fi
done
xs_check '((corner_covered == 0))' "the top-left corner of xeyes is outside its shape"
xs_check_eq "$(xs_shape_input "$eyes")" "0 0 $ew $eh" "xeyes leaves its input shape the whole window"
shape_shows() {   # the hole shows the root, the shaped part does not
    xs_pixel_near "$ex" "$ey" "255 0 0" 0 && ! xs_pixel_near "$inside_x" "$inside_y" "255 0 0" 40 2>/dev/null
}
xs_wait 10 shape_shows || xs_fail "xeyes' shape does not match what the screen shows"

# Stacking: bottom first; openbox keeps ABOVE and BELOW windows in their layers.
xs_check_eq "$(xs_stacking | tr '\n' ' ')" "$msg $eyes " "the newer window is on top of the stacking list"
wmctrl -i -r "$msg" -b add,above
xs_wait 5 state_has "$msg" _NET_WM_STATE_ABOVE || xs_fail "_NET_WM_STATE does not list ABOVE"
xs_wait 5 stacking_end_is last "$msg" || xs_fail "an ABOVE window is not last in the stacking list"
wmctrl -i -r "$msg" -b remove,above
wmctrl -i -r "$msg" -b add,below
xs_wait 5 state_has "$msg" _NET_WM_STATE_BELOW || xs_fail "_NET_WM_STATE does not list BELOW"
xs_check '! state_has "$msg" _NET_WM_STATE_ABOVE' "ABOVE is gone from _NET_WM_STATE"
xs_wait 5 stacking_end_is first "$msg" || xs_fail "a BELOW window is not first in the stacking list"

# The screenshot is the composited screen: the blended colour is in it.
shot="$(xs_artifacts_dir)/harness-selftest.png"
xs_shot "$shot"
xs_check_eq "$(identify -format '%w %h' "$shot")" "1280 800" "the screenshot covers the screen"
shot_rgb=$(stream -map rgb -storage-type char -extract "1x1+$BLEND_X+$BLEND_Y" "$shot" - | od -An -tu1 | xargs)
xs_check 'xs_rgb_near "$shot_rgb" "128 0 127" 2' "the screenshot shows the blend (it has $shot_rgb)"

# Stopping kills every recorded process and nothing else.
recorded=("${XS_PROCS[@]}")
xs_stop
xs_check_eq "${#XS_STOPPED[@]}" "${#recorded[@]}" "xs_stop stopped as many processes as were recorded"
for rec in "${recorded[@]}"; do
    read -r pid start name <<<"$rec"
    xs_check '! xs_alive "$pid" "$start"' "$name (pid $pid) is gone after xs_stop"
    xs_check 'xs_has_line "$pid $start" printf "%s\n" "${XS_STOPPED[@]}"' "xs_stop recorded stopping $name"
done

# --- a bare session left by exit: no window manager, no compositor, another root colour ------------------------

bare=$(
    XS_KEEP=0
    xs_start --no-wm --no-compositor --root '#00ff00'
    printf '%s\n' "$XS_DIR" "$XS_COMPOSITOR_NAME" "$(xs_prop root _NET_SUPPORTING_WM_CHECK || echo none)" \
        "$(xs_xprobe owner _NET_WM_CM_S0)" "$(xs_pixel 640 400)" "${XS_PROCS[@]}"
)
mapfile -t bare <<<"$bare"
xs_check_eq "${bare[1]}" none "--no-compositor starts no compositor"
xs_check_eq "${bare[2]}" none "--no-wm starts no window manager"
xs_check_eq "${bare[3]}" 0x0 "without a compositor nobody owns _NET_WM_CM_S0"
xs_check_eq "${bare[4]}" "0 255 0" "--root paints the root in the colour asked for"
xs_check '[[ ! -e ${bare[0]} ]]' "a session that exits successfully removes its folder"
xs_check '[[ ${#bare[@]} -eq 6 ]]' "a bare session runs Xvfb alone (${bare[*]:5})"
read -r pid start name <<<"${bare[5]}"
xs_check '! xs_alive "$pid" "$start"' "the EXIT trap stopped $name (pid $pid)"

# --- KWin: its own compositor, the black screen it composites, and its session bus stopped with it ---------------

kwin=$(
    XS_KEEP=0
    xs_start --wm kwin
    printf '%s\n' "$XS_WM_NAME" "$XS_COMPOSITOR_NAME" "$XS_ROOT_RGB" \
        "$(xs_prop "$(xs_prop root _NET_SUPPORTING_WM_CHECK)" _NET_WM_NAME)" "$(xs_pixel 640 400)" "${XS_PROCS[@]}"
)
mapfile -t kwin <<<"$kwin"
xs_check_eq "${kwin[0]} ${kwin[1]}" "kwin kwin" "--wm kwin: KWin manages and composites"
xs_check_eq "${kwin[3]}" KWin "KWin names itself on its check window"
xs_check_eq "${kwin[4]}" "${kwin[2]}" "the screen KWin composites shows XS_ROOT_RGB (${kwin[2]})"
xs_check '[[ ${#kwin[@]} -eq 8 ]]' "a KWin session runs Xvfb, a bus and KWin (${kwin[*]:5})"
for rec in "${kwin[@]:5}"; do
    read -r pid start name <<<"$rec"
    xs_check '! xs_alive "$pid" "$start"' "the EXIT trap stopped $name (pid $pid) of the KWin session"
done

# --- picom failing to start: the session falls back to xcompmgr -------------------------------------------------

fake_bin="$XS_DIR/fake-bin"
mkdir -p "$fake_bin"
printf '#!/bin/sh\necho "picom stand-in: refusing to start" >&2\nexit 1\n' >"$fake_bin/picom"
chmod +x "$fake_bin/picom"
fallback=$(
    PATH="$fake_bin:$PATH"
    xs_start
    check_blend
    printf '%s\n' "$XS_COMPOSITOR_NAME"
)
mapfile -t fallback <<<"$fallback"
xs_check_eq "${fallback[0]}" xcompmgr "a failing picom falls back to xcompmgr"

# --- a test script killed with SIGKILL (a runner's timeout) still stops its X server -----------------------------

fifo="$XS_DIR/hold"
info="$XS_DIR/killed-session"
mkfifo "$fifo"
bash -c 'set -euo pipefail
    source "$1"
    xs_start --no-wm --no-compositor
    printf "%s\n" "$XS_DIR" "${XS_PROCS[@]}" >"$2.tmp"
    mv "$2.tmp" "$2"
    read -r -t 60 <>"$3" || true' killed-session "$here/xsession.sh" "$info" "$fifo" &
killed_pid=$!
disown "$killed_pid"   # its SIGKILL is the point: no "Killed" report from this shell
xs_track "$killed_pid"
xs_wait 30 test -s "$info" || xs_fail "the session to be killed did not start"
mapfile -t killed <"$info"
read -r pid start name <<<"${killed[1]}"
xs_track "$pid"   # should it outlive its script, the EXIT trap ends it
kill -KILL "$killed_pid"
rm -rf -- "${killed[0]}"
xs_wait 10 gone "$pid" "$start" || xs_fail "$name (pid $pid) outlived the script that started it"

echo "PASS: X session harness"
