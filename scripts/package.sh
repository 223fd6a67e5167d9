#!/usr/bin/env bash
# Builds the Debian package kvr-studio_VERSION_ARCH.deb into build/ (extra CMake options may
# follow) and prints its name.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${KVR_BUILD_DIR:-build}
scripts/build.sh "$@"
rm -f "$build_dir"/kvr-studio_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/kvr-studio_*.deb
