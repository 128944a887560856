#!/usr/bin/env bash
# Whole-file AES-256-CTR encryption through cryvault-cli against
# `openssl enc -aes-256-ctr` and `cp` of the same file, in one run, with the
# peak memory of cryvault-cli for two file sizes (it must not grow).
# usage: bench/aes_file_speed.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
build=${1:-build}
size_mib=${2:-256}
cli=$(realpath "$build/src/cli/cryvault-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

key=$(printf '%064x' 7)
iv=$(printf '%032x' 9)
head -c $((size_mib << 20)) /dev/urandom > "$work/plain"
head -c $((size_mib << 18)) /dev/urandom > "$work/quarter"

# Median wall time of five runs of a command, in milliseconds.
median_ms() {
  local times=()
  for _ in 1 2 3 4 5; do
    rm -f "$work/out"
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

ours=$(median_ms "$cli" aes encrypt --mode ctr --keylen 256 --key-hex "$key" --iv-hex "$iv" --nopadding \
       --in "$work/plain" --out "$work/out")
openssl=$(median_ms openssl enc -aes-256-ctr -K "$key" -iv "$iv" -in "$work/plain" -out "$work/out")
copy=$(median_ms cp "$work/plain" "$work/out")

peak_kib() {
  /usr/bin/time -f '%M' "$cli" aes encrypt --mode ctr --keylen 256 --key-hex "$key" --iv-hex "$iv" \
    --nopadding --in "$1" --out "$work/out" 2>&1 >/dev/null | tail -1
}
peak_large=$(peak_kib "$work/plain")
peak_small=$(peak_kib "$work/quarter")

echo "file: ${size_mib} MiB, median of 5 runs"
echo "cryvault-cli aes ctr-256: ${ours} ms"
echo "openssl enc -aes-256-ctr: ${openssl} ms  (openssl / ours = $(echo "scale=2; $openssl / $ours" | bc))"
echo "cp:                       ${copy} ms  (ours / cp = $(echo "scale=2; $ours / $copy" | bc))"
echo "peak memory of cryvault-cli: ${peak_small} KiB at $((size_mib / 4)) MiB, ${peak_large} KiB at ${size_mib} MiB"
