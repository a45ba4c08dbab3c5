#!/usr/bin/env bash
# make-artwork.sh - draws Quillmere Veilpane's own artwork from scratch.
#
# Writes, next to this script (the generated files are kept in the repository,
# so building the program needs neither this script nor any font):
#
#   poster.jpg          320x240 baseline JPEG, quality 90, no metadata: the
#                       picture a poster shows when no picture file is open.
#                       A Japanese hint line on a light band along the top, a
#                       pencil-style sketch (sun, hills, a pinned sheet of paper)
#                       on off-white paper, and the product logo bottom right.
#   poster-en.jpg       the same picture with the hint line in English, for a
#                       user whose language is English.
#   sample_window.png   130x130 24-bit RGB: a sample application window.
#   sample_desktop.png  130x130 24-bit RGB: sample desktop icons on a teal-blue
#                       desktop background with a small panel.
#   icon.png            64x64 RGBA window icon: two translucent stacked panes
#                       held by a pushpin (the same mark as in the logo).
#   icon-32.png         32x32 RGBA version of the same icon.
#
# Needs (Debian packages): imagemagick (its `convert`) and fonts-ipafont-gothic.
#   apt-get install -y imagemagick fonts-ipafont-gothic
#
# Usage: bash resources/make-artwork.sh
# Running it again rewrites the same files with the same content.

set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

font_dir=/usr/share/fonts/opentype/ipafont-gothic
font_prop=$font_dir/ipagp.ttf   # IPAPGothic: proportional, for hint and logo
font_mono=$font_dir/ipag.ttf    # IPAGothic: fixed width, fallback

die() { echo "make-artwork.sh: $*" >&2; exit 1; }

command -v convert >/dev/null 2>&1 ||
  die "ImageMagick's convert is missing (apt-get install -y imagemagick)"
[[ -r $font_prop || -r $font_mono ]] ||
  die "IPA Gothic fonts are missing (apt-get install -y fonts-ipafont-gothic)"
[[ -r $font_prop ]] || font_prop=$font_mono

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Output options shared by every file: no profiles, comments or time stamps,
# so the files do not change from one run to the next.
png_opts=(-strip -define 'png:exclude-chunks=date,time,tIME')

# --------------------------------------------------------------------------
# Icon mark: a back pane and a front pane, both translucent blue glass, and a
# red pushpin holding the front one. Drawn on a 256x256 canvas and scaled down
# so the edges are smooth. $1 = stroke width on the 256 canvas.
# --------------------------------------------------------------------------
icon_master() {
  local sw=$1 out=$2
  convert -size 256x256 xc:none \
    -stroke '#2c4f7c' -strokewidth "$sw" \
    -fill 'rgba(88,136,196,0.45)' \
    -draw "roundrectangle 84,72 236,212 14,14" \
    -fill 'rgba(120,170,225,0.55)' \
    -draw "roundrectangle 20,40 172,180 14,14" \
    -stroke 'rgba(255,255,255,0.75)' -strokewidth "$((sw * 2 / 3 + 1))" -fill none \
    -draw "line 40,160 104,60" \
    -draw "line 62,164 116,80" \
    -stroke '#7e2a22' -strokewidth "$sw" -fill '#d9544a' \
    -draw "circle 96,40 96,14" \
    -stroke none -fill 'rgba(255,255,255,0.7)' \
    -draw "circle 88,32 88,24" \
    -stroke '#7e2a22' -strokewidth "$((sw / 2 + 1))" \
    -draw "line 96,66 96,84" \
    "$out"
}

icon_master 6 "$work/icon-master.png"
icon_master 10 "$work/icon-master-bold.png"

convert "$work/icon-master.png" -resize 64x64 \
  "${png_opts[@]}" PNG32:"$here/icon.png"
convert "$work/icon-master-bold.png" -resize 32x32 \
  "${png_opts[@]}" PNG32:"$here/icon-32.png"

