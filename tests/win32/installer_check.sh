#!/usr/bin/env bash
# The Windows installer round trip under Wine, in a fresh prefix: a silent install into the
# user's programs folder with its shortcut and "Apps" entry, the programs start from there,
# and the silent uninstall leaves nothing behind (files, shortcut, keys; the context-menu verb
# when it starts this program).
#   installer_check.sh WINDOWS_BUILD_DIR SOURCE_DIR        (exit 77: makensis missing)
set -euo pipefail
build="$1"
src="$2"
command -v makensis >/dev/null || { echo "makensis missing: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tagvane-installer.XXXXXX")
export TAGVANE_WINEPREFIX="$work/prefix"
export WINEPREFIX="$TAGVANE_WINEPREFIX"
run="$build/wine-run.sh"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
cleanup() {
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

bash "$src/tools/make-windows-packages.sh" --prebuilt "$build" "$work/packages" >/dev/null
setup=$(ls "$work"/packages/tagvane-*-setup.exe)
version=$(basename "$setup" | sed 's/^tagvane-\(.*\)-setup.exe$/\1/')

"$run" "$setup" /S
"$wineserver" -w
programs=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Programs/Tagvane' -type d)
[ -n "$programs" ] || fail "no install folder"
for f in tagvane.exe tagvane-cli.exe readme.htm uninstall.exe; do
    [ -f "$programs/$f" ] || fail "$f not installed"
done
[ -n "$(find "$WINEPREFIX/drive_c/users" -name Tagvane.lnk)" ] || fail "no Start-menu shortcut"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tagvane'
"$run" reg query "$key" /v DisplayVersion | grep -q "$version" || fail "no Apps entry with the version"
"$run" reg query "$key" /v EstimatedSize | grep -q REG_DWORD || fail "no size in the Apps entry"

# The programs run from the installed place: the command-line tool answers, the window waits
# for the user (its first-run question) until it is stopped.
"$run" "$programs/tagvane-cli.exe" genres | grep -q 'Blues' || fail "tagvane-cli.exe does not run"
status=0
timeout 3 "$run" "$programs/tagvane.exe" || status=$?
[ "$status" -eq 124 ] || fail "tagvane.exe ended at once (status $status)"
"$wineserver" -k

# What the program would have written: its settings and its verb.
"$run" reg add 'HKCU\Software\Classes\.mp3' /ve /d mp3file /f >/dev/null
winuser=$(echo "$programs" | sed 's|.*/drive_c/users/\([^/]*\)/.*|\1|')
exe="C:\\users\\$winuser\\AppData\\Local\\Programs\\Tagvane\\tagvane.exe"
"$run" reg add 'HKCU\Software\Classes\mp3file\shell\Tagvane\command' /ve /f /d "\"$exe\" \"%1\"" >/dev/null
"$run" reg add 'HKCU\Software\quillfen\Tagvane' /v AutoTag /t REG_DWORD /d 1 /f >/dev/null

"$run" "$programs/uninstall.exe" /S
"$wineserver" -w
[ ! -e "$programs" ] || fail "install folder left: $(ls "$programs")"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name Tagvane.lnk)" ] || fail "shortcut left"
! "$run" reg query "$key" >/dev/null 2>&1 || fail "Apps entry left"
! "$run" reg query 'HKCU\Software\quillfen\Tagvane' >/dev/null 2>&1 || fail "settings key left"
! "$run" reg query 'HKCU\Software\Classes\mp3file\shell\Tagvane' >/dev/null 2>&1 || fail "verb left"
"$run" reg query 'HKCU\Software\Classes\.mp3' >/dev/null 2>&1 || fail "the .mp3 mapping went too"
echo "installer round trip passed"
