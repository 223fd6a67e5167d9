#!/usr/bin/env bash
# The layers' arrows point down: nothing below the frame includes it, and the engine includes
# no window, chart or frame header. Prints every include that points up.
set -uo pipefail
src=${1:?usage: layers.sh SRC_DIR}
cd "$src" || exit 2
status=0
report() {
    local what=$1
    shift
    local found
    found=$(grep -nE "$@" 2>/dev/null)
    if [ -n "$found" ]; then
        echo "$what:"
        echo "$found"
        status=1
    fi
}
below_frame=$(find . -path ./frame -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort)
engine=$(find . -mindepth 2 -maxdepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) ! -path './frame/*' | sort)
# shellcheck disable=SC2086
report "Included from below the frame" '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]frame/' $below_frame
# shellcheck disable=SC2086
report "Widgets included by the engine" '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([a-z]+/(ui|plot)|frame)/' $engine
[ $status -eq 0 ] && echo "Layers point down."
exit $status
