#!/usr/bin/env bash
# Renders the program's icon (desktop/io.github.kazamiban.Kazamiban.svg) into the PNG sizes the
# desktop's icon theme and the window use, desktop/icons/<N>.png. Run after changing the SVG and
# commit the PNGs: the build itself needs no SVG renderer. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/desktop"
mkdir -p icons
for n in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$n" -h "$n" io.github.kazamiban.Kazamiban.svg -o "icons/$n.png"
done
