#!/usr/bin/env bash
# The seeded random operator (tests/e2e, RandomOperator.*) built with AddressSanitizer +
# UndefinedBehaviorSanitizer + LeakSanitizer (build-asan/, as scripts/test.sh builds it), run
# under Xvfb for SECONDS (default 3600) from SEED (default: a new one), at low priority.
#   scripts/random-operator.sh [SECONDS] [SEED]
# Prints the seed first; writes the log and a report (seed, time, steps, findings) to
# build-asan/random-operator/. Exits 1 when the run found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-3600}
seed=${2:-$(od -An -N6 -tu8 /dev/urandom | tr -d ' ')}
[[ $seconds =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ && $seed != 0 ]] || {
  echo "usage: scripts/random-operator.sh [SECONDS] [SEED]  (whole numbers, SEED not 0)" >&2
  exit 2
}
echo "random operator: seed $seed, $seconds s"

KVR_BUILD_DIR=build-asan KVR_BUILD_TYPE=Debug KVR_BUILD_TARGETS=test_e2e \
  scripts/build.sh -DKVR_SANITIZE=ON -DKVR_BUILD_BENCH=OFF
out=$root/build-asan/random-operator
mkdir -p "$out"
log=$out/seed-$seed.log
report=$out/seed-$seed.txt

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
started=$(date +%s)
rc=0
nice -n "${KVR_NICE:-10}" tests/e2e/under-xvfb.sh build-asan/tests/test_e2e --gtest_filter='RandomOperator.*' \
  --seed="$seed" --seconds="$seconds" >"$log" 2>&1 || rc=$?
elapsed=$(($(date +%s) - started))

# The test prints its steps at the end and as it goes; a run cut short has only the latter.
steps=$(sed -n 's/^Random operator: \([0-9]\+\) steps.*/\1/p' "$log" | tail -n1)
findings=$(grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: |Failure$|\[  FAILED  \]|the program hangs|is stuck|Segmentation fault|Aborted' "$log" |
  sort -u || true)
[ "$rc" -eq 0 ] || [ -n "$findings" ] || findings="exit status $rc (see the log)"
{
  echo "seed: $seed"
  echo "seconds asked: $seconds"
  echo "seconds run: $elapsed"
  echo "steps: ${steps:-unknown}"
  echo "exit status: $rc"
  echo "replay: tests/e2e/under-xvfb.sh build-asan/tests/test_e2e --gtest_filter='RandomOperator.*' --seed=$seed --seconds=$seconds"
  echo "log: $log"
  echo "findings:"
  if [ -n "$findings" ]; then sed 's/^/  /' <<<"$findings"; else echo "  none"; fi
} >"$report"
cat "$report"
[ "$rc" -eq 0 ] && [ -z "$findings" ]
