#!/usr/bin/env bash
# Builds and runs the main-window benchmark (offscreen).
#
#   bench/window/run.sh [--build DIR] [--files N]
#
#   --build DIR   where it is built (/tmp/build-windowbench), in Release
#   --files N     MP3 files in the folder (10000)
# The files, the home folder and the settings store go to a new temporary folder, removed
# afterwards; never inside the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=/tmp/build-windowbench
if [ "${1:-}" = "--build" ]; then
    build=$2
    shift 2
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target window_bench >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/window_bench" "$@"
