#!/usr/bin/env bash
# Quick start: installs what is missing, builds with warnings as errors, and runs every test
# headless. KVR_SANITIZE=1 also builds and runs the suite under ASan+UBSan in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
scripts/build.sh -DKVR_WERROR=ON
build/apps/kvr --version
KVR_STUDIO_HOME=$(mktemp -d) KVR_STUDIO_QUIT_AFTER_MS=1500 build/apps/kvrstudio
(cd build && ctest --output-on-failure -j2)
