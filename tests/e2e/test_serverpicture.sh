#!/usr/bin/env bash
# The X server shows a poster's picture itself, from the window's background pixmap. Checked: every pixel of the
# picture on the screen, at a scale of 1 and 2, with and without a window manager and a compositor; an area that
# another window covered is shown again while the program is stopped (only the server can paint it then); the
# program keeps no shared-memory image of the window, as Qt's backing store would; the server keeps one copy of
# the picture for two posters of it; a picture opened in the poster replaces the old one, which the server
# releases; and photos the server receives while they are decoded are shown in full.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool xmessage convert compare xrestop; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool x11-utils imagemagick xrestop)"
done

# The pictures: four flat quarters of colours far from the red root, 400 x 300.
work=$(mktemp -d "${TMPDIR:-/tmp}/serverpicture.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
quarters() {  # FILE TOP-LEFT TOP-RIGHT BOTTOM-LEFT BOTTOM-RIGHT
  convert \( -size 200x150 "xc:$2" "xc:$3" +append \) \( -size 200x150 "xc:$4" "xc:$5" +append \) -append \
    "PNG24:$1"
}
quarters "$work/first.png" '#0000ff' '#00ff00' '#ffff00' '#00ffff'
quarters "$work/second.png" '#ffffff' '#000080' '#008000' '#808000'

# The sizes of the program's shared-memory mappings of at least BYTES: Qt's backing store of a window that size, sent
# with MIT-SHM in a segment the server created (/memfd:xorg) or a System V one; nothing when there is none.
shared_images() {
  local range _ path
  while read -r range _ _ _ _ path; do
    [[ $path == /memfd:* || $path == /SYSV* ]] || continue
    (((16#${range#*-} - 16#${range%-*}) >= $2)) && echo "$((16#${range#*-} - 16#${range%-*})) $path"
  done <"/proc/$1/maps"
  return 0
}

# The program's pixmap bytes in the server, as xrestop reports them. The server divides a pixmap's bytes among
# its references, including the program's own and each window background's: one pixmap shown by two windows
# counts less than its size, and one pixmap for each window counts more.
pixmap_bytes() {
  xrestop -b -m 1 2>/dev/null | awk '/^[0-9]+ - / { mine = tolower($0) ~ /quillmere.veilpane/ }
    mine && /pixmap bytes/ { s += $NF } END { print s + 0 }'
}

# shows_picture FILE SCALE NAME [WIDTH HEIGHT [CORNER]]: the screen shows FILE's every pixel, scaled by SCALE
# without smoothing, from the poster's corner at CORNER,CORNER (logical, 100 by default) to the screen's edge; FILE
# is 400 x 300 by default. The screenshot is kept as NAME.png. KWin places and sizes a poster itself (it moves one
# that fits the screen into it, and shrinks one larger than the screen): there the poster $win reports where it is
# and how much of the picture it shows.
shows_picture() {
  local shot=$art/$3.png x=$((${6:-100} * $2)) y pw=${4:-400} ph=${5:-300} ww=32767 wh=32767 w h
  y=$x
  if [[ $XS_WM_NAME == kwin ]]; then
    read -r x y ww wh < <(xs_geometry "$win") || return 1
  fi
  xs_shot "$shot"
  w=$((pw * $2 < 1280 - x ? pw * $2 : 1280 - x))
  h=$((ph * $2 < 800 - y ? ph * $2 : 800 - y))
  w=$((w < ww ? w : ww))
  h=$((h < wh ? h : wh))
  convert "$shot" -crop "${w}x${h}+$x+$y" +repage "$work/seen.png"
  convert "$1" -sample "$((100 * $2))%" -crop "${w}x${h}+0+0" +repage "$work/wanted.png"
  local differ
  differ=$(compare -metric AE -fuzz 1% "$work/seen.png" "$work/wanted.png" null: 2>&1 || true)
  [[ $differ == 0 ]] || {
    echo "$3: $differ of $((w * h)) pixels differ from $1" >&2
    return 1
  }
  # The window is a pixel wider than its picture: the strip shows the window's background (white).
  local strip=$((x + pw * $2)) middle=$((y + ph * $2 / 2))
  if ((strip < 1280 && middle < 800 && pw * $2 < ww)); then
    xs_pixel_near "$strip" "$middle" "255 255 255" 0 || {
      echo "$3: the strip right of the picture is not the window's background" >&2
      return 1
    }
  fi
}

# start_posters N: starts the program and waits for N posters shown; sets QV_PID and QV_WINDOWS. Without a window
# manager there is no client list: the posters are the program's viewable windows.
start_posters() {
  if [[ $XS_COMPOSITOR_NAME != none ]]; then
    qv_start "$1"
    return
  fi
  xs_spawn "$QV_PROGRAM"
  QV_PID=$XS_LAST_PID
  # shellcheck disable=SC2317  # called through xs_wait
  _viewable() { local n; n=$(xdotool search --onlyvisible --pid "$QV_PID" 2>/dev/null | wc -l); [[ $n -eq $1 ]]; }
  xs_wait 20 _viewable "$1" || xs_fail "expected $1 poster windows"
  mapfile -t QV_WINDOWS < <(xdotool search --onlyvisible --pid "$QV_PID")
}

# session wm|bare SCALE: one private X session.
session() {
  local config=$1 scale=$2
  if [[ $config == wm ]]; then xs_start; else xs_start --no-wm --no-compositor; fi
  art=$(xs_artifacts_dir)/$config-scale$scale
  mkdir -p "$art"
  export QT_SCALE_FACTOR=$scale
  # Two opaque posters of the first picture, one on the other at 1500 twips (100 logical pixels).
  qv_seed "[Setting]" "PosterCount=2" \
    "LastPicture0=$work/first.png" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2" \
    "LastPicture1=$work/first.png" "Left1=1500" "Top1=1500" "BlendFunction1=255" "ZPosition1=2"
  xdotool mousemove 0 0 # no pointer hole in the posters
  start_posters 2
  local win=${QV_WINDOWS[0]} device=$((400 * scale * 300 * scale * 4))
  xs_wait 10 shows_picture "$work/first.png" "$scale" "$config-scale$scale-shown" ||
    xs_fail "$config, scale $scale: the poster does not show its picture ($(xs_geometry "$win"))"
  # A window manager that shows a window only once it answers a sync request (KWin) gets its answer, while the server
# paints the window.
  local answer
  answer=$(xs_xprobe sync "$win" 10000) ||
    xs_fail "$config, scale $scale: the poster does not answer the window manager's sync request"
  echo "$config, scale $scale: the sync request was $answer"

  # No image of the window in the program; the server keeps one copy of the picture for both posters.
  xs_check_eq "$(shared_images "$QV_PID" "$device")" "" "$config, scale $scale: no shared image of a window"
  local held
  held=$(pixmap_bytes)
  echo "$config, scale $scale: the program's pixmaps hold $held bytes in the server; the picture is $device"
  xs_check '((held >= device / 2 && held < device))' \
    "$config, scale $scale: the server holds the picture once ($held bytes of pixmaps for $device)"

  # Covered and uncovered while the program cannot paint: the server shows the picture again.
  kill -STOP "$QV_PID"
  xs_spawn xmessage -bg black -fg black -geometry "300x200+$((150 * scale))+$((120 * scale))" cover
  local cover=$XS_LAST_PID
  # shellcheck disable=SC2317  # called through xs_wait
  _covered() { ! shows_picture "$work/first.png" "$scale" "$config-scale$scale-covered" 2>/dev/null; }
  xs_wait 10 _covered || xs_fail "$config, scale $scale: the covering window does not show"
  kill -TERM "$cover"
  xs_wait_exit 10 "$cover" || true
  if ! xs_wait 10 shows_picture "$work/first.png" "$scale" "$config-scale$scale-uncovered"; then
    kill -CONT "$QV_PID"
    xs_fail "$config, scale $scale: the uncovered poster does not show its picture while the program is stopped"
  fi
  kill -CONT "$QV_PID"
  qv_has_handled "$win" || xs_fail "the program does not answer after it went on"

  qv_quit
  if [[ $config == wm && $scale == 1 ]]; then
    # One poster, another picture opened in it from the recent list: it is shown, and the server releases the
    # first. The menus are opened once before, so that their own pixmaps exist both times.
    qv_seed "[Setting]" "PosterCount=1" \
      "LastPicture0=$work/first.png" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2" \
      "[Recent]" "1=$work/second.png"
    qv_start 1
    win=${QV_WINDOWS[0]}
    xs_wait 10 shows_picture "$work/first.png" 1 "before-open" || xs_fail "one poster: the picture does not show"
    qv_open_menu 300 250
    qv_menu_key r 2
    qv_menu_key Escape 1
    qv_menu_key Escape
    xdotool mousemove 0 0
    qv_has_handled "$win"
    local alone
    alone=$(pixmap_bytes)
    qv_open_menu 300 250
    qv_menu_key r 2
    qv_menu_key 1
    xdotool mousemove 0 0
    xs_wait 10 shows_picture "$work/second.png" 1 "opened" || xs_fail "the opened picture does not show"
    xs_check_eq "$(shared_images "$QV_PID" "$device")" "" "no shared image of a window after the open"
    held=$(pixmap_bytes)
    echo "one poster: $alone bytes of pixmaps, $held after another picture opened"
    xs_check '((held < alone + device / 4))' \
      "the first picture's pixmap is released ($alone bytes before the open, $held after)"
    qv_quit
  fi
  xs_stop
}

# Photos: one larger than a few of the bands it is sent in, which the server receives while it is decoded,
# shows every pixel when restored and when opened in a poster already shown; one whose EXIF turns it a quarter
# is shown upright. A poster larger than the screen is kept at its top left corner.
photos_session() {
  local config=$1
  if [[ $config == wm ]]; then xs_start; else xs_start --no-wm --no-compositor; fi
  art=$(xs_artifacts_dir)/$config-photos
  mkdir -p "$art"
  export QT_SCALE_FACTOR=1
  # The program reports how each picture was sent to the server.
  export QT_LOGGING_RULES="qv.x11.pictures.debug=true"
  qv_seed "[Setting]" "PosterCount=1" \
    "LastPicture0=$work/wide.jpg" "Left0=0" "Top0=0" "BlendFunction0=255" "ZPosition0=2" \
    "[Recent]" "1=$work/turned.jpg" "2=$work/wide.jpg"
  xdotool mousemove 0 0
  start_posters 1
  local win=${QV_WINDOWS[0]}
  local log=$XS_LAST_LOG
  xs_wait 10 shows_picture "$work/wide.png" 1 "$config-restored" 3000 1500 0 ||
    xs_fail "$config: the restored photo does not show ($(xs_geometry "$win"))"
  # sent_ahead: how many pictures the server received while they were decoded.
  sent_ahead() { grep -c "shows the picture sent while it was decoded" "$log" || true; }
  xs_check_eq "$(sent_ahead)" 1 "$config: the restored photo went to the server while it was decoded"
  if [[ $config == wm ]]; then
    qv_open_menu 300 250
    qv_menu_key r 2
    qv_menu_key 1
    xdotool mousemove 0 0
    xs_wait 10 shows_picture "$work/turned.png" 1 "$config-turned" 1000 1500 0 ||
      xs_fail "$config: the turned photo does not show upright"
    qv_open_menu 300 250
    qv_menu_key r 2
    qv_menu_key 2
    xdotool mousemove 0 0
    xs_wait 10 shows_picture "$work/wide.png" 1 "$config-opened" 3000 1500 0 ||
      xs_fail "$config: the photo opened in the poster does not show"
    # The turned photo was sent once it was complete; the other one again while it was decoded.
    xs_check_eq "$(sent_ahead)" 2 "$config: the photo opened went to the server while it was decoded"
  fi
  qv_quit
  # Without the logging rule nothing reaches the output: the debug lines are off by default.
  unset QT_LOGGING_RULES
  start_posters 1
  win=${QV_WINDOWS[0]}
  log=$XS_LAST_LOG
  xs_wait 10 shows_picture "$work/wide.png" 1 "$config-quiet" 3000 1500 0 ||
    xs_fail "$config: the photo does not show at the next start"
  qv_quit
  xs_check '[[ ! -s $log ]]' "$config: the program printed in normal use: $(head -c 300 "$log")"
  xs_stop
}

# The photos: noise over a gradient, so that every band differs; the turned one carries an EXIF block (orientation
# 6: turned a quarter clockwise to be upright) after its start. What each should show, as ImageMagick decodes it.
convert -size 3000x1500 gradient:'#204080-#e0c040' -attenuate 0.5 +noise Gaussian -quality 90 "$work/wide.jpg"
convert "$work/wide.jpg" "PNG24:$work/wide.png"
convert -size 1500x1000 gradient:'#40c080-#8020e0' -attenuate 0.5 +noise Gaussian -quality 90 "$work/stored.jpg"
{
  head -c 2 "$work/stored.jpg"
  printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$work/stored.jpg"
} >"$work/turned.jpg"
convert "$work/turned.jpg" -auto-orient "PNG24:$work/turned.png"
[[ $(identify -format '%wx%h' "$work/turned.png") == 1000x1500 ]] || xs_fail "the turned photo was not made right"

(session wm 1)
(session bare 1)
(session wm 2)
(photos_session wm)
(photos_session bare)
echo "PASS: the server shows the posters' pictures"
