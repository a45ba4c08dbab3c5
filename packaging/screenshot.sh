#!/usr/bin/env bash
# Makes the README's screenshot on a private X session (Xvfb, openbox, picom):
# three posters over a desktop, one translucent and always in front above an
# ordinary window, one on the desktop, and the menu open on the third.
#
#   packaging/screenshot.sh PROGRAM [OUT.png]     (default: docs/screenshot.png)
#
# Everything shown is drawn here with ImageMagick; the store is seeded so the
# posters come up where the picture needs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:?usage: packaging/screenshot.sh PROGRAM [OUT.png]}")
out=$(realpath -m "${2:-$top/docs/screenshot.png}")

# shellcheck source=tests/e2e/xsession.sh
source "$top/tests/e2e/xsession.sh"
xs_start --root '#2f5d7c'
work=$XS_DIR/shot
mkdir -p "$work"

# A desktop: a soft diagonal gradient with a few large shapes.
convert -size 1280x800 gradient:'#35688a'-'#9fc3d6' -rotate 0 \
  -fill '#ffffff22' -draw 'circle 1040,640 1040,380' \
  -fill '#00000018' -draw 'roundrectangle 80,520 520,760 30,30' "$work/desktop.png"
hsetroot -fill "$work/desktop.png" >/dev/null

# The pictures: a colour study, a sketch of a figure, and a page of notes.
convert -size 300x220 xc:'#f4efe6' \
  -fill '#d94f3d' -draw 'rectangle 20,20 100,100' -fill '#f2a541' -draw 'rectangle 110,20 190,100' \
  -fill '#3c8d5a' -draw 'rectangle 200,20 280,100' -fill '#2e5fa8' -draw 'rectangle 20,110 100,190' \
  -fill '#7b4fa0' -draw 'rectangle 110,110 190,190' -fill '#333333' -draw 'rectangle 200,110 280,190' \
  "$work/colours.png"
convert -size 260x340 xc:'#fbfaf7' -stroke '#444444' -strokewidth 3 -fill none \
  -draw 'circle 130,70 130,30' -draw 'line 130,110 130,220' -draw 'line 130,140 70,190' \
  -draw 'line 130,140 190,180' -draw 'line 130,220 85,310' -draw 'line 130,220 175,310' \
  -stroke '#bbbbbb' -strokewidth 1 -draw 'line 20,320 240,320' "$work/sketch.png"
convert -size 280x200 xc:'#fff6b3' -stroke '#c9b458' -strokewidth 2 \
  -draw 'line 20,40 260,40' -draw 'line 20,75 260,75' -draw 'line 20,110 200,110' \
  -draw 'line 20,145 240,145' -fill '#d94f3d' -stroke none -draw 'circle 250,175 250,165' "$work/notes.jpg"

# An ordinary window the translucent poster stands above.
xs_spawn xlogo -geometry 360x260+460+130 -bg '#e9e9e9' -fg '#2b2b2b'
xs_wait 10 xdotool search --sync --onlyvisible --class xlogo >/dev/null

# Twips at 96 DPI: 15 to a pixel.
tw() { echo $(($1 * 15)); }
cat >"$XDG_CONFIG_HOME/Quillmere Veilpane.ini" <<INI
[Setting]
PosterCount=3
LastPicture0=$work/sketch.png
BlendFunction0=255
Left0=$(tw 110)
Top0=$(tw 120)
ZPosition0=1
LastPicture1=$work/colours.png
BlendFunction1=160
Left1=$(tw 560)
Top1=$(tw 210)
ZPosition1=0
LastPicture2=$work/notes.jpg
BlendFunction2=235
Left2=$(tw 900)
Top2=$(tw 90)
ZPosition2=2
INI

xs_spawn "$program"
pid=$XS_LAST_PID
# shellcheck disable=SC2317  # called through xs_wait
three() { [[ $(xs_windows_of_pid "$pid" | wc -l) -eq 3 ]]; }
xs_wait 20 three || xs_fail "the three posters did not come up"
sleep 1
# The menu, opened as a user does on a translucent poster: Ctrl and the right button.
xdotool mousemove 1000 160 keydown ctrl click 3 keyup ctrl
sleep 1
mkdir -p "$(dirname "$out")"
xs_shot "$out"
kill -TERM "$pid"
xs_wait_exit 20 "$pid" || true
echo "screenshot: $out"
