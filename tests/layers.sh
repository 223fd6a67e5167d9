#!/usr/bin/env bash
# The layers' arrows point down: nothing below the frame includes it, the charts include no
# window, and the engine no window, chart or frame header. Prints every include that points up.
set -uo pipefail
src=${1:?usage: layers.sh SRC_DIR}
cd "$src" || exit 2
status=0
# report WHAT INCLUDED-PATTERN FILE...: the files' includes of paths that match the pattern.
report() {
    local what=$1 pattern=$2
    shift 2
    local found
    # /dev/null: no file list never means standard input.
    found=$(grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)/" /dev/null "$@")
    if [ -n "$found" ]; then
        printf '%s:\n%s\n' "$what" "$found"
        status=1
    fi
}
sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort; }
mapfile -t below_frame < <(sources . -path ./frame -prune -o)
mapfile -t plot < <(sources ./displays/plot)
mapfile -t engine < <(sources . -mindepth 2 -maxdepth 2 ! -path './frame/*')
report "Included from below the frame" 'frame' "${below_frame[@]}"
report "Windows included by the charts" '[a-z]+/ui|frame' "${plot[@]}"
report "Widgets included by the engine" '[a-z]+/(ui|plot)|frame' "${engine[@]}"
[ $status -eq 0 ] && echo "Layers point down."
exit $status
