#!/usr/bin/env bash
# Renders the program's icons from icons/icon.svg: the PNGs the bundle lists, a Windows-style
# .ico with seven sizes and a macOS .icns. Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
icons="$here/icons"
svg="$icons/icon.svg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

render() { rsvg-convert --width "$1" --height "$1" --keep-aspect-ratio "$svg" -o "$2"; }

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" "$icons/32x32.png"
cp "$work/128.png" "$icons/128x128.png"
cp "$work/256.png" "$icons/128x128@2x.png"

convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  "$work/128.png" "$work/256.png" "$icons/icon.ico"

# A small writer of our own, so the .icns holds several sizes whatever ImageMagick's build offers.
python3 "$here/scripts/write_icns.py" "$icons/icon.icns" \
  ic07="$work/128.png" ic08="$work/256.png" ic09="$work/512.png"

echo "icons written to $icons"
