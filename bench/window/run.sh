#!/usr/bin/env bash
# Builds and runs the main-window benchmark (offscreen), or with --windows the Win32 window's
# (cross-built with mingw-w64, run under Wine with its null display driver).
#
#   bench/window/run.sh [--windows] [--build DIR] [--files N]
#
#   --windows     the Win32 window under Wine instead of the Qt window
#   --build DIR   where it is built (/tmp/build-tagvane-window, /tmp/build-tagvane-window-win), in Release
#   --files N     MP3 files in the folder (10000)
# The files, the home folder and the settings store go to a new temporary folder, removed
# afterwards; never inside the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=/tmp/build-tagvane-window
windows=0
if [ "${1:-}" = "--windows" ]; then
    windows=1
    build=/tmp/build-tagvane-window-win
    shift
fi
if [ "${1:-}" = "--build" ]; then
    build=$2
    shift 2
fi
if [ "$windows" = 1 ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAGVANE_BUILD_TESTS=OFF -DTAGVANE_BUILD_BENCH=ON \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$build" -j"$(nproc)" --target win32_window_bench >/dev/null
    exec "$build/wine-run.sh" "$build/bench/window/win32_window_bench.exe" "$@"
fi
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAGVANE_BUILD_TESTS=OFF -DTAGVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target window_bench >/dev/null
out=$(QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$@")
printf '%s\n' "$out"
# One dated line per run in results.txt beside this script.
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
{ printf '%s %s %s CPUs; ' "$(date -u +%Y-%m-%dT%H:%MZ)" "$commit" "$(nproc)"
  printf '%s\n' "$out" | paste -sd';'; } >>"$here/results.txt"
