#!/usr/bin/env bash
# Draws the About dialog's two pictures with ImageMagick and stores them as JPEG:
#   ui/qt/images/banner.jpg  250 x 50, the product name on a blue gradient
#   ui/qt/images/logo.jpg    180 x 75, a weather vane over a sound wave
# Run from anywhere: tools/draw-images.sh
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/ui/qt/images"
mkdir -p "$out"
font=DejaVu-Sans-Bold

convert -size 50x250 gradient:'#1d3f72-#4f8fd6' -rotate -90 \
  -fill '#ffffff22' -draw 'circle 222,25 222,-12' \
  -fill '#ffffff18' -draw 'circle 236,40 236,18' \
  -font "$font" -pointsize 30 -fill '#00000055' -annotate +15+37 'Tagvane' \
  -fill white -annotate +13+35 'Tagvane' \
  -font DejaVu-Sans -pointsize 9 -fill '#dce8f7' -annotate +160+34 'ID3 tag editor' \
  -strip -quality 92 "$out/banner.jpg"

# The vane: a mast, an arrow pointing right with a tail fin, the compass cross below;
# to its right a few bars of a level meter.
convert -size 180x75 xc:'#f4f1ea' \
  -stroke '#3a3a3a' -strokewidth 2 -draw 'line 45,20 45,68' \
  -stroke none -fill '#c0392b' -draw 'polygon 14,22 70,22 70,16 84,26 70,36 70,30 14,30' \
  -fill '#1d3f72' -draw 'polygon 8,14 22,22 22,30 8,38 14,26' \
  -fill '#3a3a3a' -draw 'circle 45,26 45,29' \
  -stroke '#3a3a3a' -strokewidth 1 -draw 'line 30,52 60,52' \
  -stroke none -font DejaVu-Sans -pointsize 8 -fill '#3a3a3a' \
  -annotate +21+55 'W' -annotate +63+55 'E' \
  -fill '#4f8fd6' \
  -draw 'rectangle 100,44 106,60' -draw 'rectangle 110,30 116,60' -draw 'rectangle 120,20 126,60' \
  -draw 'rectangle 130,36 136,60' -draw 'rectangle 140,26 146,60' -draw 'rectangle 150,40 156,60' \
  -draw 'rectangle 160,48 166,60' \
  -fill '#1d3f72' -font "$font" -pointsize 9 -annotate +101+71 'quillfen' \
  -strip -quality 92 "$out/logo.jpg"
