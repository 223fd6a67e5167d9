#!/usr/bin/env bash
# Quick start: installs what is missing, builds with warnings as errors, and runs every test
# headless: smoke runs of both programs, the suite, the check of the Debian package, then
# (unless KVR_QUICK=1) the suite again under AddressSanitizer + UndefinedBehaviorSanitizer +
# LeakSanitizer and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

echo "== format"
git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'apps/*.cpp' 'apps/*.h' 'bench/*.cpp' 'fuzz/*.cpp' 'fuzz/*.h' |
  xargs clang-format --dry-run -Werror
echo "== build"
scripts/build.sh -DKVR_WERROR=ON
echo "== smoke"
tests/dist/smoke.sh build/apps
echo "== tests"
(cd build && ctest --output-on-failure -j2)
echo "== package"
# Extracted into a scratch root; KVR_PACKAGE_INSTALL=1 also installs and purges it (root only).
deb=$(scripts/package.sh | tail -1)
tests/dist/package_check.sh "$deb"

if [ "${KVR_QUICK:-0}" != 1 ]; then
  echo "== tests under sanitizers"
  KVR_BUILD_DIR=build-asan KVR_BUILD_TYPE=Debug scripts/build.sh -DKVR_SANITIZE=ON -DKVR_BUILD_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  (cd build-asan && ctest --output-on-failure -j2)
  echo "== fuzz smoke"
  scripts/fuzz.sh "${KVR_FUZZ_SECONDS:-10}"
fi
