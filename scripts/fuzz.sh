#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and runs each for
# SECONDS (default 10), seeded from the test fixtures. Findings and logs land in
# build-fuzz/findings/; any finding or failure of a target fails the script (after all ran).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # absolute paths: some targets change the current directory
seconds=${1:-10}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVR_BUILD_FUZZ=ON -DKVR_SANITIZE=ON -DKVR_BUILD_TESTS=OFF -DKVR_BUILD_BENCH=OFF >/dev/null
# FUZZ_TARGETS="fuzz_a fuzz_b" runs only those; FUZZ_RUNS=N stops a target after N inputs.
targets=${FUZZ_TARGETS:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}
cmake --build build-fuzz -j"${KVR_JOBS:-2}" --target $targets
mkdir -p build-fuzz/findings
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=0
status=0
for t in $targets; do
  corpus=$root/build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=$root/fuzz/seeds/$t
  [ -d "$seeds" ] || seeds=""
  echo "== $t (${seconds}s)"
  log=$root/build-fuzz/findings/$t.log
  rc=0
  # Long runs stay near 1 GB (allocator caches and the sanitizer's quarantine), hence the limit.
  build-fuzz/fuzz/$t -max_total_time="$seconds" ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$root/build-fuzz/findings/$t-" -print_final_stats=1 "$corpus" $seeds >"$log" 2>&1 || rc=$?
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Done' "$log" || true
  if [ "$rc" -ne 0 ] || ls build-fuzz/findings/$t-* >/dev/null 2>&1; then
    echo "fuzz target $t failed (exit $rc): $(ls build-fuzz/findings/$t-* 2>/dev/null) log: $log"
    status=1
  fi
done
exit $status
