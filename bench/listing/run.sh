#!/usr/bin/env bash
# Builds and runs the listing and settings benchmark.
#
#   bench/listing/run.sh [--build DIR] [ARGS for listing_bench...]
#
#   --build DIR   where it is built (/tmp/build-listbench), in Release
#   --entries N   folder size for ListFiles (100000, half of them MP3 files)
#   --runs N      timed listings of each kind; the median is reported (11)
#   --calls N     settings calls timed per routine (2000)
#   --work DIR    where the folder and the settings store go (a new temporary folder,
#                 removed afterwards); never inside the repository
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=/tmp/build-listbench
if [ "${1:-}" = "--build" ]; then
    build=$2
    shift 2
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
exec "$build/listing_bench" "$@"