# --------------------------------------------------------------------------
# poster.jpg
# --------------------------------------------------------------------------

# Soft pencil colours.
pencil='#8d9bad'
pencil_soft='rgba(141,155,173,0.45)'
blue='#8fa9c8'
blue_soft='rgba(143,169,200,0.45)'

# Paper: warm off-white with a faint, fixed grain.
convert -size 320x240 gradient:'#f5f1e7-#ebe5d6' "$work/paper.png"
convert -size 320x240 xc:'#808080' -seed 17 -attenuate 0.6 +noise Gaussian \
  -colorspace Gray -blur 0x0.4 "$work/grain.png"
convert "$work/paper.png" "$work/grain.png" \
  -compose SoftLight -composite "$work/paper.png"

# The sketch. Every outline is drawn twice, the second time a little offset
# and fainter, like a pencil line gone over again.
convert "$work/paper.png" \
  -fill none -stroke "$blue" -strokewidth 1.3 \
  -draw "circle 66,72 66,55" \
  -stroke "$blue_soft" -strokewidth 0.9 \
  -draw "circle 67,71 67,53.5" \
  -stroke "$blue" -strokewidth 1.1 \
  -draw "line 66,46 66,38" -draw "line 66,98 66,106" \
  -draw "line 40,72 32,72" -draw "line 92,72 100,72" \
  -draw "line 48,54 42,48" -draw "line 84,54 90,48" \
  -draw "line 48,90 42,96" -draw "line 84,90 90,96" \
  -stroke "$pencil_soft" -strokewidth 1.0 \
  -draw "path 'M 0,150 C 50,126 92,124 140,140 S 230,168 320,132'" \
  -stroke "$pencil" -strokewidth 1.3 \
  -draw "path 'M 0,176 C 46,150 100,146 150,162 S 250,190 320,160'" \
  -stroke "$pencil_soft" -strokewidth 0.9 \
  -draw "path 'M 2,178 C 48,153 101,149 151,164 S 249,192 318,163'" \
  -stroke "$pencil_soft" -strokewidth 0.8 \
  -draw "line 22,180 30,172" -draw "line 30,182 40,170" \
  -draw "line 40,182 50,168" -draw "line 52,180 60,168" \
  -draw "line 64,178 70,170" -draw "line 200,192 208,184" \
  -draw "line 212,190 222,180" -draw "line 226,188 236,178" \
  -draw "line 240,184 248,176" \
  -stroke "$blue_soft" -strokewidth 0.9 \
  -draw "path 'M 118,60 q 5,-5 10,0 q 5,-5 10,0'" \
  -draw "path 'M 142,50 q 4,-4 8,0 q 4,-4 8,0'" \
  "$work/sketch.png"

# The pinned sheet: a faint shadow, the paper, a few scribbled lines, a pin.
convert "$work/sketch.png" \
  -draw "push graphic-context
         translate 218,104 rotate -5
         stroke none fill rgba(90,100,120,0.12)
         rectangle -44,-30 50,40
         pop graphic-context" \
  -draw "push graphic-context
         translate 218,104 rotate -5
         fill rgba(252,251,246,0.92) stroke '$pencil' stroke-width 1.2
         rectangle -47,-34 47,36
         fill none stroke '$pencil_soft' stroke-width 0.8
         line -46,-35 48,-33
         line 48,-33 47,37
         stroke '$blue' stroke-width 1.0
         line -36,-16 30,-16
         line -36,-6 36,-6
         line -36,4 20,4
         line -36,14 32,14
         path 'M -36,26 q 8,-6 16,0 t 16,0'
         stroke '#7e2a22' stroke-width 1 fill '#d9544a'
         circle 0,-36 0,-40.5
         stroke none fill rgba(255,255,255,0.7)
         circle -1.5,-37.5 -1.5,-36
         pop graphic-context" \
  "$work/sketch.png"

