#!/usr/bin/env bash
# Builds the Debian package of Tagvane: tools/make-deb.sh [BUILD_DIR]
# BUILD_DIR defaults to build-deb/ in the source tree; the package lands there as
# tagvane_<version>_<architecture>.deb. Install it with: apt install ./tagvane_*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-deb}"
source "$here/scripts/deps.sh"
# dpkg-shlibdeps (dpkg-dev) finds the library dependencies, file tells it which files are ELF.
ensure_packages "$here/scripts/packages-build.txt" <(printf 'dpkg-dev\nfile\n')
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAGVANE_BUILD_TESTS=OFF \
      -DTAGVANE_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/tagvane_*.deb
