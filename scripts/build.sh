#!/usr/bin/env bash
# Configures and builds into build/ (extra CMake options may follow); KVR_BUILD_TARGETS="a b"
# builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KVR_BUILD_DIR:-build}
launcher=()
# A compiler cache makes rebuilds in a second checkout cheap; the build does not need one.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=${KVR_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build_dir" -j"${KVR_JOBS:-2}" ${KVR_BUILD_TARGETS:+--target $KVR_BUILD_TARGETS}
