#!/usr/bin/env bash
# Takes the screenshot of the Windows window for the README: tagvane.exe of a Windows build
# under Wine on a virtual X server with a window manager, started on a sample file.
#   tools/windows-screenshot.sh [BUILD_DIR] [OUT.png]
# Defaults: build-windows and docs/screenshot-windows.png. Needs xvfb, openbox and
# ImageMagick's import (Debian packages xvfb, openbox, imagemagick).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-windows}"
out="${2:-$here/docs/screenshot-windows.png}"
work=$(mktemp -d "${TMPDIR:-/tmp}/tagvane-shot.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    "$wineserver" -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1
openbox >/dev/null 2>&1 &
"$wine" wineboot -i </dev/null >/dev/null 2>&1
# Settings in place, so the first-run question does not cover the window.
cat >"$work/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\quillfen\Tagvane]
"ShellExt"=dword:00000000
"AutoTag"=dword:00000000
"DefaultDir"="C:\\"
REG
"$wine" regedit /S "$work/settings.reg" </dev/null >/dev/null 2>&1
# The sample folder as drive M:, so the window shows M:\Music\.
mkdir -p "$work/drive/Music"
ln -s "$work/drive" "$WINEPREFIX/dosdevices/m:"
python3 - "$work/drive/Music" <<'PY'
import sys
frame = bytes([0xFF, 0xFB, 0x90, 0]) + bytes(413)
def field(text, size):
    return text.encode('latin-1').ljust(size, b'\0')
tag = (b'TAG' + field('Morning', 30) + field('Blue Lake', 30) + field('Harbour Lights', 30) +
       b'1999' + field('first take', 28) + b'\0\x03' + bytes([17]))
for name, tagged in [('Blue Lake - Morning.mp3', True), ('Evening Tide.mp3', False),
                     ('North Wind - Lanterns.mp3', False), ('Quiet Hours.mp3', True)]:
    with open(f'{sys.argv[1]}/{name}', 'wb') as f:
        f.write(frame * 400 + (tag if tagged else b''))
PY
"$wine" "$build/ui/win32/tagvane.exe" 'M:\Music\Blue Lake - Morning.mp3' </dev/null >/dev/null 2>&1 &
sleep 6
mkdir -p "$(dirname "$out")"
import -display "$display" -window root -crop 480x500+160+50 "$out"
echo "$out"
