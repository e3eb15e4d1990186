#!/bin/sh
# Runs each fuzz target built in <build dir> (configured with clang and
# -DSCAD_FUZZ=ON, built with --target fuzz_targets) for a bounded time on
# its corpus in fuzz/corpus/<target>/. Inputs that find new paths are added
# to a scratch folder, not to the repository; a crash stops with the
# failing input saved as fuzz/crash-<target>-*, to be added to the corpus
# once fixed.
#   fuzz/run.sh <build dir> [seconds per target, default 60]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)/fuzz
seconds=${2:-60}

run_target() {
    target=$1
    corpus=$here/corpus/$target
    scratch=$(mktemp -d)
    mkdir -p "$corpus"
    # The words of the format, where the target has them in <target>.dict.
    set --
    if [ -f "$here/$target.dict" ]; then set -- -dict="$here/$target.dict"; fi
    echo "fuzz: running $target for ${seconds}s on $(ls "$corpus" | wc -l) corpus inputs"
    status=0
    ASAN_OPTIONS=detect_leaks=1 "$build/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -artifact_prefix="$here/crash-$target-" -print_final_stats=1 "$@" \
        "$scratch" "$corpus" || status=$?
    rm -rf "$scratch"
    if [ "$status" -ne 0 ]; then
        echo "fuzz: $target FAILED; the input is in $here/crash-$target-*" >&2
        exit "$status"
    fi
}

found=0
for exe in "$build"/*_fuzz; do
    [ -x "$exe" ] || continue
    found=1
    run_target "$(basename "$exe")"
done
if [ "$found" -eq 0 ]; then
    echo "fuzz: no fuzz targets in $build" >&2
    exit 1
fi
