#!/usr/bin/env bash
# Takes the metainfo's screenshots again from the current main window
# (offscreen) and writes them into this folder. Needs a configured build
# folder (build/ or $CRYVAULT_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build_dir=${CRYVAULT_BUILD_DIR:-$repo/build}
cmake --build "$build_dir" --target cryvault_screenshots
QT_QPA_PLATFORM=offscreen "$build_dir/packaging/cryvault_screenshots" "$here"
