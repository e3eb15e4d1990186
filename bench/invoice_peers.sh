#!/usr/bin/env bash
# The invoice import beside its peer, in one run: a ZIP of generated
# invoices (default 10,000) read and planned, against
# `xmllint --stream --noout` over the same files; figures are processor
# seconds (best of three) with wall seconds beside them, and the import's
# peak memory with and without one large attachment in the archive.
#
#   bash bench/invoice_peers.sh [invoices]
#
# SCAD_BENCH_BUILD: the build to measure (default build-bench).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${SCAD_BENCH_BUILD:-$root/build-bench}
command -v xmllint >/dev/null || { echo "xmllint is missing: apt-get install libxml2-utils" >&2; exit 1; }
if [[ -f $build/CMakeCache.txt ]]; then
    cmake -B "$build" -DSCAD_BENCH=ON >/dev/null
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAD_TESTS=OFF -DSCAD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target invoice_import_bench >/dev/null
"$build/bench/invoice_import_bench" "${1:-10000}"
