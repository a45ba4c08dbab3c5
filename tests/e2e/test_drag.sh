#!/usr/bin/env bash
# Drags from another Qt program onto a poster, on a real X server: the poster
# cuts its hole under the pointer while the drag passes over it, and refuses
# the drop, so that the source (notified that nothing was done) keeps its data.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

DRAGSOURCE=${DRAGSOURCE:?set DRAGSOURCE to the test drag source (tests/e2e/tools/dragsource.cpp)}
command -v xdotool >/dev/null 2>&1 || xs_fail "missing xdotool (Debian: xdotool)"

xs_start --root '#ff0000'

picture="$XS_DIR/kept.png"
convert -size 60x40 xc:'#2040c0' "$picture"
qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=235" "ZPosition0=2" \
  "LastPicture0=" "[Recent]"
qv_start 1
poster=${QV_WINDOWS[0]}
xs_check_eq "$(xs_geometry "$poster")" "100 100 320 240" "the poster is at 1500 twips"

# source_said LOG: the source has printed the drag's result.
source_said() { grep -q '^action ' "$1"; }
source_ready() { grep -q '^ready$' "$1"; }
source_dragging() { grep -q '^dragging$' "$1"; }
# hole_follows X Y: moves the pointer to X,Y (by way of a pixel beside it, so
# that each try is a motion) until the poster's hole is there.
hole_follows() {
  xdotool mousemove $(($1 + 1)) "$2" mousemove "$1" "$2"
  hole_at "$1" "$2"
}
# hole_at X Y: the poster's shape leaves out the screen point X,Y.
hole_at() {
  local origin shape
  origin=$(xs_geometry "$poster") && shape=$(xs_shape "$poster") || return 1
  read -r ox oy _ <<<"$origin"
  awk -v px=$(($1 - ox)) -v py=$(($2 - oy)) 'NF == 4 && px >= $1 && px < $1 + $3 && py >= $2 && py < $2 + $4 { inside = 1 }
    END { exit inside ? 1 : 0 }' <<<"$shape"
}

# drag_onto_poster KIND PAYLOAD: starts a drag of KIND (text or file) in the
# source at 600,500, moves it over the poster, checks the hole, drops it at
# 300,230 and prints the drop action the source was notified of.
drag_onto_poster() {
  xs_spawn "$DRAGSOURCE" 600 500 "$1" "$2"
  local pid=$XS_LAST_PID log=$XS_LAST_LOG
  xs_wait 10 source_ready "$log" || xs_fail "the drag source did not start: $(cat "$log")"
  xdotool mousemove 640 540 sleep 0.1 mousedown 1
  xs_wait 10 source_dragging "$log" || xs_fail "the press started no $1 drag: $(cat "$log")"
  local x
  for x in 620 560 480 400 330 260; do
    xdotool mousemove "$x" 200
  done
  # The hole follows the pointer.
  xs_wait 10 hole_follows 260 200 || xs_fail "no hole at 260,200 under a $1 drag over the poster"
  xs_wait 10 hole_follows 200 150 || xs_fail "the hole did not follow a $1 drag to 200,150"
  # The last move before the release lands beside the hole, as a hand's
  # would, so the drop goes to the poster.
  xdotool mousemove 300 230 mouseup 1
  xs_wait 10 source_said "$log" || xs_fail "the drag of $1 did not end: $(cat "$log")"
  xs_wait_exit 10 "$pid" || xs_fail "the drag source did not exit"
  sed -n 's/^action //p' "$log"
}

said=$(drag_onto_poster text "selected words")
echo "text dropped on the poster: the source was notified of $said"
xs_check_eq "$said" "Ignore" "a text drop on a poster is refused (the source keeps its text)"

said=$(drag_onto_poster file "$picture")
echo "file dropped on the poster: the source was notified of $said"
xs_check_eq "$said" "Ignore" "a file drop on a poster is refused (the source keeps its file)"
xs_check '[[ -f $picture ]]' "the dragged file is still there"

qv_quit
xs_check_eq "$(qv_read Setting LastPicture0)" "" "a drop opens no picture"
xs_check_eq "$(qv_read Recent 1)" "" "a drop records no recent file"
echo "PASS: drag"
