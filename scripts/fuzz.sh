#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan and UBSan) into
# build-fuzz/ and runs each one for SECONDS (default 600): first its
# regression inputs (fuzz/regressions/TARGET, inputs that once failed), then
# fuzzing from the seeds in fuzz/corpus/TARGET; new inputs are kept in
# build-fuzz/corpus/TARGET, failing ones in build-fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS]          CRYVAULT_FUZZ_TARGETS="a b" picks targets
# CRYVAULT_FUZZ_TIMEOUT (default 10) is the wall time one input may take: a
# fuzzer at low priority beside a build can need more without any fault.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build_dir=${CRYVAULT_FUZZ_BUILD_DIR:-$repo/build-fuzz}

if [[ ! -f $build_dir/build.ninja ]]; then
  # -O1 with line tables: quick to build, and what fuzzers usually run.
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
    -DCMAKE_CXX_COMPILER=clang++ -DCRYVAULT_FUZZ=ON -DCRYVAULT_BUILD_GUI=OFF -DCRYVAULT_BUILD_TESTS=OFF -DCRYVAULT_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --target fuzz_targets ${CRYVAULT_FUZZ_JOBS:+-- -j"$CRYVAULT_FUZZ_JOBS"}

targets=(text_forms_fuzz engine_decrypt_fuzz rsa_keys_fuzz rsa_padding_fuzz x25519_point_fuzz lan_wire_fuzz cloud_output_fuzz
  info_texts_fuzz zip_package_fuzz)
if [[ -n ${CRYVAULT_FUZZ_TARGETS:-} ]]; then
  read -ra targets <<<"$CRYVAULT_FUZZ_TARGETS"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  binary=$build_dir/fuzz/$target
  corpus=$build_dir/corpus/$target
  mkdir -p "$corpus" "$build_dir/artifacts"
  regressions=$repo/fuzz/regressions/$target
  if compgen -G "$regressions/*" >/dev/null; then
    if ! "$binary" "$regressions"/* >"$build_dir/$target.regressions.log" 2>&1; then
      echo "$target: a regression input fails again (see $build_dir/$target.regressions.log)"
      failed+=("$target")
      continue
    fi
  fi
  log=$build_dir/$target.log
  extra=()
  case $target in
    # A package is a file on disk per run: small inputs keep that quick.
    zip_package_fuzz) extra=(-max_len=16384) ;;
  esac
  if "$binary" -max_total_time="$seconds" -timeout="${CRYVAULT_FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 -print_final_stats=1 ${extra[@]+"${extra[@]}"} \
      -artifact_prefix="$build_dir/artifacts/$target-" "$corpus" "$repo/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in ${seconds} s, no finding"
  else
    echo "$target: FINDING (see $log and $build_dir/artifacts/)"
    grep -E "ERROR|SUMMARY|property failed|runtime error" "$log" | head -5 || true
    failed+=("$target")
  fi
done
if ((${#failed[@]} > 0)); then
  echo "failed: ${failed[*]}"
  exit 1
fi
