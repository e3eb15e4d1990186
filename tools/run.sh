#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Scadenzario, installs it for the user
# who runs this into a program folder of the user's own, with its menu entry
# and icon, and starts it there. The register (Scaddata.dat) lives beside the
# program, so rebuilding or cleaning the source tree never touches it.
#
#   bash tools/run.sh            as yourself: missing packages through sudo
#   sudo bash tools/run.sh       packages as root, the rest for you; starts nothing
#
# As root without sudo (a container, CI) it installs for root.
#   SCADENZARIO_DIR        the program folder (default: ~/Scadenzario)
#   SCADENZARIO_BUILD_DIR  the build folder (default: build-release in the
#                          source tree, or ~/.cache/scadenzario-build when
#                          the source tree is not yours to write)
#   SCADENZARIO_NO_START=1 installs without starting the program
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
APP_ID=it.scadenzario.Scadenzario

RUN_PACKAGES=(
    g++ cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-wayland libgl-dev libcups2-dev zlib1g-dev libpq-dev
    libexpat1-dev libssl-dev libzip-dev pkg-config
    fonts-liberation fonts-dejavu-core fonts-wqy-microhei xdg-utils qt6-translations-l10n
)

# The packages of the lists given that are not installed yet.
missing_packages() {
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            echo "$pkg"
        fi
    done
}

# Installs the packages of the lists given that are not installed yet; the
# package lists are refreshed once, and only when something is missing.
# Not root: through sudo, or, without it, says what root must run and fails.
install_missing() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]})) || return 0
    local install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
    echo "Installing: ${missing[*]}"
    if ((EUID == 0)); then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        "${install[@]}"
    elif sudo_allowed; then
        sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
        sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}"
    else
        if command -v sudo >/dev/null; then
            echo "Some packages are missing and this user may not use sudo here. Run this as root, then run tools/run.sh again:" >&2
        else
            echo "Some packages are missing and there is no sudo here. Run this as root, then run tools/run.sh again:" >&2
        fi
        echo "    apt-get update && ${install[*]}" >&2
        return 1
    fi
}

# Whether this user may use sudo, asked without a password prompt: sudo
# runs at once (no password needed), or the user is in a group the
# system's sudoers admits (then sudo asks for the password). A user it
# would refuse after the password gets the root command instead.
sudo_allowed() {
    command -v sudo >/dev/null || return 1
    sudo -n true 2>/dev/null && return 0
    local group
    for group in $(id -nG 2>/dev/null); do
        case $group in sudo | admin | wheel) return 0 ;; esac
    done
    return 1
}

build_jobs() { nproc 2>/dev/null || echo 2; }

# The build folder: the source tree's own when this user may write there.
build_folder() {
    if [[ -n "${SCADENZARIO_BUILD_DIR:-}" ]]; then
        echo "$SCADENZARIO_BUILD_DIR"
    elif [[ -w "$SOURCE_DIR" && (! -e "$SOURCE_DIR/build-release" || -w "$SOURCE_DIR/build-release") ]]; then
        echo "$SOURCE_DIR/build-release"
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/scadenzario-build"
    fi
}

# The menu entry, icon and description that `cmake --install` put under the
# program folder's share/, copied where the desktop looks for this user's.
install_menu_entry() {
    local program_dir=$1 share="${XDG_DATA_HOME:-$HOME/.local/share}"
    mkdir -p "$share/applications" "$share/metainfo" "$share/icons/hicolor"
    cp "$program_dir/share/applications/$APP_ID.desktop" "$share/applications/"
    cp "$program_dir/share/metainfo/$APP_ID.metainfo.xml" "$share/metainfo/"
    cp -r "$program_dir/share/icons/hicolor/." "$share/icons/hicolor/"
    # The invoices' file type, so that "Apri con" offers the program.
    mkdir -p "$share/mime/packages"
    cp "$program_dir/share/mime/packages/$APP_ID-fatturapa.xml" "$share/mime/packages/"
    if command -v update-mime-database >/dev/null; then
        update-mime-database "$share/mime" || true
    fi
    # Menus and icon caches notice the change by the folders' times.
    touch "$share/icons/hicolor" "$share/applications"
    if command -v update-desktop-database >/dev/null; then
        update-desktop-database -q "$share/applications" || true
    fi
    echo "Menu entry: $share/applications/$APP_ID.desktop"
}

