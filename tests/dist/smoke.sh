#!/usr/bin/env bash
# Smoke run of the two programs in BINDIR (the build's, or a package's after extraction or
# installation): kvr --version, kvr read on a fixture, and kvrstudio FILE started offscreen and
# closed, each in a fresh program root.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/../datafiles/data/0_KVR_0471_120000.000
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$bin/kvr" --version

rows=$(KVR_STUDIO_HOME=$scratch/read "$bin/kvr" read "$fixture")
[ "$rows" = $'Date\tTime\tSPEED;M/SEC\tDIRECTION;DEG\n01/02/2023\t12:00:00\t0.512\t123.4\n01/02/2023\t12:00:01\t0.600\t' ] ||
  fail "kvr read printed: $rows"

# The user display's scroll window appears only over a file that was read, and it leaves the
# column-width file behind.
home=$scratch/studio
mkdir -p "$home/Setup"
printf '[Display 1]\r\nForm Screens=1\r\nForm Style 1=MDIScroll\r\n' >"$home/Setup/KVRSTUDIO.INI"
KVR_STUDIO_HOME=$home KVR_STUDIO_QUIT_AFTER_MS=1500 QT_QPA_PLATFORM=offscreen "$bin/kvrstudio" "$fixture" \
  2>"$scratch/kvrstudio.err" || fail "kvrstudio failed: $(cat "$scratch/kvrstudio.err")"
grep -q $'^Type=1\r$' "$home/Setup/KVRSTUDIO.INI" || fail "kvrstudio did not write its settings on exit"
test -f "$home/Setup/colsizes.ini" || fail "kvrstudio did not open $fixture"
echo "smoke: kvr and kvrstudio in $bin run"
