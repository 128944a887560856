#!/usr/bin/env bash
# Renders the hicolor PNG sizes and the application's own window icon from
# cryvault.svg. The PNGs are committed, so building needs no SVG renderer;
# run this again after changing the SVG (needs rsvg-convert, librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$here/cryvault.svg" -o "$here/hicolor/${size}x${size}/apps/cryvault.png"
done
mkdir -p "$repo/resources/icons"
cp "$here/hicolor/256x256/apps/cryvault.png" "$repo/resources/icons/cryvault.png"
