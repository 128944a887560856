#!/usr/bin/env bash
# Configures and builds Cryvault into build/ (or $CRYVAULT_BUILD_DIR).
# Extra arguments are passed to ninja, e.g. a target name.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${CRYVAULT_BUILD_DIR:-$repo/build}

if [[ ! -f $build_dir/build.ninja ]]; then
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -- "$@"
