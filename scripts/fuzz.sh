#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and runs each for
# SECONDS (default 10), seeded from the test fixtures. Findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVR_BUILD_FUZZ=ON -DKVR_SANITIZE=ON -DKVR_BUILD_TESTS=OFF -DKVR_BUILD_BENCH=OFF >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz -j"${KVR_JOBS:-2}" --target $targets
mkdir -p build-fuzz/findings
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=0
for t in $targets; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=fuzz/seeds/$t
  [ -d "$seeds" ] || seeds=""
  echo "== $t (${seconds}s)"
  build-fuzz/fuzz/$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix=build-fuzz/findings/$t- -print_final_stats=1 "$corpus" $seeds 2>&1 |
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Done' || true
  if ls build-fuzz/findings/$t-* >/dev/null 2>&1; then
    echo "fuzz target $t found a failing input: $(ls build-fuzz/findings/$t-*)"
    exit 1
  fi
done
