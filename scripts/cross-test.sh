#!/usr/bin/env bash
# Builds the cipher library and its tests for ARM64 Linux and for Windows x64
# and runs them under emulation: on ARM64 under qemu-user with every
# extension qemu offers ("-cpu max": AES, PMULL, SHA3) and again with
# CRYVAULT_CPU_DISABLE=all (the portable paths); on Windows under wine (the
# Windows file layer included). Installs the cross compilers, qemu and wine
# when they are missing. Build folders: build-aarch64/, build-mingw64/
# (CRYVAULT_CROSS_BUILD_ROOT moves them). CRYVAULT_CROSS_TARGETS=aarch64 or
# =mingw64 runs one of the two.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${CRYVAULT_CROSS_BUILD_ROOT:-$repo}
targets=${CRYVAULT_CROSS_TARGETS:-aarch64 mingw64}

packages=(g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build)
missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# configure DIR TOOLCHAIN: the cipher library and its tests only (through
# ccache where it is installed, as every build of the project).
configure() {
  local dir=$1 toolchain=$2
  if [[ ! -f $dir/build.ninja ]]; then
    cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/$toolchain.cmake" \
      -DCRYVAULT_CIPHER_ONLY=ON -DCRYVAULT_BUILD_BENCH=OFF \
      -DCRYVAULT_GTEST_SOURCE_DIR=/usr/src/googletest
  fi
  cmake --build "$dir" --target crypto_tests
}

# The tests find their vector files by absolute path and write scratch files
# under the system's temporary folder.
for target in $targets; do
  case $target in
    aarch64)
      dir=$root/build-aarch64
      configure "$dir" aarch64-linux-gnu
      # The cross sysroot's libraries first: a machine with Debian's arm64
      # multiarch libraries installed would otherwise mix the two C++ and C
      # libraries (seen to hang the first thread a test starts).
      run=(qemu-aarch64 -cpu max -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib
           "$dir/tests/crypto/crypto_tests" --gtest_brief=1)
      echo "== ARM64 (qemu -cpu max), every extension"
      "${run[@]}"
      echo "== ARM64 (qemu -cpu max), CRYVAULT_CPU_DISABLE=all"
      CRYVAULT_CPU_DISABLE=all "${run[@]}"
      ;;
    mingw64)
      dir=$root/build-mingw64
      configure "$dir" x86_64-w64-mingw32
      export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
      mkdir -p "$WINEPREFIX"
      echo "== Windows x64 (wine)"
      wine "$dir/tests/crypto/crypto_tests.exe" --gtest_brief=1
      ;;
    *) echo "Unknown target $target (aarch64 or mingw64)" >&2; exit 2 ;;
  esac
done
