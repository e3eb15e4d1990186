#!/usr/bin/env bash
# Renders the program's icon from its SVG into the PNG sizes of the hicolor
# theme (desktop/icons/<size>x<size>/). Run after changing the SVG; the PNGs
# are kept in the repository so that building needs no SVG renderer.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../desktop/icons" && pwd)"
for size in 16 22 24 32 48 64 128 256 512; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$icons/it.scadenzario.Scadenzario.svg" \
        -o "$icons/${size}x${size}/it.scadenzario.Scadenzario.png"
done
