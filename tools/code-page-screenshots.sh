#!/usr/bin/env bash
# Screenshots of a collection tagged in windows-1251, shown with the tag code page set to
# windows-1251: the main window and the Options dialog, on Qt (Xvfb) and on Win32 (Wine).
#   tools/code-page-screenshots.sh [BUILD_DIR] [WINDOWS_BUILD_DIR] [OUT_DIR]
# Defaults: build, build-windows, docs. Writes codepage-{qt,win32}-{main,options}.png. Needs
# xvfb, openbox, xdotool and ImageMagick's import; the Win32 pair is left out without a
# Windows build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
wbuild="${2:-$here/build-windows}"
out="${3:-$here/docs}"
work=$(mktemp -d "${TMPDIR:-/tmp}/tagvane-codepage.XXXXXX")
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${wineserver:-}" ] && WINEPREFIX="$work/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1
openbox >/dev/null 2>&1 &
mkdir -p "$out" "$work/Music"

# Four files whose ID3v1 texts are windows-1251 bytes (Python's cp1251 codec).
python3 - "$work/Music" <<'PY'
import sys
frame = bytes([0xFF, 0xFB, 0x90, 0]) + bytes(413)
def field(text, size):
    return text.encode('cp1251').ljust(size, b'\0')
def tag(title, artist, album, year, comment, track, genre):
    return (b'TAG' + field(title, 30) + field(artist, 30) + field(album, 30) + year.encode() +
            field(comment, 28) + b'\0' + bytes([track, genre]))
files = [
    ('01.mp3', tag('Утренняя звезда', 'Голубое озеро', 'Огни гавани', '1999', 'первый дубль', 1, 17)),
    ('02.mp3', tag('Северный ветер', 'Голубое озеро', 'Огни гавани', '1999', '', 2, 17)),
    ('03.mp3', tag('Тихие часы', 'Голубое озеро', 'Огни гавани', '1999', 'живьём', 3, 17)),
    ('04.mp3', tag('Фонари', 'Голубое озеро', 'Огни гавани', '1999', '', 4, 17)),
]
for name, block in files:
    with open(f'{sys.argv[1]}/{name}', 'wb') as f:
        f.write(frame * 400 + block)
PY

# The window on 01.mp3. Qt: the first-run question answered No (Alt+N), then in Options
# (Alt+O) the list "Tag code page:" (Alt+C) moved down four entries to windows-1251, each
# entry stored and the file shown again in it. A shot of Options, OK (Alt+O), a shot of the
# window.
shoot() {  # PREFIX
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --name '^Tagvane$' 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.2
    done
    sleep 3
    if [ "$1" = qt ]; then
        xdotool key alt+n
        sleep 2
    fi
    xdotool windowactivate --sync "$id" key alt+o
    sleep 2
    if [ "$1" = qt ]; then
        xdotool key alt+c
        sleep 0.5
        for _ in 1 2 3 4; do
            xdotool key Down
            sleep 0.5
        done
    fi
    sleep 1
    import -display "$display" -window root "$out/codepage-$1-options.png"
    xdotool key alt+o
    sleep 2
    import -display "$display" -window root "$out/codepage-$1-main.png"
    echo "$out/codepage-$1-main.png $out/codepage-$1-options.png"
}

# Qt, with a home and a settings store of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
"$build/app/tagvane" "$work/Music/01.mp3" >/dev/null 2>&1 &
qt=$!
shoot qt
kill "$qt" 2>/dev/null || true
wait "$qt" 2>/dev/null || true

# Win32 under Wine, the folder as drive M:.
if [ -x "$wbuild/ui/win32/tagvane.exe" ]; then
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
    wine=/usr/lib/wine/wine64
    [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
    wineserver=/usr/lib/wine/wineserver64
    [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    ln -s "$work" "$WINEPREFIX/dosdevices/m:"
    # Keys do not reach the list under Wine's X driver here: the page is set beforehand, and
    # the first-run question is left out by the other settings.
    cat >"$work/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\quillfen\Tagvane]
"ShellExt"=dword:00000000
"AutoTag"=dword:00000000
"DefaultDir"="M:\\Music"
"CodePage"="windows-1251"
REG
    "$wine" regedit /S "$work/settings.reg" </dev/null >/dev/null 2>&1
    "$wine" "$wbuild/ui/win32/tagvane.exe" 'M:\Music\01.mp3' </dev/null >/dev/null 2>&1 &
    shoot win32
fi
