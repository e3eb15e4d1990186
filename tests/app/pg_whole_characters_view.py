#!/usr/bin/python3
# One copy of the program on a shared register holding a row another client
# wrote in characters Windows-1252 lacks, read and driven through the
# accessibility bus as pg_two_desktops_view.py does: the grid's cell, the
# entry dialog's field, then only the amount modified and confirmed, and
# the grid read again. Prints "key<TAB>value" lines for the test to judge.
#
#   pg_whole_characters_view.py EXE DATA HOME
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402
import screen_reader_view as sr  # noqa: E402
from pg_two_desktops_view import ENTRY, close_entry_dialog, fields_of, fill, main_window_of, press, start  # noqa: E402
from screen_reader_view import first, out, pump, wait_for, window  # noqa: E402


def run(programs):
    programs.append(start(*sys.argv[1:4]))
    app, main = main_window_of(programs[0], "only")
    table = wait_for(lambda: first(main, pyatspi.ROLE_TABLE, "Scadenze"), "the table")
    pump(1)
    sr.read_table(table, "before.")

    press(first(main, pyatspi.ROLE_PUSH_BUTTON, "Modifica"))
    dialog = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, ENTRY), "the entry dialog")
    pump(1)
    out("dialog.descrizione", fields_of(dialog)["Descrizione"].queryText().getText(0, -1))
    fill(dialog, [("ATTIVO", "42")])
    press(first(dialog, pyatspi.ROLE_PUSH_BUTTON, "Conferma"))
    pump(1)
    close_entry_dialog(app)
    pump(1)
    sr.read_table(table, "after.")


def main():
    programs = []
    try:
        run(programs)
    finally:
        for program in programs:
            if program.poll() is None:
                program.terminate()
                try:
                    program.wait(30)
                except Exception:
                    program.kill()
        out("exit", programs[0].wait() if programs else "not started")
        with open(os.path.join(sys.argv[3], "output.txt"), errors="replace") as said:
            for line in said:
                print(f"program: {line.rstrip()}", file=sys.stderr)


if __name__ == "__main__":
    main()
