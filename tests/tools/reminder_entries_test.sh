#!/usr/bin/env bash
# The reminder's autostart entry and systemd user units as the install
# writes them, for a program folder whose path holds blanks, quotes, "$",
# "%", "`" and a backslash: the desktop's checker accepts the entry, its
# Exec line and the service's ExecStart give back the program's path as one
# argument, and systemd accepts the units.
#
#   bash tests/tools/reminder_entries_test.sh <source folder>
set -euo pipefail

SOURCE_DIR=$(cd "$1" && pwd)
command -v desktop-file-validate >/dev/null || { echo "skipped: no desktop-file-validate"; exit 77; }
work=$(mktemp -d /tmp/reminder_entries_test.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check <what> <command...>
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

for folder in "$work/Scadenzario" "$work/Le mie \"scadenze\" \$HOME 100% \`x\` a\\b"; do
    echo "== $folder"
    mkdir -p "$folder"
    program="$folder/scadenzario"
    printf '#!/bin/sh\nexit 0\n' >"$program"
    chmod +x "$program"
    rm -rf "$work/share"
    cmake -DPROGRAM="$program" -DAUTOSTART="$work/share/autostart/it.scadenzario.Scadenzario-promemoria.desktop" \
        -DUNITS="$work/share/systemd/user" -DSOURCE="$SOURCE_DIR/desktop" \
        -P "$SOURCE_DIR/desktop/reminder_entries.cmake" >/dev/null
    entry="$work/share/autostart/it.scadenzario.Scadenzario-promemoria.desktop"
    service="$work/share/systemd/user/scadenzario-promemoria.service"
    check "desktop-file-validate accepts the autostart entry" desktop-file-validate "$entry"
    check "the entry is hidden from menus" grep -qx 'NoDisplay=true' "$entry"
    # The Exec value: string escapes first ("\\" is one backslash), then
    # the quoting rules, then "%%" is one "%".
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    words=$(python3 - "$exec_line" <<'PY'
import sys
value = sys.argv[1].replace("\\\\", "\\")
words, word, quoted, i = [], None, False, 0
while i < len(value):
    c = value[i]
    if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in "\"`$\\":
        word += value[i + 1]
        i += 2
        continue
    if c == '"':
        quoted = not quoted
        word = word or ""
    elif c == " " and not quoted:
        if word is not None:
            words.append(word)
        word = None
    else:
        word = (word or "") + c
    i += 1
if word is not None:
    words.append(word)
print("\n".join(w.replace("%%", "%") for w in words))
PY
)
    check "the entry's Exec is the program and --promemoria" test "$words" == "$program"$'\n'"--promemoria"
    if command -v systemd-analyze >/dev/null; then
        # systemd's own reading of ExecStart, through a unit it is asked to check.
        check "systemd accepts the service" systemd-analyze verify --man=no "$service"
        check "systemd accepts the timer" systemd-analyze verify --man=no "$service" \
            "$work/share/systemd/user/scadenzario-promemoria.timer"
    fi
done

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
