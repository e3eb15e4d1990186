#!/usr/bin/env bash
# Sets up a Debian 12 machine (run as root) as tools/run.sh does, plus the
# test tools, then builds and runs every test twice: in a Release build, and
# in a build under AddressSanitizer and UndefinedBehaviorSanitizer; last it
# runs each fuzz target for a minute. Exits non-zero when anything fails.
#
#   bash tools/test.sh
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/run.sh"

TEST_PACKAGES=(
    libgtest-dev libgmock-dev
    locales
    xvfb openbox xdotool x11-utils poppler-utils imagemagick
    clang libclang-rt-14-dev sqlite3 chromium
    cups cups-client printer-driver-cups-pdf
    dbus at-spi2-core python3-pyatspi orca speech-dispatcher
    weston appstream desktop-file-utils sudo
    dunst dbus-bin
    lintian dpkg-dev file systemd
    postgresql-15
    libxml2-utils zip openssl
)

install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# The regional settings users have: the tests of windows and of the real
# program run under them, so that a number that passes through the C
# library's locale shows up as the fault it is on a desktop.
generate_locales() {
    local wanted=(it_IT.UTF-8 en_US.UTF-8) missing=0 l
    for l in "${wanted[@]}"; do
        locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing=1
    done
    ((missing)) || return 0
    for l in "${wanted[@]}"; do
        sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
        grep -q "^${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" >>/etc/locale.gen
    done
    locale-gen
}
generate_locales

# A printer for the printing test: the print server with its PDF printer as
# the desktop's default. Where the server cannot run, that test is skipped.
start_pdf_printer() {
    for _ in $(seq 100); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        pgrep -x cupsd >/dev/null || /usr/sbin/cupsd || return 1
        sleep 0.1
    done
    lpstat -v Scad-PDF >/dev/null 2>&1 ||
        lpadmin -p Scad-PDF -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null || return 1
    lpadmin -d Scad-PDF
}
start_pdf_printer || echo "== no print server here: the test of printing to the desktop's printer is skipped" >&2

# Tests never depend on the machine's display or locale.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

status=0

echo "== Release build and tests"
build="$SOURCE_DIR/build-test"
cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAD_WERROR=ON -DSCAD_TESTS=ON -DSCAD_BENCH=ON
cmake --build "$build" -j "$(build_jobs)"
ctest --test-dir "$build" -j "$(build_jobs)" --timeout 600 || status=1

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
build="$SOURCE_DIR/build-sanitize"
# -O1 with line tables: readable reports, and quick enough to build and run.
CC=clang CXX=clang++ cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DSCAD_SANITIZE=ON -DSCAD_WERROR=ON -DSCAD_TESTS=ON -DSCAD_BENCH=OFF
cmake --build "$build" -j "$(build_jobs)"
# The tests of the layers without Qt report leaks at their end; what the
# system libraries keep for the life of the process is listed in
# tools/lsan.supp. The tests of windows and of the real program run without
# leak detection until that list covers what Qt and the desktop's libraries
# keep. The package is made and tried, and the screen reader heard, once:
# from the Release build.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$SOURCE_DIR/tools/lsan.supp":print_suppressions=0 \
    ctest --test-dir "$build" -j "$(build_jobs)" --timeout 900 -L core || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build" -j "$(build_jobs)" --timeout 900 -LE "core|package|speech" || status=1

echo "== Fuzzing"
build="$SOURCE_DIR/build-fuzz"
# Only the fuzz targets and the layers they read with are built.
CC=clang CXX=clang++ cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DSCAD_FUZZ=ON -DSCAD_WERROR=ON -DSCAD_TESTS=OFF -DSCAD_BENCH=OFF
cmake --build "$build" -j "$(build_jobs)" --target fuzz_targets
bash "$SOURCE_DIR/fuzz/run.sh" "$build" 60 || status=1

exit "$status"
