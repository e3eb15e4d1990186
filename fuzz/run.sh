#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time on its corpus
# in fuzz/corpus/<target>/. Inputs that find new paths are added to a
# scratch folder, not to the repository; a crash stops with the failing
# input saved as fuzz/crash-<target>-*, to be added to the corpus once fixed.
#   fuzz/run.sh [seconds per target, default 60]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
build=${SCAD_FUZZ_BUILD:-$root/build-fuzz}
CXX=${CXX_FUZZ:-clang++}
mkdir -p "$build"

if ! command -v "$CXX" >/dev/null 2>&1; then
    echo "fuzz: $CXX not found, fuzzing skipped" >&2
    exit 0
fi

flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src"

# The core pieces the targets need: the data file and filter file readers
# and what they rest on.
core_sources() {
    ls "$root"/src/platform/files/*.cpp "$root"/src/platform/regional/*.cpp "$root"/src/platform/text/*.cpp \
       "$root"/src/platform/dataset/*.cpp "$root"/src/data/*.cpp
}
grid_sources() {
    ls "$root"/src/platform/grid/*.cpp
}

build_target() {
    target=$1
    shift
    echo "fuzz: building $target"
    # shellcheck disable=SC2046
    $CXX $flags "$here/$target.cpp" "$@" -o "$build/$target"
}

run_target() {
    target=$1
    corpus=$here/corpus/$target
    scratch=$(mktemp -d)
    mkdir -p "$corpus"
    echo "fuzz: running $target for ${seconds}s on $(ls "$corpus" | wc -l) corpus inputs"
    status=0
    (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "./$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -artifact_prefix="$here/crash-$target-" -print_final_stats=1 \
        "$scratch" "$corpus") || status=$?
    rm -rf "$scratch" /dev/shm/data_file_fuzz.* /tmp/data_file_fuzz.*
    if [ "$status" -ne 0 ]; then
        echo "fuzz: $target FAILED; the input is in $here/crash-$target-*" >&2
        exit "$status"
    fi
}

build_target data_file_fuzz $(core_sources)
build_target filter_file_fuzz $(core_sources) $(grid_sources)
run_target data_file_fuzz
run_target filter_file_fuzz
