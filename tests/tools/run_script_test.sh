#!/usr/bin/env bash
# tools/run.sh as people run it, each time on a fresh account that owns a
# fresh copy of the source: an ordinary user without sudo (told what root must
# run), one with sudo, and root through sudo for that user. The program, the
# menu entry and the icon must land in that user's home and belong to them,
# and the installed entry and description must pass the desktop's checkers.
#
#   bash tests/tools/run_script_test.sh <source folder>
# Needs root (it makes and removes a user); exits 77 (skipped) otherwise.
set -euo pipefail

SOURCE_DIR=$(cd "$1" && pwd)
APP_ID=it.scadenzario.Scadenzario
if ((EUID != 0)); then
    echo "skipped: needs root to make a throwaway user"
    exit 77
fi
for tool in useradd userdel runuser sudo desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

user="scadrun$$"
work=$(mktemp -d /tmp/run_script_test.XXXXXX)
sudoers="/etc/sudoers.d/$user"
cleanup() {
    rm -f "$sudoers"
    pkill -KILL -u "$user" 2>/dev/null || true
    userdel --remove "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
chmod 755 "$work"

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
owned_by_user() { [[ -e "$1" && "$(stat -c %U "$1")" == "$user" ]]; }
nothing_foreign_in() { [[ -z "$(find "$1" ! -user "$user" -print -quit)" ]]; }
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
absent() { [[ ! -e "$1" ]]; }

# The source as a user has it after a clone: their own copy.
runuser -u "$user" -- mkdir "$home/source"
tar -C "$SOURCE_DIR" -cf - CMakeLists.txt cmake src desktop tools | runuser -u "$user" -- tar -C "$home/source" -xf -
# What the home holds before any install, to compare with after the
# README's uninstall steps (the source with its build folder aside, and the
# caches of menu entries and file types, which the desktop's own tools keep
# for every entry).
home_files() {
    (cd "$home" && find . \( -path ./source -o -path ./.cache \) -prune -o ! -type d \
        ! -path ./.local/share/applications/mimeinfo.cache \
        ! \( -path './.local/share/mime/*' ! -path './.local/share/mime/packages/*' \) -print | sort)
}
home_files >"$work/home.before"
# The reminder's login entry an earlier install left under the package's
# name, where it hides the package's entry.
older_autostart="$home/.config/autostart/$APP_ID-promemoria.desktop"
runuser -u "$user" -- mkdir -p "$home/.config/autostart"
printf '[Desktop Entry]\nType=Application\nName=Scadenzario - promemoria\nExec="%s" --promemoria\nHidden=true\n' \
    "$home/Scadenzario/scadenzario" >"$work/older.desktop"
runuser -u "$user" -- cp "$work/older.desktop" "$older_autostart"

# Doubles for what would need the network: one package reads as missing
# (xdg-utils), and sudo notes what it was asked to run.
fake="$work/fake"
mkdir "$fake"
cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
[ "$last" = xdg-utils ] && { printf 'unknown ok not-installed'; exit 0; }
exec /usr/bin/dpkg-query "$@"
FAKE
cat >"$fake/sudo" <<FAKE
#!/bin/sh
echo "\$*" >>"$work/sudo.log"
FAKE
chmod 755 "$fake"/*
touch "$work/sudo.log"
chown "$user" "$work/sudo.log"
# A PATH with every command but sudo.
nosudo="$work/nosudo"
mkdir "$nosudo"
# One ln for them all; a name found twice keeps its first place in PATH order.
ln -s /usr/local/bin/* /usr/bin/* /usr/sbin/* "$nosudo/" 2>/dev/null || true
rm -f "$nosudo/sudo" "$nosudo/dpkg-query"
cp "$fake/dpkg-query" "$nosudo/dpkg-query"

as_user() { runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" "$@"; }
program="$home/Scadenzario/scadenzario"
share="$home/.local/share"
entry="$share/applications/$APP_ID.desktop"

echo "== an ordinary user, a package missing, no sudo"
status=0
as_user PATH="$nosudo" bash "$home/source/tools/run.sh" >"$work/nosudo.out" 2>&1 || status=$?
cat "$work/nosudo.out"
check "it stops with an error" test "$status" -ne 0
check "it prints the command for root" contains "$work/nosudo.out" \
    "apt-get update && apt-get install -y -q --no-install-recommends xdg-utils"
check "it installs nothing" absent "$home/Scadenzario"

echo "== an ordinary user, a package missing, sudo there but not for this user"
# The real sudo, which would ask this user (in no sudo group, in no
# sudoers entry) for a password and then refuse.
notallowed="$work/notallowed"
mkdir "$notallowed"
cp "$fake/dpkg-query" "$notallowed/dpkg-query"
status=0
as_user PATH="$notallowed:/usr/local/bin:/usr/bin:/bin" bash "$home/source/tools/run.sh" </dev/null \
    >"$work/notallowed.out" 2>&1 || status=$?
cat "$work/notallowed.out"
check "it stops with an error" test "$status" -ne 0
check "it says sudo is not for this user" contains "$work/notallowed.out" "this user may not use sudo"
check "it prints the command for root" contains "$work/notallowed.out" \
    "apt-get update && apt-get install -y -q --no-install-recommends xdg-utils"
check "it asks for no password" lacks "$work/notallowed.out" "password"
check "it installs nothing" absent "$home/Scadenzario"

echo "== an ordinary user, a package missing, sudo at hand"
status=0
as_user PATH="$fake:/usr/local/bin:/usr/bin:/bin" SCADENZARIO_NO_START=1 \
    bash "$home/source/tools/run.sh" >"$work/user.out" 2>&1 || status=$?
tail -n 5 "$work/user.out"
check "it succeeds" test "$status" -eq 0
check "the package goes in through sudo" contains "$work/sudo.log" \
    "apt-get install -y -q --no-install-recommends xdg-utils"
check "the program is in ~/Scadenzario, the user's" owned_by_user "$program"
check "the program can be run" test -x "$program"
check "the program folder, where the register will live, is the user's alone" \
    test "$(stat -c %a "$(dirname "$program")")" = 700
check "the menu entry is the user's" owned_by_user "$entry"
check "the entry starts the installed program" contains "$entry" "Exec=\"$program\""
check "the icon is in the user's hicolor theme" owned_by_user "$share/icons/hicolor/48x48/apps/$APP_ID.png"
check "the scalable icon too" owned_by_user "$share/icons/hicolor/scalable/apps/$APP_ID.svg"
check "the description is the user's" owned_by_user "$share/metainfo/$APP_ID.metainfo.xml"
check "everything in the home belongs to the user" nothing_foreign_in "$home"
check "desktop-file-validate accepts the entry" desktop-file-validate "$entry"
check "appstreamcli accepts the description" appstreamcli validate --no-net "$share/metainfo/$APP_ID.metainfo.xml"
autostart="$home/.config/autostart/$APP_ID-promemoria-cartella.desktop"
check "the reminder starts at login, as the user's" owned_by_user "$autostart"
check "under a name of its own, hiding no entry of the package's" absent "$older_autostart"
check "the earlier install's entry became it, the user's change kept" contains "$autostart" "Hidden=true"
runuser -u "$user" -- sed -i '/^Hidden=true$/d' "$autostart"
check "desktop-file-validate accepts the reminder's entry" desktop-file-validate "$autostart"
check "the reminder's entry runs the installed program" contains "$autostart" "Exec=\"$program\" --promemoria"
check "the prefix holds the same entry for packagers" cmp -s "$entry" "$home/Scadenzario/share/applications/$APP_ID.desktop"

echo "== a program folder whose path holds blanks, quotes, \$, % and \`"
# The entry's Exec names the program as one argument: in double quotes,
# with ", \`, \$ and \\ escaped and % doubled, then each backslash doubled for
# the key's string value.
odd="$home/Odd folder 'a' \"b\" \$HOME %u \`c\` ;d"
odd_exec='Exec="'"$home"'/Odd folder '"'a'"' \\"b\\" \\$HOME %%u \\`c\\` ;d/scadenzario" --importa %F'
status=0
as_user PATH="$fake:/usr/local/bin:/usr/bin:/bin" SCADENZARIO_NO_START=1 SCADENZARIO_DIR="$odd" \
    bash "$home/source/tools/run.sh" >"$work/odd.out" 2>&1 || status=$?
tail -n 3 "$work/odd.out"
check "it succeeds" test "$status" -eq 0
check "the program is in that folder" test -x "$odd/scadenzario"
grep '^Exec=' "$entry" || true
check "the Exec line quotes and escapes the path" grep -qxF -- "$odd_exec" "$entry"
check "desktop-file-validate accepts the entry" desktop-file-validate "$entry"
status=0
as_user PATH="$fake:/usr/local/bin:/usr/bin:/bin" SCADENZARIO_NO_START=1 SCADENZARIO_DIR="$home/back\\slash" \
    bash "$home/source/tools/run.sh" >"$work/backslash.out" 2>&1 || status=$?
check "a path with a backslash is refused, with the reason" \
    test "$status" -ne 0 -a -n "$(grep -F "may not hold a backslash" "$work/backslash.out")"
rm -rf "$odd"

echo "== root through sudo, for the user who called it"
rm -rf "$home/Scadenzario" "$share"
echo "$user ALL=(root) NOPASSWD: ALL" >"$sudoers"
chmod 440 "$sudoers"
status=0
as_user PATH=/usr/local/bin:/usr/bin:/bin DISPLAY=:77 sudo -n bash "$home/source/tools/run.sh" \
    >"$work/sudo.out" 2>&1 || status=$?
tail -n 5 "$work/sudo.out"
check "it succeeds" test "$status" -eq 0
check "the program is the user's again" owned_by_user "$program"
check "the menu entry is the user's" owned_by_user "$entry"
check "the icon is the user's" owned_by_user "$share/icons/hicolor/256x256/apps/$APP_ID.png"
check "everything in the home belongs to the user" nothing_foreign_in "$home"
check "it says how to start it" contains "$work/sudo.out" "Start Scadenzario as $user"

echo "== the README's uninstall steps"
# The commands of its block for a tools/run.sh install, as the user types them.
awk '/^Installed by `tools\/run.sh`/ {on = 1} on && /^    / {print; seen = 1; next} seen && /^[^ ]/ {exit}' \
    "$SOURCE_DIR/README.md" >"$work/uninstall.sh"
cat "$work/uninstall.sh"
as_user PATH=/usr/local/bin:/usr/bin:/bin bash "$work/uninstall.sh" >"$work/uninstall.out" 2>&1 || true
home_files >"$work/home.after"
check "they leave no file of the install behind" cmp -s "$work/home.before" "$work/home.after"
diff "$work/home.before" "$work/home.after" || true

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
