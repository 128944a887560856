#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests. The window
# tests run on Qt's offscreen platform; the cipher library's tests run a
# second time under AddressSanitizer and UBSan.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${CRYVAULT_BUILD_DIR:-$repo/build}

bash "$repo/scripts/install-deps.sh"
bash "$repo/scripts/build.sh"
cd "$build_dir"
ctest --output-on-failure --timeout 600 -j"$(nproc)"
