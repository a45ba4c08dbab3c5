#!/usr/bin/env bash
# Opacity with no compositor to show it, on a real X server: the program checks
# whether one runs each time the user changes an opacity, and the first change
# made while none runs is followed by a notice, once per run, in a message box
# and on stderr.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool picom; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool picom)"
done

xs_start --no-compositor --root '#ff0000'
art=$(xs_artifacts_dir)
title="透明度を表示できません - Quillmere Veilpane"
line="quillmere-veilpane: no compositing manager is running"

cm_owned() { [[ $(xs_xprobe owner _NET_WM_CM_S0) != 0x0 ]]; }
cm_unowned() { [[ $(xs_xprobe owner _NET_WM_CM_S0) == 0x0 ]]; }
notice_lines() { grep -c -F "$line" "$log" || true; }
opacity_percent_is() { qv_opacity_is "$win" "$(qv_opacity "$(qv_percent_opacity "$1")")"; }
# step P: Ctrl and a notch of the wheel down leave the poster at P %.
step() {
  qv_wheel 5
  xs_wait 10 opacity_percent_is "$1" ||
    xs_fail "Ctrl+wheel down: the opacity is $(xs_prop "$win" _NET_WM_WINDOW_OPACITY), not $1 %'s"
}

qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=2"
qv_start 1
win=${QV_WINDOWS[0]}
log=$XS_LAST_LOG
xs_check 'cm_unowned' "the session starts without a compositor"
xdotool mousemove 300 250

# --- A compositor started after the program: a change shows no notice --------
xs_spawn picom --backend xrender --config /dev/null --no-fading-openclose
picom_pid=$XS_LAST_PID
xs_wait 20 cm_owned || xs_fail "picom did not take _NET_WM_CM_S0"
step 45
qv_has_handled "$win" || xs_fail "the program did not answer its pings after the wheel"
xs_check 'qv_no_client_named "$title"' "with a compositor running the change showed the notice"
xs_check_eq "$(notice_lines)" "0" "with a compositor running nothing is printed on stderr"

# --- The compositor stops: the next change shows the notice --------------------
kill -TERM "$picom_pid"
xs_wait_exit 20 "$picom_pid" || xs_fail "picom did not end"
xs_wait 10 cm_unowned || xs_fail "_NET_WM_CM_S0 still has an owner after picom ended"
step 40
xs_wait 10 qv_client_named "$title" "$QV_PID" || xs_fail "the first change without a compositor showed no notice"
box=$(qv_client_named "$title" "$QV_PID")
xs_shot "$art/notice.png"
xs_check_eq "$(notice_lines)" "1" "the notice's line on stderr"
echo "notice: window $box; stderr: $(grep -F "$line" "$log")"
qv_keys_to "$box" Return
xs_wait 10 qv_no_client_named "$title" || xs_fail "Return did not close the notice"

# --- Later changes show no further notice in this run --------------------------
step 35
qv_open_menu 350 260
qv_menu_key b
xs_wait 10 qv_opaque "$win" || xs_fail "B: the poster did not turn opaque"
qv_open_menu 330 240
qv_menu_key b
xs_wait 10 opacity_percent_is 35 || xs_fail "B again: the opacity is $(xs_prop "$win" _NET_WM_WINDOW_OPACITY)"
xdotool mousemove 300 250
step 30
qv_has_handled "$win" || xs_fail "the program did not answer its pings"
xs_check 'qv_no_client_named "$title"' "a later change showed the notice again"
xs_check_eq "$(notice_lines)" "1" "the notice is printed once on stderr"
qv_quit
xs_check_eq "$(qv_read Setting BlendFunction0)" "$(qv_percent_opacity 30)" "the opacity given without a compositor is saved"
echo "PASS: nocompositor"