# Hint band along the top, then the logo bottom right, once for each language
# the program speaks. $1 = the hint, $2 = the file.
poster() {
  convert "$work/sketch.png" \
    -stroke none -fill '#e3e9f0' -draw "rectangle 0,0 319,20" \
    -fill '#b7c3d1' -draw "rectangle 0,21 319,21" \
    -font "$font_prop" -pointsize 13 -fill '#27313d' \
    -gravity North -annotate +0+3 "$1" \
    -gravity NorthWest \
    \( "$work/icon-master.png" -resize 26x26 \) -geometry +141+206 -composite \
    -font "$font_prop" -pointsize 15 -fill '#3b5475' \
    -gravity SouthEast -annotate +10+12 'Quillmere Veilpane' \
    -gravity NorthWest \
    -stroke 'rgba(143,169,200,0.7)' -strokewidth 1 -draw "line 173,232.5 309,232.5" \
    "$work/poster.png"

  convert "$work/poster.png" -alpha off -colorspace sRGB -type TrueColor \
    -depth 8 -strip -interlace none -sampling-factor 2x2 -quality 90 \
    JPEG:"$here/$2"
}
poster 'Ctrl キーを押しながら右クリックでメニューを開きます' poster.jpg
poster 'Hold Ctrl and right-click to open the menu' poster-en.jpg

# --------------------------------------------------------------------------
# sample_window.png: frame, title bar with close box, menu bar, white client
# area with grey "text" lines and a scroll bar.
# --------------------------------------------------------------------------
convert -size 130x130 xc:'#c8d0da' \
  -fill none -stroke '#56606e' -strokewidth 1 -draw "rectangle 0,0 129,129" \
  -stroke '#eef1f5' -draw "line 1,1 128,1" -draw "line 1,1 1,128" \
  \( -size 122x16 gradient:'#6e9bd0-#3f6ea8' \) -geometry +4+4 -composite \
  -stroke none -fill '#e8eef6' -draw "rectangle 8,8 15,15" \
  -fill '#3f6ea8' -draw "rectangle 10,10 13,13" \
  -fill 'rgba(255,255,255,0.85)' -draw "rectangle 20,10 60,13" \
  -fill '#b9c7d8' -draw "rectangle 88,7 98,16" -draw "rectangle 100,7 110,16" \
  -stroke '#4b5a6e' -strokewidth 1 -draw "line 90,14 96,14" \
  -fill none -draw "rectangle 102,9 108,14" \
  -stroke '#7a2b24' -fill '#d9574c' -draw "rectangle 112,7 122,16" \
  -stroke white -strokewidth 1.4 \
  -draw "line 114.5,9.5 119.5,14.5" -draw "line 119.5,9.5 114.5,14.5" \
  -stroke none -fill '#e9ecf0' -draw "rectangle 4,21 125,30" \
  -fill '#7d8693' \
  -draw "rectangle 8,24 19,26" -draw "rectangle 25,24 36,26" \
  -draw "rectangle 42,24 50,26" -draw "rectangle 56,24 66,26" \
  -fill '#9aa3af' -draw "rectangle 4,31 125,31" \
  -fill white -draw "rectangle 4,32 125,125" \
  -fill '#eef0f3' -draw "rectangle 118,32 125,125" \
  -fill '#c3c9d1' -draw "rectangle 119,36 124,62" \
  -fill '#5d6b7d' -draw "rectangle 10,38 62,41" \
  -fill '#b4bbc5' \
  -draw "rectangle 10,48 110,49" -draw "rectangle 10,54 104,55" \
  -draw "rectangle 10,60 108,61" -draw "rectangle 10,66 72,67" \
  -draw "rectangle 10,76 106,77" -draw "rectangle 10,82 110,83" \
  -draw "rectangle 10,88 96,89" -draw "rectangle 10,94 108,95" \
  -draw "rectangle 10,100 58,101" \
  -fill '#8fb0d8' -draw "rectangle 10,110 50,119" \
  -fill '#d3d8df' -draw "rectangle 56,110 96,119" \
  -alpha off "${png_opts[@]}" PNG24:"$here/sample_window.png"

