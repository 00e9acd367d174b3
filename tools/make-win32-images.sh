#!/usr/bin/env bash
# Makes the Windows program's icon and the About dialog's bitmaps from the drawings the Linux
# program uses (the resource compiler takes .ico and .bmp only):   tools/make-win32-images.sh
# Run it after changing ui/qt/images/*.jpg or the PNG icons, and commit the results.
# Needs ImageMagick's convert (Debian package imagemagick).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/app/win32"
icons="$here/data/icons/hicolor"
convert "$here/ui/qt/images/banner.jpg" "BMP3:$out/banner.bmp"
convert "$here/ui/qt/images/logo.jpg" "BMP3:$out/logo.bmp"
convert "$icons/16x16/apps/tagvane.png" "$icons/24x24/apps/tagvane.png" \
        "$icons/32x32/apps/tagvane.png" "$icons/48x48/apps/tagvane.png" \
        "$icons/256x256/apps/tagvane.png" "$out/tagvane.ico"
ls -l "$out"/*.bmp "$out"/tagvane.ico
