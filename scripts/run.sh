#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
# The application keeps its files (working folders, stores) in the folder it
# starts in: the first argument, or ~/Cryvault.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${CRYVAULT_BUILD_DIR:-$repo/build}
start_folder=${1:-$HOME/Cryvault}

bash "$repo/scripts/install-deps.sh"
bash "$repo/scripts/build.sh" cryvault cryvault-cli

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "No display found: starting without a screen (QT_QPA_PLATFORM=offscreen). Stop it with Ctrl+C."
  export QT_QPA_PLATFORM=offscreen
fi

mkdir -p "$start_folder"
cd "$start_folder"
echo "Starting Cryvault in $start_folder"
exec "$build_dir/src/app/cryvault"
