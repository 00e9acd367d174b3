#!/usr/bin/env bash
# Renders the PNG icons of the hicolor theme from the one scalable drawing:
#   tools/render-icons.sh
# Run it after changing data/icons/hicolor/scalable/apps/tagvane.svg and commit the PNGs.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
icons="$here/data/icons/hicolor"
svg="$icons/scalable/apps/tagvane.svg"
if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
    out="$icons/${size}x${size}/apps/tagvane.png"
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$size" --height "$size" --format png --output "$out" "$svg"
    echo "$out"
done
