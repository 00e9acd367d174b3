#!/usr/bin/env bash
# Checks that Tagvane installs like a desktop program:
#   - the launcher and a per-user entry shaped like the one the shell-extension option writes
#     pass desktop-file-validate;
#   - the AppStream metainfo passes appstreamcli validate, and the installed tree passes
#     validate-tree (which also looks for the launcher the metainfo names);
#   - both manual pages render without a groff warning and hold the sections users look for;
#   - the metainfo and the manual pages, made from their templates in the build folder, name
#     the project's version and one release day, and keep no placeholder;
#   - cmake --install into a temporary prefix holds every file, and nothing outside it.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR. Exits 77 when a tool it needs is missing.
# Writes only below a temporary folder; the build folder is left as it was.
set -uo pipefail

build="${1:?usage: install_check.sh BUILD_DIR SOURCE_DIR}"
source_dir="${2:?usage: install_check.sh BUILD_DIR SOURCE_DIR}"
build="$(cd "$build" && pwd)"
source_dir="$(cd "$source_dir" && pwd)"

for tool in cmake desktop-file-validate appstreamcli man file gzip; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (see scripts/packages-test.txt)"
        exit 77
    fi
done
if grep -q '^TAGVANE_BUILD_GUI:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "SKIP: this build has no window (TAGVANE_BUILD_GUI=OFF), so nothing desktop to install"
    exit 77
fi

tmp="$(mktemp -d)"
manifest="$build/install_manifest.txt"
manifest_saved=""
if [ -e "$manifest" ]; then
    manifest_saved="$tmp/install_manifest.saved"
    cp -p "$manifest" "$manifest_saved"
fi
cleanup() {
    # cmake --install writes its manifest into the build folder; put back what was there.
    if [ -n "$manifest_saved" ]; then
        cp -p "$manifest_saved" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# The tools below read and may cache under the user's folders: give them throwaway ones.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache" \
       XDG_DATA_HOME="$tmp/home/.local/share" LC_ALL=C.UTF-8
mkdir -p "$HOME"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

app_id=io.github.tagvane.Tagvane
png_sizes="16 22 24 32 48 64 128 256"

# desktop-file-validate exits 0 on warnings and hints: anything it prints counts as a fault.
validate_desktop() {  # FILE WHAT
    local out
    if ! out="$(desktop-file-validate "$1" 2>&1)" || [ -n "$out" ]; then
        fail "desktop-file-validate on $2:"$'\n'"$out"
    else
        pass "desktop-file-validate: $2"
    fi
}

key_of() {  # FILE KEY: the value of KEY in the [Desktop Entry] group
    awk -F= -v key="$2" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# ---- the launcher --------------------------------------------------------------------------
launcher="$source_dir/data/tagvane.desktop"
validate_desktop "$launcher" "the launcher data/tagvane.desktop"
[ "$(key_of "$launcher" Name)" = "Tagvane" ] || fail "launcher: Name is not Tagvane"
[ -n "$(key_of "$launcher" Comment)" ] || fail "launcher: no Comment"
[ "$(key_of "$launcher" Icon)" = "tagvane" ] || fail "launcher: Icon is not tagvane"
exec_line="$(key_of "$launcher" Exec)"
case "$exec_line" in
    "tagvane"|"tagvane "*) ;;
    *) fail "launcher: Exec does not start the program tagvane: '$exec_line'" ;;
esac
categories=";$(key_of "$launcher" Categories)"
for category in AudioVideo Audio; do
    case "$categories" in
        *";$category;"*) ;;
        *) fail "launcher: Categories lack $category" ;;
    esac
done
# Installing alone must not make the program a handler of mp3 files.
if grep -q '^MimeType=' "$launcher"; then
    fail "launcher has a MimeType line"
fi

