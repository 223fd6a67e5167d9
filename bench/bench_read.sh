#!/bin/sh
# Times `kvr read` against `wc -l` on the same generated files: a 2,000,000-line family 7
# translated file (eight channels) and a 1,000,000-line family 1 capture. Prints elapsed
# seconds, the ratio and peak memory.
#   bench/bench_read.sh [path/to/kvr] [work folder]
set -eu
KVR=${1:-build/apps/kvr}
WORK=${2:-$(mktemp -d)}
mkdir -p "$WORK/home"
export KVR_STUDIO_HOME="$WORK/home"

F7="$WORK/0_KVR_0473_120000.000"
F1="$WORK/KVR_0347K_120000.TXT"

awk 'BEGIN {
  printf "KVR Model 473 translated data\r\nSerial Number : 1\r\nStart : 01/02/2023 00:00:00\r\nInterval : 1 s\r\n"
  printf "Parameters installed : Speed, Direction, Pressure, Temperature And Conductivity\r\n"
  printf "Calibrated ascii data\r\nDate Time\tSpeed\tDirection\tPressure\tTemperature\tConductivity\tSalinity\tDensity\tSOS\t\r\n"
  for (i = 0; i < 2000000; i++) {
    s = i % 86400; d = 1 + int(i / 86400) % 28
    printf "%02d/02/2023 %02d:%02d:%02d\t%.3f\t%.1f\t%.2f\t%.3f\t%.3f\t%.3f\t%.3f\t%.2f\t\r\n",
      d, int(s / 3600), int(s / 60) % 60, s % 60, (i % 1000) / 1000, i % 360, 10 + (i % 50) / 10,
      15 + (i % 100) / 100, 42 + (i % 10) / 10, 35 + (i % 7) / 10, 25 + (i % 3) / 10, 1500 + (i % 20) / 10
  }
}' > "$F7"

awk 'BEGIN {
  printf "KVR 0347K CURRENT METER\r\n"
  for (i = 0; i < 1000000; i++) {
    s = i % 86400; d = 1 + int(i / 86400) % 28
    printf "#%06d\t1\t2\t3\t4\t%02d/02/2023 %02d:%02d:%02d\tI\t%.2f\tV\t%.2f\tP\tq\tr\t%d\tT\t%.1f\r\n",
      i, d, int(s / 3600), int(s / 60) % 60, s % 60, (i % 500) / 100, (i % 300) / 100, i % 1000, (i % 600) / 10
  }
}' > "$F1"

measure() {  # command...: prints "seconds peak-KB" of a run after a warm-up run
  "$@" > /dev/null 2>&1 || true  # warm the page cache
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$WORK/time" "$@" > /dev/null 2> "$WORK/stderr" || {
    echo "failed: $*" >&2; cat "$WORK/stderr" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$WORK/time")"
}

# The fixed cost of every read: start-up and the reset before the file is opened.
: > "$WORK/KVR_0347K_empty.TXT"
set -- $(measure "$KVR" read "$WORK/KVR_0347K_empty.TXT")
base_ms=$1
printf 'kvr read of an empty file: %s ms (start-up and reset)\n' "$base_ms"

for f in "$F7" "$F1"; do
  lines=$(wc -l < "$f")
  bytes=$(wc -c < "$f")
  set -- $(measure wc -l "$f"); wc_ms=$1; wc_kb=$2
  set -- $(measure "$KVR" read "$f"); kvr_ms=$1; kvr_kb=$2
  printf '%s: %s lines, %s bytes\n' "$(basename "$f")" "$lines" "$bytes"
  printf '  wc -l     %6d ms  peak %7d KB\n' "$wc_ms" "$wc_kb"
  awk -v k="$kvr_ms" -v w="$wc_ms" -v b="$base_ms" -v kb="$kvr_kb" 'BEGIN {
    w = w < 1 ? 1 : w
    printf "  kvr read  %6d ms  peak %7d KB  %.1f x wc -l; without the fixed cost %d ms, %.1f x\n",
      k, kb, k / w, k - b, (k - b) / w }'
done
[ -n "${2:-}" ] || rm -rf "$WORK"
