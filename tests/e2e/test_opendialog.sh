#!/usr/bin/env bash
# The open command's dialog on a real X server, typed into with real keys: it
# starts in the folder of the picture opened last, and it is the desktop's own
# where the platform theme offers one (GTK's), Qt's elsewhere. In each, a
# typed name opens that file, quotes and all.
# shellcheck disable=SC2016  # xs_check conditions are single-quoted for eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"

for tool in xdotool convert; do
  command -v "$tool" >/dev/null 2>&1 || xs_fail "missing $tool (Debian: xdotool imagemagick)"
done
gtk_theme=$(qtpaths6 --plugin-dir 2>/dev/null || true)/platformthemes/libqgtk3.so
[[ -e $gtk_theme ]] || xs_fail "missing Qt's GTK platform theme, $gtk_theme (Debian: qt6-gtk-platformtheme)"

xs_start --root '#ff0000'
art=$(xs_artifacts_dir)

# Two folders with a photo.jpg each, distinguished by their sizes, and a name
# with a quote next to a decoy named as a list-of-quoted-names reading of it
# would give.
older=$XS_DIR/older
newer=$XS_DIR/newer
mkdir -p "$older" "$newer"
convert -size 60x40 xc:'#2040c0' "$older/photo.jpg"
convert -size 200x100 xc:'#2040c0' "$newer/photo.jpg"
convert -size 90x70 xc:'#20c040' "$newer/quote\"d.jpg"
convert -size 30x30 xc:'#c04020' "$newer/d.jpg"

# open_in_dialog WHAT NAME "W H": with place 1 of the recent list in the older
# folder and place 2, the latest, in the newer one, runs the open command;
# NAME is typed into the dialog, and the poster gets the size of the file it
# names in the newer folder.
open_in_dialog() {
  local what=$1 name=$2 size=$3 win
  qv_seed "[Setting]" "PosterCount=1" "Left0=1500" "Top0=1500" "BlendFunction0=255" "ZPosition0=2" \
    "[Recent]" "1=$older/photo.jpg" "2=$newer/d.jpg"
  qv_start 1
  win=${QV_WINDOWS[0]}
  qv_open_by_dialog 200 200 "$name"
  xs_wait 10 qv_geometry_is "$win" "100 100 $size" ||
    xs_fail "$what: typing $name did not open the newer folder's file: the poster is $(xs_geometry "$win")"
  xs_shot "$art/$what.png"
  echo "$what: dialog role '$QV_DIALOG_ROLE'; typed $name: the poster is $(xs_geometry "$win")"
  qv_quit
  xs_check_eq "$XS_EXIT_STATUS" "0" "$what: the program ends with status 0"
  # The store's text escapes a quote.
  local stored=$newer/${name//\"/\\\"}
  xs_check_eq "$(qv_read Setting LastPicture0)" "$stored" "$what: the poster's picture is the typed one"
  xs_check_eq "$(qv_read Recent 3)" "$stored" "$what: the typed picture is the latest recent file"
}

# --- Qt's dialog, where no platform theme offers one -------------------------
open_in_dialog qt photo.jpg "201 101"
xs_check_eq "$QV_DIALOG_ROLE" "" "Qt's dialog when no platform theme offers one"
open_in_dialog qt-quote 'quote"d.jpg' "91 71"

# --- GTK's dialog, where its platform theme is the desktop's ------------------
# GTK keeps its settings in memory and has no accessibility bus here.
export QT_QPA_PLATFORMTHEME=gtk3 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
open_in_dialog gtk photo.jpg "201 101"
xs_check_eq "$QV_DIALOG_ROLE" "GtkFileChooserDialog" "GTK's own dialog under its platform theme"
open_in_dialog gtk-quote 'quote"d.jpg' "91 71"
echo "PASS: opendialog"
