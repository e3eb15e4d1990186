#!/usr/bin/env bash
# Sets up a Debian 12 machine (run as root), builds Scadenzario, installs it
# into a program folder of its own and starts it there. The register
# (Scaddata.dat) lives beside the program, so rebuilding or cleaning the
# source tree never touches it.
#
#   bash tools/run.sh
#
# SCADENZARIO_DIR names the program folder (default: $HOME/Scadenzario).
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

RUN_PACKAGES=(
    g++ cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core xdg-utils
)

# Installs the packages of the lists given that are not installed yet;
# the package lists are refreshed once, and only when something is missing.
install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

build_jobs() { nproc 2>/dev/null || echo 2; }

main() {
    install_missing "${RUN_PACKAGES[@]}"

    local build="$SOURCE_DIR/build-release"
    local program_dir="${SCADENZARIO_DIR:-$HOME/Scadenzario}"
    cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAD_TESTS=OFF -DSCAD_BENCH=OFF
    cmake --build "$build" -j "$(build_jobs)" --target scadenzario
    cmake --install "$build" --prefix "$program_dir"
    echo "Scadenzario is installed in $program_dir"

    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
        echo "No display to show the program on: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
        echo "Start it from a desktop session with: $program_dir/scadenzario" >&2
        exit 1
    fi
    cd "$program_dir"
    exec ./scadenzario
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    main "$@"
fi
