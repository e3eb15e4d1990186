#!/usr/bin/env bash
# The HTML export beside LibreOffice Calc on the same rows: our export of a
# grid of N rows, then `soffice --headless --convert-to html` turning the
# same displayed rows, as TAB-separated text, into an HTML page. Wall-clock
# seconds for both and their ratio; the machine is the same, the run too.
#
#   bench/html_export_peers.sh [build folder] [rows]
#
# Needs LibreOffice Calc (Debian: libreoffice-calc-nogui); for measuring
# only, not for the tests.
set -euo pipefail
build=${1:-build}
rows=${2:-1000000}
command -v soffice >/dev/null || { echo "soffice not found: apt-get install libreoffice-calc-nogui" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/html_export_qt_bench" --rows "$rows" --tsv "$work/rows.tsv" | tee "$work/ours.txt"
ours=$(awk '/as at start/ { for (i = 1; i <= NF; i++) if ($i == "wall") print $(i + 1) }' "$work/ours.txt")

# Separator TAB (9), text quote '"' (34), Windows-1252 (1), from line 1.
start=$(date +%s.%N)
soffice --headless "-env:UserInstallation=file://$work/profile" \
    --infilter="Text - txt - csv (StarCalc):9,34,1,1" \
    --convert-to html --outdir "$work/out" "$work/rows.tsv" >/dev/null 2>&1
end=$(date +%s.%N)
peer=$(echo "$end - $start" | bc -l)
size=$(stat -c %s "$work/out/rows.html" 2>/dev/null || echo 0)

printf 'LibreOffice Calc, TSV to HTML   wall %6.3f s  %7.1f MB\n' "$peer" "$(echo "$size / 1000000" | bc -l)"
printf 'ratio LibreOffice / ours (ungrouped)  %.1f\n' "$(echo "$peer / $ours" | bc -l)"
