#!/usr/bin/env bash
# The Debian package as a machine gets it: built by cpack from the build
# folder, installed with apt, the program started by an ordinary user, then
# removed. The register must go to the user's data folder (the program's
# own folder is the system's), a copy of the program in a folder of the
# user's keeps its register beside it, and removing the package must take
# every file of it away and leave the user's register alone. Where a
# systemd user manager can be started (a cgroup of its own, in a mount
# namespace that shows it a booted system), the daily reminder's timer must
# be on for the user; on a virtual display with a session bus and dunst,
# the reminder's "Apri" must start the installed program or bring the open
# copy forward; and a user of a tools/run.sh copy must be offered its
# register.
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
for tool in cpack apt-get dpkg dpkg-shlibdeps useradd userdel runuser desktop-file-validate appstreamcli lintian \
    Xvfb openbox xdotool dbus-daemon dunst dunstctl; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
if dpkg-query -W -f='${Status}' scadenzario 2>/dev/null | grep -q "ok installed"; then
    echo "skipped: the package scadenzario is installed on this machine already; the test leaves it alone"
    exit 77
fi

user="scadpkg$$"
user2="scadpkh$$"
work=$(mktemp -d /tmp/package_test.XXXXXX)
chmod 755 "$work"
xvfb_pid=
cgroup=
cleanup() {
    pkill -KILL -u "$user" 2>/dev/null || true
    pkill -KILL -u "$user2" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    if [[ -n "$cgroup" && -d "$cgroup" ]]; then
        sleep 0.5
        find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
    fi
    if dpkg-query -W -f='${Status}' scadenzario 2>/dev/null | grep -q "ok\(-\| \)installed\|config-files"; then
        dpkg --purge scadenzario >/dev/null 2>&1 || true
    fi
    for u in "$user" "$user2"; do
        uid=$(id -u "$u" 2>/dev/null) && rm -rf "/run/user/$uid"
        userdel --remove "$u" 2>/dev/null || true
    done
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
check "--help answers in Italian without a display" sh -c \
    "env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/scadenzario --help | grep -q '^Uso: scadenzario'"
wants=/etc/systemd/user/timers.target.wants/scadenzario-promemoria.timer
check "the daily reminder is switched on for every user" test "$(readlink "$wants")" = \
    "$units/scadenzario-promemoria.timer"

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

echo "== the daily reminder in the user's systemd session"
uid=$(id -u "$user")
runtime="/run/user/$uid"
mkdir -p "$runtime"
chown "$user:" "$runtime"
chmod 700 "$runtime"
as_session() {
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
        XDG_RUNTIME_DIR="$runtime" LC_ALL=it_IT.UTF-8 "$@"
}
# The user's manager as logind would start it: in a cgroup of its own that
# the user may manage; /run/systemd/system (a booted systemd) is shown to it
# alone, through a mount namespace, whatever runs as PID 1 here.
start_user_manager() {
    local root own
    root=$(findmnt -t cgroup2 -n -o TARGET | head -n 1)
    own=$(sed -n 's/^0:://p' /proc/self/cgroup)
    [[ -n "$root" ]] || return 1
    cgroup="${root}${own%/}/$user-manager"
    mkdir "$cgroup" && chown -R "$user:" "$cgroup" || return 1
    unshare --mount --propagation private sh -c '
        mount -t tmpfs tmpfs /run/systemd && mkdir /run/systemd/system &&
        echo $$ >"$1/cgroup.procs" &&
        exec runuser -u "$2" -- env -i HOME="$3" USER="$2" LOGNAME="$2" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$4" \
            /lib/systemd/systemd --user' sh "$cgroup" "$user" "$home" "$runtime" >"$work/manager.out" 2>&1 &
    for _ in $(seq 100); do
        as_session systemctl --user show-environment >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
if start_user_manager; then
    check "the timer is enabled for the user" test "$(as_session systemctl --user is-enabled scadenzario-promemoria.timer)" = enabled
    check "and waits for 9:00" sh -c "runuser -u '$user' -- env XDG_RUNTIME_DIR='$runtime' \
        systemctl --user list-timers --all | grep -q 'scadenzario-promemoria.timer'"
    check "the timer is active" test "$(as_session systemctl --user is-active scadenzario-promemoria.timer)" = active
    # Its service runs the installed program; without a notification
    # service it says so and succeeds.
    as_session systemctl --user start scadenzario-promemoria.service || true
    check "the reminder's service runs and succeeds" test \
        "$(as_session systemctl --user show -P Result scadenzario-promemoria.service)" = success
else
    cat "$work/manager.out"
    echo "FAILED: no systemd user manager could be started here"
    failures=$((failures + 1))
fi

echo "== the reminder's \"Apri\" on a desktop"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=":$(cat "$work/display")"
DISPLAY=$display openbox >/dev/null 2>&1 &
sleep 1
# The user's session bus and notification service on that display.
as_desktop() {  # as_desktop <user> <home> <command...>
    local u=$1 h=$2
    shift 2
    runuser -u "$u" -- env -i HOME="$h" USER="$u" LOGNAME="$u" PATH=/usr/bin:/bin LC_ALL=it_IT.UTF-8 \
        DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="$bus" "$@"
}
bus=$(runuser -u "$user" -- dbus-daemon --session --fork --print-address=1 | head -n 1)
as_desktop "$user" "$home" dunst >/dev/null 2>&1 &
for _ in $(seq 100); do
    [[ "$(as_desktop "$user" "$home" dunstctl count displayed 2>/dev/null)" == 0 ]] && break
    sleep 0.1
done
header=$'d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\timporto_passivo\tsaldo\tt_inserimento\tNumScad\r\n'
printf '%s10/03/2026\taffitto\t01/01/1900\t\t0,00\t0,00\t1000,00\t\t \t260101120000\r\n' "$header" >"$data/Scaddata.dat"
chown "$user:" "$data/Scaddata.dat"
programs() { pgrep -u "$user" -x scadenzario -a | grep -v -- --promemoria || true; }
# Sends the reminder, answers "Apri", and waits for the reminder to end.
apri() {
    as_desktop "$user" "$home" SCADENZARIO_OGGI=2026-03-15 /usr/bin/scadenzario --promemoria >>"$work/apri.out" 2>&1 &
    local reminder=$!
    for _ in $(seq 200); do
        [[ "$(as_desktop "$user" "$home" dunstctl count displayed)" == 1 ]] && break
        sleep 0.1
    done
    as_desktop "$user" "$home" dunstctl action 0
    for _ in $(seq 200); do kill -0 "$reminder" 2>/dev/null || break; sleep 0.1; done
}
apri
for _ in $(seq 200); do [[ -n "$(programs)" ]] && break; sleep 0.1; done
check "no copy open: \"Apri\" starts the installed program on the entries due" sh -c \
    "pgrep -u '$user' -x scadenzario -a | grep -qx '[0-9]* /usr/bin/scadenzario --filtro-promemoria 2026-03-22'"
open_pid=$(programs | head -n 1 | cut -d' ' -f1)
window=
for _ in $(seq 200); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$open_pid" --name Scadenzario 2>/dev/null | head -n 1) || true
    [[ -n "$window" ]] && break
    sleep 0.1
done
DISPLAY=$display timeout 10 xdotool windowminimize --sync "$window" 2>/dev/null || true
apri
sleep 1
check "a copy open: \"Apri\" starts no second one" test "$(programs | wc -l)" = 1
check "and brings the open copy forward" test -n "$window" -a "$(DISPLAY=$display xdotool getactivewindow 2>/dev/null)" = "$window"
check "the reminder finds the program where it is" sh -c "! grep -q execv '$work/apri.out'"
cat "$work/apri.out"
kill -TERM "$open_pid" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$open_pid" 2>/dev/null || break; sleep 0.1; done
cp "$work/register.before" "$data/Scaddata.dat"

echo "== a user of a tools/run.sh copy starts the package's program"
useradd --create-home --shell /bin/bash "$user2"
home2=$(getent passwd "$user2" | cut -d: -f6)
runuser -u "$user2" -- mkdir -m 700 "$home2/Scadenzario"
runuser -u "$user2" -- sh -c "printf '%s' \"\$1\" >'$home2/Scadenzario/Scaddata.dat'" sh \
    "${header}15/03/2026"$'\tdalla copia\t01/01/1900\t\t0,00\t0,00\t5,00\t\t \t1\r\n'
cp "$home2/Scadenzario/Scaddata.dat" "$work/old.register"
data2="$home2/.local/share/Scadenzario"
# Starts the package's program as the second user, answers the question
# with key $1 and the word that follows with Return, then ends the run.
answer_offer() {
    local key=$1 shot=$2 pid= box=
    bus=
    as_desktop "$user2" "$home2" /usr/bin/scadenzario >>"$work/offer.out" 2>&1 &
    for _ in $(seq 300); do
        pid=$(pgrep -u "$user2" -x scadenzario | head -n 1) || true
        [[ -n "$pid" ]] && box=$(DISPLAY=$display xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) || true
        [[ -n "$box" ]] && break
        sleep 0.1
    done
    [[ -n "$box" ]] || { echo "FAILED: no box of the program ($shot)"; failures=$((failures + 1)); return 0; }
    sleep 1
    DISPLAY=$display import -window root "$work/$shot-question.png" 2>/dev/null || true
    DISPLAY=$display timeout 10 xdotool windowactivate --sync "$box" key "$key" 2>/dev/null || true
    sleep 1.5
    DISPLAY=$display import -window root "$work/$shot-told.png" 2>/dev/null || true
    # The box that says where the registers are, which has the focus.
    DISPLAY=$display xdotool key Return 2>/dev/null || true
    sleep 1.5
    check "the program goes on to its window ($shot)" kill -0 "$pid"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAILED: the run ($shot) did not end on SIGTERM"
        failures=$((failures + 1))
        kill -KILL "$pid"
        sleep 0.5
    fi
}
answer_offer Return si
check "\"Sì\": the register is copied into the data folder" cmp -s "$data2/Scaddata.dat" "$work/old.register"
check "and the old one stays as it was" cmp -s "$home2/Scadenzario/Scaddata.dat" "$work/old.register"
rm -rf "$data2"
answer_offer Escape no
check "\"No\": the program starts with a register of its own" sh -c \
    "test -f '$data2/Scaddata.dat' && ! cmp -s '$data2/Scaddata.dat' '$work/old.register'"
check "and the old one stays as it was" cmp -s "$home2/Scadenzario/Scaddata.dat" "$work/old.register"
cat "$work/offer.out"
if [[ -n "${PACKAGE_TEST_SHOTS:-}" ]]; then cp "$work"/*.png "$PACKAGE_TEST_SHOTS/" 2>/dev/null || true; fi

echo "== removed"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q scadenzario >"$work/remove.out" 2>&1 ||
    { cat "$work/remove.out"; echo "FAILED: apt-get remove"; exit 1; }
for f in "${files[@]}"; do
    check "$f is gone" absent "$f"
done
check "the documentation folder is gone" absent /usr/share/doc/scadenzario
check "the user's register stays as it was" cmp -s "$data/Scaddata.dat" "$work/register.before"
check "the copy's register stays too" owned_by_user "$home/Scadenzario/Scaddata.dat"
check "the daily reminder is switched off" sh -c "! runuser -u '$user' -- env XDG_RUNTIME_DIR='$runtime' \
    systemctl --user is-enabled scadenzario-promemoria.timer 2>/dev/null | grep -qx enabled"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q scadenzario >"$work/purge.out" 2>&1 || true
check "purged, nothing of the timer is left in /etc/systemd/user" sh -c \
    "! find /etc/systemd/user -name 'scadenzario-promemoria*' | grep -q ."

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