# ---- the per-user entry, shaped like the one the shell-extension option writes -------------
# Same file name as the launcher (so it overrides it), the program path quoted by the Desktop
# Entry rules; a folder with a blank shows that the quoting holds. (tests/core checks the
# entry that the program itself writes.)
user_apps="$tmp/user-entry/applications"
mkdir -p "$user_apps"
cat > "$user_apps/tagvane.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Tagvane
Comment=Edit the ID3v1 tags of MP3 files
Icon=tagvane
Exec="/home/someone/My Programs/tagvane" %f
Terminal=false
Categories=AudioVideo;Audio;
MimeType=audio/mpeg;
EOF
validate_desktop "$user_apps/tagvane.desktop" "a per-user entry as the shell-extension option writes it"

# ---- AppStream metainfo --------------------------------------------------------------------
# The metainfo and the manual pages are made from templates into the build folder.
metainfo="$build/data/$app_id.metainfo.xml"
[ -f "$metainfo" ] || fail "$app_id.metainfo.xml was not made from data/$app_id.metainfo.xml.in"
if out="$(appstreamcli validate --no-net "$metainfo" 2>&1)"; then
    pass "appstreamcli validate: $app_id.metainfo.xml"
else
    fail "appstreamcli validate on $metainfo:"$'\n'"$out"
fi
grep -q '<launchable type="desktop-id">tagvane.desktop</launchable>' "$metainfo" \
    || fail "metainfo: the launchable is not tagvane.desktop"
for binary in tagvane tagvane-cli; do
    grep -q "<binary>$binary</binary>" "$metainfo" || fail "metainfo: does not provide $binary"
done

# ---- manual pages --------------------------------------------------------------------------
render_page() {  # FILE WHAT
    local err
    err="$(MANWIDTH=80 man -l -Tutf8 --warnings=w "$1" 2>&1 >/dev/null)"
    if [ $? -ne 0 ] || [ -n "$err" ]; then
        fail "man -l --warnings on $2:"$'\n'"$err"
    else
        pass "man -l renders $2 without warnings"
    fi
}
for page in tagvane.1 tagvane-cli.1; do
    src="$build/man/$page"
    if [ ! -f "$src" ]; then fail "man/$page was not made from man/$page.in"; continue; fi
    render_page "$src" "man/$page"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES "SEE ALSO"; do
        grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}\$" "$src" || fail "man/$page: no $section section"
    done
    grep -Eq '^\.SH "?(OPTIONS|COMMANDS)"?$' "$src" || fail "man/$page: no OPTIONS or COMMANDS"
    grep -q 'tagvane/registry\.sqlite3' "$src" || fail "man/$page: FILES lacks the settings store"
    grep -q 'applications/tagvane\.desktop' "$src" || fail "man/$page: FILES lacks the desktop entry"
done
for status in 0 1 2; do
    grep -q "^\.B $status\$" "$build/man/tagvane-cli.1" \
        || fail "man/tagvane-cli.1: EXIT STATUS does not list $status"
done

# ---- the version and the release day that the metadata and the manuals name are the project's
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)"
day="$(sed -n 's/^inline constexpr std::string_view kTagvaneReleaseDate = "\(.*\)";$/\1/p' \
    "$build/generated/Version.h" 2>/dev/null)"
if [ -n "$version" ]; then
    release="$(grep -o "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo")"
    [ -n "$release" ] || fail "metainfo: no release $version (the project's version)"
    release_day="${release##*date=\"}"
    release_day="${release_day%\"}"
    # The About dialog's "14 March 2026" and the metainfo's 2026-03-14 are the same day.
    if [ -n "$day" ] && [ "$(date -u -d "$release_day" '+%-d %B %Y' 2>/dev/null)" != "$day" ]; then
        fail "metainfo: release day $release_day is not the program's release day $day"
    fi
    for page in tagvane.1 tagvane-cli.1; do
        [ -f "$build/man/$page" ] || continue
        head -1 "$build/man/$page" | grep -q "\"$release_day\" \"Tagvane $version\"" \
            || fail "man/$page: the .TH line does not name $release_day and Tagvane $version"
    done
fi
for made in "$metainfo" "$build/man/tagvane.1" "$build/man/tagvane-cli.1"; do
    [ -f "$made" ] || continue
    if grep -q '@[A-Z_]*@' "$made"; then
        fail "$(basename "$made"): a placeholder was left: $(grep -o '@[A-Z_]*@' "$made" | head -1)"
    fi
done

