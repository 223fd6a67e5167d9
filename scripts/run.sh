#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and starts KVR Studio.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/apps/kvrstudio "$@"
