#!/usr/bin/env bash
# Builds the Windows packages of Tagvane: the per-user installer (NSIS) and a portable zip of
# the same files.
#   tools/make-windows-packages.sh [--prebuilt] [BUILD_DIR [OUT_DIR]]
# BUILD_DIR is a Windows build (default: build-windows, made with the windows preset when
# missing); OUT_DIR gets tagvane-VERSION-setup.exe and tagvane-VERSION-portable.zip (default:
# BUILD_DIR/packages). --prebuilt takes the programs as they are built (the tests use it: a
# build started while other tests run could regenerate files they use). Needs makensis
# (Debian package nsis).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
prebuilt=0
if [ "${1:-}" = "--prebuilt" ]; then
    prebuilt=1
    shift
fi
build="${1:-$here/build-windows}"
out="${2:-$build/packages}"
if ! command -v makensis >/dev/null; then
    echo "makensis is missing: apt-get install nsis" >&2
    exit 1
fi
if [ "$prebuilt" = 0 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake --preset windows >/dev/null
    fi
    cmake --build "$build" --target tagvane tagvane-cli -j"$(nproc)" >/dev/null
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage"
cp "$build/ui/win32/tagvane.exe" "$build/cli/tagvane-cli.exe" "$here/data/readme.htm" "$stage/"
cp "$here/LICENSE" "$stage/LICENSE.txt"
cp "$here/app/win32/tagvane.ico" "$stage/"

setup="$out/tagvane-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" "$here/tools/windows/tagvane.nsi"

zip="$out/tagvane-$version-portable.zip"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip tagvane.exe tagvane-cli.exe readme.htm LICENSE.txt)
echo "$setup"
echo "$zip"