# ---- install into a temporary prefix -------------------------------------------------------
prefix="$tmp/prefix"
# An inherited DESTDIR would send the files somewhere else entirely.
if out="$(env -u DESTDIR cmake --install "$build" --prefix "$prefix" 2>&1)"; then
    pass "cmake --install into a temporary prefix"
else
    fail "cmake --install into a temporary prefix:"$'\n'"$out"
fi

expected=(
    bin/tagvane
    bin/tagvane-cli
    share/applications/tagvane.desktop
    share/icons/hicolor/scalable/apps/tagvane.svg
    share/metainfo/$app_id.metainfo.xml
    share/man/man1/tagvane.1.gz
    share/man/man1/tagvane-cli.1.gz
    share/bash-completion/completions/tagvane-cli
    share/zsh/vendor-completions/_tagvane-cli
    # the About dialog looks for the page at ../share/doc/tagvane/ from the program's folder
    share/doc/tagvane/readme.htm
    share/doc/tagvane/copyright
)
for size in $png_sizes; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/tagvane.png")
done
for path in "${expected[@]}"; do
    [ -f "$prefix/$path" ] || fail "not installed: $path"
done
for program in tagvane tagvane-cli; do
    if [ -f "$prefix/bin/$program" ]; then
        [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
        file -b "$prefix/bin/$program" | grep -q '^ELF' || fail "bin/$program is not a program"
    fi
done
for size in $png_sizes; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/tagvane.png"
    [ -f "$png" ] || continue
    file -b "$png" | grep -q "^PNG image data, $size x $size," \
        || fail "icon ${size}x${size} is not a $size x $size PNG: $(file -b "$png")"
done
svg="$prefix/share/icons/hicolor/scalable/apps/tagvane.svg"
[ -f "$svg" ] && { file -b "$svg" | grep -q 'SVG' || fail "the scalable icon is not SVG"; }

# Installed copies match their sources, and the installed pages render too.
cmp -s "$launcher" "$prefix/share/applications/tagvane.desktop" \
    || fail "the installed launcher differs from data/tagvane.desktop"
cmp -s "$metainfo" "$prefix/share/metainfo/$app_id.metainfo.xml" \
    || fail "the installed metainfo differs from the one made in the build folder"
for page in tagvane.1 tagvane-cli.1; do
    installed="$prefix/share/man/man1/$page.gz"
    [ -f "$installed" ] || continue
    gzip -dc "$installed" | cmp -s - "$build/man/$page" \
        || fail "the installed $page.gz is not the man/$page made in the build folder"
    render_page "$installed" "the installed $page.gz"
done
if [ -f "$source_dir/data/readme.htm" ]; then
    cmp -s "$source_dir/data/readme.htm" "$prefix/share/doc/tagvane/readme.htm" \
        || fail "the installed readme.htm differs from data/readme.htm"
fi

# The licence: MIT, in Debian's machine-readable copyright format, and in the metainfo.
copyright="$prefix/share/doc/tagvane/copyright"
if [ -f "$copyright" ]; then
    head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        || fail "share/doc/tagvane/copyright is not in the machine-readable format"
    grep -q '^License: MIT$' "$copyright" || fail "share/doc/tagvane/copyright does not name the MIT licence"
fi
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo: the project licence is not MIT"

if [ -d "$prefix/share/applications" ]; then
    validate_desktop "$prefix/share/applications/tagvane.desktop" "the installed launcher"
fi
# The metainfo, its launcher and the icon together, as software centres read them.
if out="$(appstreamcli validate-tree --no-net "$prefix" 2>&1)"; then
    pass "appstreamcli validate-tree on the installed prefix"
else
    fail "appstreamcli validate-tree on the installed prefix:"$'\n'"$out"
fi

# Every file that the install wrote lies inside the prefix.
if [ -f "$manifest" ]; then
    outside="$(grep -v "^$prefix/" "$manifest" || true)"
    [ -z "$outside" ] || fail "installed outside the prefix:"$'\n'"$outside"
else
    fail "cmake --install left no install_manifest.txt to compare with the prefix"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures install check(s) failed"
    exit 1
fi
echo "all install checks passed"
