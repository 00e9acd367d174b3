#!/usr/bin/env bash
# Builds Tagvane and starts it, on FILE when one is given: ./run.sh [FILE]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/deps.sh"
ensure_packages "$here/scripts/packages-build.txt"
(cd "$here" && cmake --preset default >/dev/null)
cmake --build "$here/build" -j"$(nproc)" --target tagvane tagvane-cli
exec "$here/build/app/tagvane" "$@"