# --------------------------------------------------------------------------
# sample_desktop.png: four icons (folder, note, picture, terminal) with tiny
# labels on a teal-blue gradient, and a panel along the bottom.
# --------------------------------------------------------------------------
label() {  # label X Y TEXT: a tiny centred caption, with a soft shadow
  local x=$1 y=$2 text=$3
  printf '%s\n' \
    -fill 'rgba(0,30,40,0.55)' -annotate "$(printf '%+d%+d' $((x + 1)) $((y + 1)))" "$text" \
    -fill '#f4f8fa' -annotate "$(printf '%+d%+d' "$x" "$y")" "$text"
}

mapfile -t labels < <(
  label -31 -14 Home
  label 31 -14 Notes
  label -31 38 Photo
  label 31 38 Shell
)

convert -size 130x130 gradient:'#3a9aa8-#1e5a7c' \
  \( -size 130x130 radial-gradient:'rgba(255,255,255,0.22)-rgba(255,255,255,0)' \) \
  -geometry -30-40 -compose Over -composite \
  -stroke 'rgba(0,0,0,0.18)' -strokewidth 1 -fill 'rgba(0,0,0,0.18)' \
  -draw "rectangle 22,16 48,40" -draw "rectangle 84,14 106,42" \
  -draw "rectangle 21,70 49,92" -draw "rectangle 83,69 109,93" \
  -stroke '#a9771c' -fill '#e8b547' \
  -draw "path 'M 20,14 L 30,14 L 33,17 L 46,17 L 46,38 L 20,38 Z'" \
  -fill '#f3cd6c' -draw "rectangle 20,21 46,38" \
  -stroke '#7f8c99' -fill '#fbfcfd' \
  -draw "path 'M 82,12 L 98,12 L 104,18 L 104,40 L 82,40 Z'" \
  -fill '#dfe5eb' -draw "path 'M 98,12 L 98,18 L 104,18 Z'" \
  -stroke '#9aa6b3' -strokewidth 1 \
  -draw "line 86,23 99,23" -draw "line 86,27 100,27" \
  -draw "line 86,31 97,31" -draw "line 86,35 100,35" \
  -stroke '#3c6e98' -fill '#bfe0f5' -draw "rectangle 19,68 47,90" \
  -stroke none -fill '#f2c94c' -draw "circle 40,74 40,71" \
  -fill '#5aa05a' -draw "path 'M 20,89 L 29,77 L 35,84 L 39,80 L 46,89 Z'" \
  -stroke '#1f262e' -fill '#333d49' -draw "roundrectangle 81,67 107,91 3,3" \
  -stroke none -fill '#56606d' -draw "rectangle 82,68 106,71" \
  -stroke '#7ee08a' -strokewidth 1.2 -fill none \
  -draw "polyline 85,76 89,79 85,82" -draw "line 91,84 97,84" \
  -stroke none -font "$font_prop" -pointsize 8 -gravity Center \
  "${labels[@]}" \
  -gravity NorthWest \
  -fill 'rgba(14,34,48,0.88)' -draw "rectangle 0,118 129,129" \
  -fill 'rgba(255,255,255,0.18)' -draw "rectangle 0,118 129,118" \
  -fill '#6fb6c4' -draw "roundrectangle 3,120 16,127 2,2" \
  -fill '#4e6b80' -draw "rectangle 20,121 44,126" -draw "rectangle 48,121 72,126" \
  -fill '#c9d6df' -draw "rectangle 106,122 125,124" \
  -alpha off "${png_opts[@]}" PNG24:"$here/sample_desktop.png"

echo "make-artwork.sh: wrote poster.jpg poster-en.jpg sample_window.png sample_desktop.png icon.png icon-32.png in $here"
