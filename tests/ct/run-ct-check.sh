#!/usr/bin/env bash
# Runs the constant-time check under valgrind's memcheck once for every CPU
# path; any branch or memory address that depends on a secret is an error.
# Exit 77 (skipped) only when valgrind is not installed.
set -u
program=${1:-}
if ! command -v valgrind >/dev/null 2>&1 || [[ -z $program ]]; then
  echo "SKIPPED: valgrind (and its memcheck.h) is not installed; scripts/install-deps.sh installs it."
  exit 77
fi

# Valgrind does not run AVX-512 or VAES, and its CPUID hides them, so the
# first three paths are the same under it; the list still names every path
# the library has.
paths=(
  ""
  "avx512f,avx512bw,avx512vl,avx512ifma"
  "avx512f,avx512bw,avx512vl,vaes,vpclmulqdq,avx512ifma"
  "avx2,avx512f,avx512bw,avx512vl,vaes,vpclmulqdq,avx512ifma"
  "all"
)
status=0
for disabled in "${paths[@]}"; do
  echo "== CRYVAULT_CPU_DISABLE=${disabled:-(none)}"
  if ! CRYVAULT_CPU_DISABLE="$disabled" valgrind --quiet --error-exitcode=1 --track-origins=yes \
      --exit-on-first-error=no "$program"; then
    echo "FAILED on CRYVAULT_CPU_DISABLE=${disabled:-(none)}"
    status=1
  fi
done
exit $status
