#!/usr/bin/env bash
# The Debian package as a machine gets it: built by cpack from the build
# folder, installed with apt, the program started by an ordinary user, then
# removed. The register must go to the user's data folder (the program's
# own folder is the system's), a copy of the program in a folder of the
# user's keeps its register beside it, and removing the package must take
# every file of it away and leave the user's register alone.
#
#   bash tests/tools/package_test.sh <build folder> <version>
# Needs root (it installs a package and makes a user); exits 77 (skipped)
# otherwise. Meant for a throwaway machine, as CI's.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
VERSION=$2
APP_ID=it.scadenzario.Scadenzario
if ((EUID != 0)); then
    echo "skipped: needs root to install the package and make a throwaway user"
    exit 77
fi
for tool in cpack apt-get dpkg dpkg-shlibdeps useradd userdel runuser desktop-file-validate appstreamcli lintian; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
if dpkg-query -W -f='${Status}' scadenzario 2>/dev/null | grep -q "ok installed"; then
    echo "skipped: the package scadenzario is installed on this machine already; the test leaves it alone"
    exit 77
fi

user="scadpkg$$"
work=$(mktemp -d /tmp/package_test.XXXXXX)
cleanup() {
    pkill -KILL -u "$user" 2>/dev/null || true
    if dpkg-query -W -f='${Status}' scadenzario 2>/dev/null | grep -q "ok installed"; then
        dpkg --purge scadenzario >/dev/null 2>&1 || true
    fi
    userdel --remove "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check <what> <command...>
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
absent() { [[ ! -e "$1" && ! -L "$1" ]]; }
owned_by_user() { [[ -f "$1" && "$(stat -c %U "$1")" == "$user" ]]; }
root_file() { [[ -f "$1" && "$(stat -c '%U %a' "$1")" == "root $2" ]]; }
no_errors_in() { ! grep -q '^E: ' "$1"; }

echo "== the package"
cmake --build "$BUILD_DIR" --target scadenzario scad_package_docs >/dev/null
(cd "$work" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.out" 2>&1) ||
    { cat "$work/cpack.out"; echo "FAILED: cpack"; exit 1; }
deb="$work/scadenzario_${VERSION}_$(dpkg --print-architecture).deb"
check "cpack makes $(basename "$deb")" test -f "$deb"
dpkg-deb --info "$deb" >"$work/info.out"
check "the package's version is the project's" grep -q "^ Version: $VERSION\$" "$work/info.out"
check "the libraries it needs were found" grep -q "^ Depends: .*libqt6widgets6" "$work/info.out"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 || true
cat "$work/lintian.out"
check "lintian reports no error" no_errors_in "$work/lintian.out"

echo "== installed with apt"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.out" 2>&1 ||
    { cat "$work/apt.out"; echo "FAILED: apt-get install"; exit 1; }
files=(
    /usr/bin/scadenzario
    "/usr/share/applications/$APP_ID.desktop"
    "/usr/share/icons/hicolor/48x48/apps/$APP_ID.png"
    "/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
    "/usr/share/metainfo/$APP_ID.metainfo.xml"
    "/usr/share/mime/packages/$APP_ID-fatturapa.xml"
    /usr/share/man/man1/scadenzario.1.gz
    /usr/share/doc/scadenzario/copyright
)
check "the program is root's, for everyone to run" root_file /usr/bin/scadenzario 755
for f in "${files[@]:1}"; do
    check "$f is installed" root_file "$f" 644
done
check "the menu entry starts the installed program" grep -qx 'Exec="/usr/bin/scadenzario" --importa %F' \
    "/usr/share/applications/$APP_ID.desktop"
check "desktop-file-validate accepts the entry" desktop-file-validate "/usr/share/applications/$APP_ID.desktop"
check "appstreamcli accepts the description" appstreamcli validate --no-net "/usr/share/metainfo/$APP_ID.metainfo.xml"
check "the description names the release" grep -q "<release version=\"$VERSION\"" "/usr/share/metainfo/$APP_ID.metainfo.xml"
check "the manual page names the program and its option" sh -c \
    'zcat /usr/share/man/man1/scadenzario.1.gz | grep -q "^scadenzario \\\\- registro" &&
     zcat /usr/share/man/man1/scadenzario.1.gz | grep -qF "\\-\\-version"'
autostart="/etc/xdg/autostart/$APP_ID-promemoria.desktop"
units=/usr/lib/systemd/user
files+=("$autostart" "/usr/share/scadenzario/$APP_ID-promemoria.desktop"
    "$units/scadenzario-promemoria.service" "$units/scadenzario-promemoria.timer")
check "the reminders start at every login" test -L "$autostart"
check "from the package's own entry" root_file "$(readlink -f "$autostart")" 644
check "desktop-file-validate accepts the autostart entry" desktop-file-validate "$autostart"
check "the autostart entry starts the installed program" grep -qx 'Exec="/usr/bin/scadenzario" --promemoria' "$autostart"
check "the daily reminder runs the installed program" grep -qF '"/usr/bin/scadenzario" --promemoria' \
    "$units/scadenzario-promemoria.service"
check "--version answers without a display" sh -c \
    "env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/scadenzario --version | grep -qx 'Scadenzario $VERSION'"

echo "== started by an ordinary user"
useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
data="$home/.local/share/Scadenzario"
# Starts the program at $1 as the user, waits for its lock (the register is
# read), then ends it as the desktop does at logout.
run_as_user() {
    local program=$1 lock=$2 pid
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
        LC_ALL=it_IT.UTF-8 QT_QPA_PLATFORM=offscreen "$program" >>"$work/run.out" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [[ -e "$lock" ]] && break
        sleep 0.1
    done
    sleep 1
    kill -TERM "$pid"
    wait "$pid" || true
}
run_as_user /usr/bin/scadenzario "$data/Scaddata.lock"
check "the register is made in the user's data folder" owned_by_user "$data/Scaddata.dat"
check "the data folder is the user's alone" test "$(stat -c %a "$data")" = 700
check "the run ended as \"Esci\" ends it, its lock gone" absent "$data/Scaddata.lock"
check "nothing is written beside the program" absent /usr/bin/Scaddata.dat
check "no lock is left beside the program" absent /usr/bin/Scaddata.lock
printf 'registro di prova\n' >>"$data/Scaddata.dat"
cp "$data/Scaddata.dat" "$work/register.before"

# A copy in a folder the user may write keeps the register beside it.
runuser -u "$user" -- mkdir "$home/Scadenzario"
runuser -u "$user" -- cp /usr/bin/scadenzario "$home/Scadenzario/"
run_as_user "$home/Scadenzario/scadenzario" "$home/Scadenzario/Scaddata.lock"
check "a copy in the user's folder keeps the register beside it" owned_by_user "$home/Scadenzario/Scaddata.dat"
check "and leaves the data folder's register alone" cmp -s "$data/Scaddata.dat" "$work/register.before"
cat "$work/run.out"

echo "== removed"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q scadenzario >"$work/remove.out" 2>&1 ||
    { cat "$work/remove.out"; echo "FAILED: apt-get remove"; exit 1; }
for f in "${files[@]}"; do
    check "$f is gone" absent "$f"
done
check "the documentation folder is gone" absent /usr/share/doc/scadenzario
check "the user's register stays as it was" cmp -s "$data/Scaddata.dat" "$work/register.before"
check "the copy's register stays too" owned_by_user "$home/Scadenzario/Scaddata.dat"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
