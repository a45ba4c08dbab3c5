#!/usr/bin/env bash
# Start-up on a real X server: an empty store gives one frameless translucent
# poster with the built-in picture; a stored set comes back at its places,
# opacities and placements.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)

# --- An empty store ----------------------------------------------------------
qv_start 1
win=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$win")" "1 1 320 240" "one 320 x 240 poster at 10 twips (1 pixel)"
xs_check_eq "$(xs_prop "$win" _NET_WM_WINDOW_OPACITY)" "$(qv_opacity 235)" "opacity 235/255"
xs_check 'qv_state_has "$win" _NET_WM_STATE_SKIP_TASKBAR' "not in the taskbar"
xs_check 'qv_state_has "$win" _NET_WM_STATE_SKIP_PAGER' "not in the pager"
xs_check 'qv_state_lacks "$win" _NET_WM_STATE_ABOVE' "free: not above"
xs_check 'qv_state_lacks "$win" _NET_WM_STATE_BELOW' "free: not below"
# No frame: the extents are all 0, or unset (KWin sets none for a window it draws no frame around).
frame=$(xs_prop "$win" _NET_FRAME_EXTENTS | tr '\n' ' ') || [[ $? -eq 1 ]] || xs_fail "cannot read the frame extents"
xs_check '[[ $frame == "0 0 0 0 " || -z $frame ]]' "no frame (extents: '$frame')"
xs_check_eq "$(xs_prop "$win" WM_NAME)" "Quillmere Veilpane" "window title"

# The built-in picture, drawn over the root colour at 235/255.
painted() { ! xs_pixel_near 161 121 "$XS_ROOT_RGB" 0 >/dev/null; }
xs_wait 10 painted || xs_fail "the poster was never painted"
xs_check 'xs_xprobe sync "$win" 10000' "the poster answers the window manager's sync request"
for point in "160 5" "20 120" "160 120" "300 200" "250 225"; do
  read -r px py <<<"$point"
  expected=$(qv_over "$(qv_poster_pixel "$px" "$py")" "$XS_ROOT_RGB" 235)
  xs_check "xs_pixel_near $((px + 1)) $((py + 1)) '$expected' 4" "picture pixel $px,$py drawn at 235/255"
done
xs_shot "$art/empty-store.png"
qv_quit
xs_check_eq "$(qv_read Setting PosterCount)" "1" "the quit saved one poster"
xs_check_eq "$(qv_read Setting Top0)" "10" "an unmoved poster keeps its twips"

# --- A Wayland setting in the environment: the program still runs on X11
# (through XWayland in a Wayland session), with its window-manager states.
QT_QPA_PLATFORM=wayland qv_start 1
xs_check 'qv_state_has "${QV_WINDOWS[0]}" _NET_WM_STATE_SKIP_TASKBAR' "QT_QPA_PLATFORM=wayland: an X11 poster"
qv_quit
xs_check_eq "$(qv_read Setting Top0)" "10" "QT_QPA_PLATFORM=wayland: the place saved is the place read"

# --- Three stored posters ------------------------------------------------------
qv_seed "[Setting]" "PosterCount=3" \
  "Left0=1500" "Top0=1500" "BlendFunction0=128" "ZPosition0=0" \
  "Left1=4500" "Top1=3000" "BlendFunction1=200" "ZPosition1=1" \
  "Left2=9000" "Top2=6000" "BlendFunction2=255" "ZPosition2=2"
qv_start 3
declare -A expect_state=([0]=_NET_WM_STATE_ABOVE [1]=_NET_WM_STATE_BELOW [2]="")
declare -A expect_opacity=([0]=128 [1]=200 [2]=255)
declare -A expect_pos=([0]="100 100" [1]="300 200" [2]="600 400")
for i in 0 1 2; do
  read -r ex ey <<<"${expect_pos[$i]}"
  w=$(qv_window_at "$ex" "$ey") || xs_fail "no poster at ${expect_pos[$i]}"
  xs_check_eq "$(xs_geometry "$w")" "${expect_pos[$i]} 320 240" "poster $i place"
  if [[ ${expect_opacity[$i]} -eq 255 ]]; then
    xs_check 'qv_opaque "$w"' "poster $i is opaque"
  else
    xs_check_eq "$(xs_prop "$w" _NET_WM_WINDOW_OPACITY)" "$(qv_opacity "${expect_opacity[$i]}")" "poster $i opacity"
  fi
  for state in _NET_WM_STATE_ABOVE _NET_WM_STATE_BELOW; do
    if [[ "$state" == "${expect_state[$i]}" ]]; then
      xs_check 'qv_state_has "$w" "$state"' "poster $i has $state"
    else
      xs_check 'qv_state_lacks "$w" "$state"' "poster $i lacks $state"
    fi
  done
  xs_check 'qv_state_has "$w" _NET_WM_STATE_SKIP_TASKBAR' "poster $i not in the taskbar"
done
below=$(qv_window_at 300 200)
xs_check_eq "$(xs_stacking | head -n 1)" "$below" "the desktop poster is at the bottom of the stacking order"
xs_check_eq "$(xs_stacking | tail -n 1)" "$(qv_window_at 100 100)" "the poster on top is topmost"
painted3() { ! xs_pixel_near 700 500 "$XS_ROOT_RGB" 0 >/dev/null; }
xs_wait 10 painted3 || xs_fail "poster 2 was never painted"
xs_check "xs_pixel_near 701 501 '$(qv_poster_pixel 100 100)' 4" "an opaque poster shows its picture opaque"
xs_shot "$art/three-posters.png"

# --- A second instance over the same store: the running program's posters are
# raised, and the second instance ends at once and leaves the store alone.
free=$(qv_window_at 600 400)
first_pid=$QV_PID
cp "$(qv_store)" "$XS_DIR/before-second.ini"
xs_spawn xmessage -geometry 400x300+550+350 "another program"
cover_pid=$XS_LAST_PID
# shellcheck disable=SC2317  # called through xs_wait
above() { xs_stacking | awk -v a="$1" -v b="$2" '$0 == b { seen = 1 } $0 == a && seen { ok = 1 } END { exit !ok }'; }
# shellcheck disable=SC2317  # called through xs_wait
covered() { cover=$(qv_client_named xmessage) && above "$cover" "$free"; }
xs_wait 10 covered || xs_fail "the other program's window did not come up over the free poster"
# shellcheck disable=SC2317  # called through xs_wait
free_above_cover() { above "$free" "$cover"; }
xs_spawn "$QV_PROGRAM"
second_pid=$XS_LAST_PID
xs_wait_exit 10 "$second_pid" || xs_fail "the second start did not end"
xs_check_eq "$XS_EXIT_STATUS" "0" "the second start handed over and ended with status 0"
# KWin keeps a program the user has not touched from raising its windows over the active one (focus stealing
# prevention), and the second instance passes it no user time, so this is not checked there.
if [[ $XS_WM_NAME != kwin ]]; then
  xs_wait 10 free_above_cover || xs_fail "the second start did not bring the free poster to the front"
fi
xs_check_eq "$(xs_windows_of_pid "$first_pid" | wc -l)" "3" "the running program still shows its three posters"
xs_check 'cmp -s "$XS_DIR/before-second.ini" "$(qv_store)"' "the second start left the store alone"
xs_shot "$art/second-start.png"
kill "$cover_pid"
qv_quit
echo "PASS: start-up"
