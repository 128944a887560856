#!/usr/bin/env bash
# Builds the Debian package cryvault_<version>_<arch>.deb: a release build of
# the application and the command line (no tests, no benchmarks) in its own
# folder, then cpack. Prints the package's path; install it with
#   sudo apt install ./cryvault_<version>_<arch>.deb
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${CRYVAULT_PACKAGE_BUILD_DIR:-$repo/build-package}

bash "$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCRYVAULT_BUILD_TESTS=OFF -DCRYVAULT_BUILD_BENCH=OFF -DCRYVAULT_SANITIZE=OFF
cmake --build "$build_dir" -- "$@"
cd "$build_dir"
cpack -G DEB
ls -1 "$build_dir"/cryvault_*.deb
