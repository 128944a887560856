#!/usr/bin/env bash
# Checks that the lines of C++ changed since BASE (default: the commit that
# brought .clang-format in) are formatted as .clang-format says, working
# tree included. Lines nobody touched since are left as they are, so a
# change never has to carry a reformatting of code it did not write.
# Prints the reformatting it wants and exits 1 if there is any; apply it with
# `git clang-format BASE`.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
command -v git-clang-format >/dev/null || {
  echo "git-clang-format is missing (scripts/install-deps.sh installs clang-format)" >&2
  exit 1
}

base=${1:-$(git log --diff-filter=A --format=%H -1 -- .clang-format)}
if [[ -z $base ]] || ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "Format: no base revision to compare with (a shallow clone?); nothing checked." >&2
  exit 0
fi

wanted=$(git clang-format --diff --extensions cpp,h,inc "$base" -- src tests bench fuzz)
case $wanted in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "Format: the C++ changed since ${base:0:10} is formatted."
    ;;
  *)
    echo "$wanted"
    echo "Format: the lines above are not formatted as .clang-format says; run: git clang-format ${base:0:10}" >&2
    exit 1
    ;;
esac
