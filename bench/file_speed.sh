#!/usr/bin/env bash
# Whole-file speed of cryvault-cli against the reference tools, in one run
# on one random file: AES-256-CTR, AES-256-CBC encryption and decryption
# against `openssl enc`, Salsa20 against `openssl enc -chacha20`, SHA3-256
# against `openssl dgst -sha3-256`, AES-256-GCM encryption (openssl enc has
# no AEAD mode), each also against `cp` of the same file, and the peak memory
# of cryvault-cli. Every figure is the median of five runs; the runs of all
# commands take turns, so a change in the machine's load falls on all alike,
# and the input files are in the page cache for all of them. Every run writes
# a new output file.
# usage: bench/file_speed.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
build=${1:-build}
size_mib=${2:-256}
cli=$(realpath "$build/src/cli/cryvault-cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/cryvault-file-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=5
peak_limit_kib=$((32 << 10))

key=$(printf '%064x' 7)
iv=$(printf '%032x' 9)
gcm_iv=$(printf '%024x' 9)
plain=$work/plain
cipher=$work/cipher-cbc # the CBC decryptions' input, made below
head -c $((size_mib << 20)) /dev/urandom > "$plain"

# The commands, each with OUT where its output file goes.
names=(ctr openssl-ctr cbc openssl-cbc cbc-dec openssl-cbc-dec gcm salsa openssl-chacha20 sha3 openssl-sha3 cp)
declare -A command=(
  [ctr]="$cli aes encrypt --mode ctr --keylen 256 --key-hex $key --iv-hex $iv --nopadding --in $plain --out OUT"
  [openssl-ctr]="openssl enc -aes-256-ctr -K $key -iv $iv -in $plain -out OUT"
  [cbc]="$cli aes encrypt --mode cbc --keylen 256 --key-hex $key --iv-hex $iv --in $plain --out OUT"
  [openssl-cbc]="openssl enc -aes-256-cbc -K $key -iv $iv -in $plain -out OUT"
  [cbc-dec]="$cli aes decrypt --mode cbc --keylen 256 --key-hex $key --iv-hex $iv --in $cipher --out OUT"
  [openssl-cbc-dec]="openssl enc -d -aes-256-cbc -K $key -iv $iv -in $cipher -out OUT"
  [gcm]="$cli gcm encrypt --keylen 256 --key-hex $key --iv-hex $gcm_iv --in $plain --out OUT --tag OUT.tag"
  [salsa]="$cli salsa encrypt --keylen 256 --key-hex $key --in $plain --out OUT"
  [openssl-chacha20]="openssl enc -chacha20 -K $key -iv $iv -in $plain -out OUT"
  [sha3]="$cli sha3 hash --in $plain"
  [openssl-sha3]="openssl dgst -sha3-256 $plain"
  [cp]="cp $plain OUT"
)

# One run: its wall time in milliseconds; the output goes to a new file
# (and a tag file beside it), removed after the clock has stopped.
run_ms() {
  local out=$work/out-$1-$2
  local line=${command[$1]//OUT/$out}
  local start end
  start=$(date +%s%N)
  $line > "$out.stdout"
  end=$(date +%s%N)
  rm -f "$out" "$out.tag" "$out.stdout"
  echo $(((end - start) / 1000000))
}

# The same bytes as the references before any time counts.
${command[ctr]//OUT/$work/check-ours} > /dev/null
${command[openssl-ctr]//OUT/$work/check-openssl} > /dev/null
cmp -s "$work/check-ours" "$work/check-openssl" || { echo "AES-CTR output differs from openssl's" >&2; exit 1; }
rm -f "$work/check-ours" "$work/check-openssl"
${command[cbc]//OUT/$cipher} > /dev/null
openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$plain" -out "$work/check-openssl"
cmp -s "$cipher" "$work/check-openssl" || { echo "AES-CBC output differs from openssl's" >&2; exit 1; }
rm -f "$work/check-openssl"
${command[cbc-dec]//OUT/$work/check-ours} > /dev/null
cmp -s "$work/check-ours" "$plain" || { echo "AES-CBC decryption does not give the file back" >&2; exit 1; }
rm -f "$work/check-ours"
# GCM's cipher text is CTR from the counter block IV || 00000002; its tag
# has no openssl command, so the file must decrypt with it.
${command[gcm]//OUT/$work/check-ours} > /dev/null
openssl enc -aes-256-ctr -K "$key" -iv "${gcm_iv}00000002" -in "$plain" -out "$work/check-openssl"
cmp -s "$work/check-ours" "$work/check-openssl" || { echo "AES-GCM cipher text differs from openssl's CTR" >&2; exit 1; }
"$cli" gcm decrypt --keylen 256 --key-hex "$key" --iv-hex "$gcm_iv" --in "$work/check-ours" \
  --tag "$work/check-ours.tag" --out "$work/check-plain" > /dev/null
cmp -s "$work/check-plain" "$plain" || { echo "AES-GCM decryption does not give the file back" >&2; exit 1; }
rm -f "$work/check-ours" "$work/check-ours.tag" "$work/check-openssl" "$work/check-plain"
ours_digest=$($cli sha3 hash --in "$plain")
openssl_digest=$(openssl dgst -sha3-256 -r "$plain" | cut -d' ' -f1)
[[ ${ours_digest,,} == "${openssl_digest,,}" ]] || { echo "SHA3-256 differs from openssl's" >&2; exit 1; }

cat "$plain" "$cipher" > /dev/null # page cache warm for everyone
declare -A times
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do
    times[$name]+="$(run_ms "$name" "$round") "
  done
done
declare -A median
for name in "${names[@]}"; do
  median[$name]=$(printf '%s\n' ${times[$name]} | sort -n | sed -n "$(((runs + 1) / 2))p")
done

# Peak resident memory in KiB of one run of an engine command.
peak_kib() {
  local out=$work/out-peak-$1
  local line=${command[$1]//OUT/$out}
  /usr/bin/time -f '%M' -o "$work/peak" $line > /dev/null
  rm -f "$out" "$out.tag"
  cat "$work/peak"
}

failures=0
# ratio NAME REFERENCE TARGET: prints ours / reference with PASS or MISS.
ratio() {
  local ours=${median[$1]} reference=${median[$2]} target=$3
  local r verdict
  r=$(echo "scale=3; $ours / $reference" | bc)
  if (($(echo "$r <= $target" | bc))); then verdict=PASS; else verdict=MISS; failures=$((failures + 1)); fi
  printf '  %-8s / %-17s %6s  (target <= %s)  %s\n' "$1" "$2" "$(printf '%.2f' "$r")" "$target" "$verdict"
}

echo "file: ${size_mib} MiB of random bytes, median of ${runs} runs, milliseconds"
for name in "${names[@]}"; do
  printf '  %-17s %6d   (runs: %s)\n' "$name" "${median[$name]}" "${times[$name]% }"
done
echo "against the reference tools:"
ratio ctr openssl-ctr 0.5
ratio cbc openssl-cbc 0.8
ratio salsa openssl-chacha20 0.7
ratio sha3 openssl-sha3 0.8
echo "against cp:"
for name in ctr gcm cbc-dec; do
  ratio "$name" cp 1.3
done
for name in cbc salsa sha3; do
  ratio "$name" cp 2
done
echo "peak memory of cryvault-cli (KiB):"
for name in ctr gcm cbc cbc-dec salsa sha3; do
  peak=$(peak_kib "$name")
  if ((peak <= peak_limit_kib)); then verdict=PASS; else verdict=MISS; failures=$((failures + 1)); fi
  printf '  %-8s %8d  (target <= %d)  %s\n' "$name" "$peak" "$peak_limit_kib" "$verdict"
done
echo "targets missed: $failures"
