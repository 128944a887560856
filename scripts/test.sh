#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests. The window
# tests run on Qt's offscreen platform; the cipher library's tests run a
# second time under AddressSanitizer and UBSan, and a third time built with
# clang (the library is promised on macOS) under ThreadSanitizer.
# CRYVAULT_FUZZ_SECONDS=N (default 0: off) also runs each fuzz target for N
# seconds.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${CRYVAULT_BUILD_DIR:-$repo/build}

bash "$repo/scripts/install-deps.sh"
bash "$repo/scripts/build.sh"
cd "$build_dir"
ctest --output-on-failure --timeout 600 -j"$(nproc)"

# The cipher library and its tests built with clang too: only that library,
# so the second compiler costs a few minutes. The same build runs under
# ThreadSanitizer, since whole files are read ahead and written behind on
# threads of their own; any data race fails the run.
clang_dir=${CRYVAULT_CLANG_BUILD_DIR:-$repo/build-clang}
if [[ ! -f $clang_dir/build.ninja ]]; then
  # Line tables are all a race report needs, and quicker to build than full
  # debug information.
  cmake -S "$repo" -B "$clang_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCRYVAULT_BUILD_GUI=OFF -DCRYVAULT_BUILD_BENCH=OFF -DCRYVAULT_SANITIZED_CRYPTO_TESTS=OFF
fi
cmake --build "$clang_dir" --target crypto_tests
TSAN_OPTIONS=halt_on_error=1 "$clang_dir/tests/crypto/crypto_tests" --gtest_brief=1

if [[ ${CRYVAULT_FUZZ_SECONDS:-0} -gt 0 ]]; then
  bash "$repo/scripts/fuzz.sh" "$CRYVAULT_FUZZ_SECONDS"
fi
