#!/usr/bin/env bash
# Builds Tagvane and runs every test: the default build (RelWithDebInfo: optimised, with debug
# information), then the core and the window's tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer with a short fuzzing run, then the core and tagvane-cli
# cross-built for Windows and tested under Wine (a fresh prefix in build-windows).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages scripts/packages-build.txt scripts/packages-test.txt

jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs" -L 'core|cli|fuzz|ui'

cmake --preset windows
cmake --build --preset windows -j"$jobs"
# Under Wine a test now and then fails once for Wine's own reasons (its server and prefix
# under load) and passes when run again; a failure that repeats still fails the run.
ctest --preset windows --repeat until-pass:2