# The reminder: at login (an autostart entry) and, where the session runs
# under systemd, once a day (a user timer). An autostart entry already
# there is the user's (switched off, other days ahead) and stays as it is;
# the timer is switched on the first time only, so that one the user
# switched off stays off (the user's changes to the units live in drop-ins).
install_reminder() {
    local program_dir=$1 config="${XDG_CONFIG_HOME:-$HOME/.config}"
    # Not the package's name: an entry of the user's by that name would hide
    # the package's login entry, also once this copy is gone.
    local autostart="$config/autostart/$APP_ID-promemoria-cartella.desktop"
    local older="$config/autostart/$APP_ID-promemoria.desktop"
    # An entry of this copy under that name, from an earlier install: renamed, the user's changes kept.
    if [[ ! -e "$autostart" && -f "$older" ]] && grep -qF -- "$program_dir/scadenzario" "$older"; then
        mv "$older" "$autostart"
    fi
    if [[ ! -e "$autostart" ]]; then
        mkdir -p "$config/autostart"
        cp "$program_dir/share/autostart/$APP_ID-promemoria.desktop" "$autostart"
    fi
    echo "Reminder at login: $autostart"
    # A systemd user session: its manager answers.
    if command -v systemctl >/dev/null && systemctl --user show-environment >/dev/null 2>&1; then
        local units="$config/systemd/user" unit
        mkdir -p "$units"
        for unit in scadenzario-promemoria.service scadenzario-promemoria.timer; do
            cp "$program_dir/share/systemd/user/$unit" "$units/$unit"
        done
        systemctl --user daemon-reload || true
        if [[ ! -e "$units/.scadenzario-promemoria.installed" ]]; then
            systemctl --user enable --now scadenzario-promemoria.timer || true
            touch "$units/.scadenzario-promemoria.installed"
        fi
        echo "Reminder once a day: $units/scadenzario-promemoria.timer"
    fi
}

# Builds and installs for the user running this; starts the program unless told not to.
build_install_start() {
    local build program_dir="${SCADENZARIO_DIR:-$HOME/Scadenzario}"
    # The menu entry names the program by its full path, quoted for whatever
    # the path holds but a backslash or a line break, which CMake's install
    # cannot take.
    case $program_dir in
    *\\* | *$'\n'*)
        echo "The program folder's path may not hold a backslash or a line break: $program_dir" >&2
        exit 1
        ;;
    esac
    [[ "$program_dir" == /* ]] || program_dir="$PWD/$program_dir"
    build=$(build_folder)
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAD_TESTS=OFF -DSCAD_BENCH=OFF \
        "${launcher[@]}"
    cmake --build "$build" -j "$(build_jobs)" --target scadenzario
    # The register will live there: a new program folder is the user's alone.
    mkdir -p -m 0700 "$program_dir"
    cmake --install "$build" --prefix "$program_dir"
    install_menu_entry "$program_dir"
    install_reminder "$program_dir"
    echo "Scadenzario is installed in $program_dir"

    if [[ -n "${SCADENZARIO_NO_START:-}" ]]; then
        return 0
    fi
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
        echo "No display to show the program on: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
        echo "Start it from the menu or with: $program_dir/scadenzario" >&2
        exit 1
    fi
    cd "$program_dir"
    exec ./scadenzario
}

main() {
    if ((EUID == 0)) && [[ -n "${SUDO_USER:-}" && "$SUDO_USER" != root ]]; then
        # Called through sudo: root's part is the packages; the program is the user's.
        install_missing "${RUN_PACKAGES[@]}"
        local home
        home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
        runuser -u "$SUDO_USER" -- env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u SUDO_USER -u SUDO_UID -u SUDO_GID \
            -u SUDO_COMMAND HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" SCADENZARIO_NO_START=1 \
            bash "$SOURCE_DIR/tools/run.sh"
        echo "Start Scadenzario as $SUDO_USER from the menu, or with: ${SCADENZARIO_DIR:-$home/Scadenzario}/scadenzario"
        return 0
    fi
    install_missing "${RUN_PACKAGES[@]}"
    build_install_start
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    main "$@"
fi
