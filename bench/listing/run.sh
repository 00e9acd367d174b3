#!/usr/bin/env bash
# Builds and runs the listing and settings benchmark.
#
#   bench/listing/run.sh [--build DIR] [ARGS for listing_bench...]
#
#   --build DIR   where it is built (/tmp/build-tagvane-listing), in Release
#   --entries N   folder size for ListFiles (100000, half of them MP3 files)
#   --runs N      timed listings of each kind; the median is reported (11)
#   --calls N     settings calls timed per routine (2000)
#   --work DIR    where the folder and the settings store go (a new temporary folder,
#                 removed afterwards); never inside the repository
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=/tmp/build-tagvane-listing
if [ "${1:-}" = "--build" ]; then
    build=$2
    shift 2
fi
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAGVANE_BUILD_TESTS=OFF -DTAGVANE_BUILD_GUI=OFF \
    -DTAGVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target listing_bench >/dev/null
out=$("$build/bench/listing/listing_bench" "$@")
printf '%s\n' "$out"
# One dated line per run in results.txt beside this script: the medians.
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
{ printf '%s %s %s CPUs;' "$(date -u +%Y-%m-%dT%H:%MZ)" "$commit" "$(nproc)"
  printf '%s\n' "$out" | grep -E 'median|ListFiles|find DIR' | sed -E 's/^ +//; s/ +/ /g' | paste -sd';'; } >>"$here/results.txt"
