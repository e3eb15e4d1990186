#!/usr/bin/python3
# Two copies of the program on one shared register, on one X display, read
# and driven through the accessibility bus as screen_reader_view.py does:
# an entry made in the first copy's entry dialog, read in the second copy's
# grid; then the same row modified in both, the second copy's "Conferma"
# last. Prints "key<TAB>value" lines for the test that started it to judge.
#
#   pg_two_desktops_view.py EXE_A DATA_A HOME_A EXE_B DATA_B HOME_B
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402
import screen_reader_view as sr  # noqa: E402
from screen_reader_view import out, pump, wait_for, first, descendants, showing, click, window  # noqa: E402

ENTRY = "INSERIMENTO/MODIFICA SCADENZA"


def start(exe, data, home):
    # Each copy a desktop of its own: its data, home and session folders.
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_DATA_HOME=data, HOME=home,
               XDG_RUNTIME_DIR=home)
    log = open(os.path.join(home, "output.txt"), "wb")
    return subprocess.Popen([exe], env=env, stdout=log, stderr=subprocess.STDOUT)


def press(button):
    """The button's own action: no pointer, so the other copy's windows in front do not matter."""
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def fields_of(dialog):
    return {acc.name.strip(): acc for acc in descendants(dialog)
            if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and showing(acc)}


def fill(dialog, values):
    fields = fields_of(dialog)
    for name, typed in values:
        if name not in fields:
            out("missing", f"the field {name}")
            continue
        click(fields[name])
        sr.xdotool("key", "ctrl+a")
        sr.xdotool("type", "--delay", "40", typed)
    pump(0.5)


def rows(table):
    return table.queryTable().nRows


def find_box(app, containing):
    """A showing window of `app` with a label holding `containing`, and its text."""
    for w in app:
        if w is None or not showing(w):
            continue
        for acc in descendants(w):
            if acc.getRole() == pyatspi.ROLE_LABEL and containing in acc.name:
                return w, acc.name
    return None


def close_entry_dialog(app):
    dialog = window(app, pyatspi.ROLE_DIALOG, ENTRY)
    if dialog is not None:
        press(first(dialog, pyatspi.ROLE_PUSH_BUTTON, "Esci"))
        wait_for(lambda: None if window(app, pyatspi.ROLE_DIALOG, ENTRY) else True, "the entry dialog closing")


def main():
    programs = []
    try:
        run(programs)
    finally:
        a, b = (programs + [None, None])[:2]
        for program in programs:
            if program.poll() is None:
                program.terminate()
                try:
                    program.wait(30)
                except subprocess.TimeoutExpired:
                    program.kill()
        out("exit.a", a.wait() if a else "not started")
        out("exit.b", b.wait() if b else "not started")
        for name, home in (("a", sys.argv[3]), ("b", sys.argv[6])):
            with open(os.path.join(home, "output.txt"), errors="replace") as said:
                for line in said:
                    print(f"{name}: {line.rstrip()}", file=sys.stderr)


def main_window_of(program, name):
    """The copy's main window, or what the box it shows instead says."""
    app = wait_for(lambda: sr.application(program.pid), f"the {name} copy on the accessibility bus")

    def found():
        for w in app:
            if w is None or not showing(w):
                continue
            if w.getRole() == pyatspi.ROLE_FRAME and w.name == "Scadenzario":
                return w
            labels = [acc.name for acc in descendants(w) if acc.getRole() == pyatspi.ROLE_LABEL and acc.name]
            if labels:
                out(f"start_box.{name}", " ".join(labels))
        return None

    return app, wait_for(found, f"the {name} copy's main window")


def run(programs):
    # One desktop started after the other, as people come in.
    programs.append(start(*sys.argv[1:4]))
    app_a, main_a = main_window_of(programs[0], "first")
    programs.append(start(*sys.argv[4:7]))
    app_b, main_b = main_window_of(programs[1], "second")
    table_a = wait_for(lambda: first(main_a, pyatspi.ROLE_TABLE, "Scadenze"), "the first copy's table")
    table_b = wait_for(lambda: first(main_b, pyatspi.ROLE_TABLE, "Scadenze"), "the second copy's table")
    pump(1)
    out("before.b.rows", rows(table_b))

    # An entry through the first copy's entry dialog.
    press(first(main_a, pyatspi.ROLE_PUSH_BUTTON, "Inserisci"))
    dialog = wait_for(lambda: window(app_a, pyatspi.ROLE_DIALOG, ENTRY), "the first copy's entry dialog")
    pump(1)
    fill(dialog, [("Data Scadenza", "15/07/2030"), ("Descrizione", "Luce ufficio"), ("ATTIVO", "250")])
    confirmed = time.monotonic()
    press(first(dialog, pyatspi.ROLE_PUSH_BUTTON, "Conferma"))
    wait_for(lambda: True if rows(table_b) == 1 else None, "the entry in the second copy", seconds=10)
    out("seen_within_s", "1" if time.monotonic() - confirmed < 1.0 else f"{time.monotonic() - confirmed:.2f}")
    close_entry_dialog(app_a)
    pump(0.5)
    sr.read_table(table_b, "b.")

    # The same row modified in both: the second copy's dialog is open first,
    # the first copy confirms, then the second.
    press(first(main_b, pyatspi.ROLE_PUSH_BUTTON, "Modifica"))
    dialog_b = wait_for(lambda: window(app_b, pyatspi.ROLE_DIALOG, ENTRY), "the second copy's entry dialog")
    pump(1)
    fill(dialog_b, [("ATTIVO", "300")])

    press(first(main_a, pyatspi.ROLE_PUSH_BUTTON, "Modifica"))
    dialog_a = wait_for(lambda: window(app_a, pyatspi.ROLE_DIALOG, ENTRY), "the first copy's entry dialog again")
    pump(1)
    fill(dialog_a, [("ATTIVO", "400")])
    press(first(dialog_a, pyatspi.ROLE_PUSH_BUTTON, "Conferma"))
    pump(0.5)
    close_entry_dialog(app_a)
    pump(1.5)  # the second copy hears of it, and keeps its dialog's row as the user left it
    out("b.dialog_attivo", fields_of(dialog_b)["ATTIVO"].queryText().getText(0, -1))

    press(first(dialog_b, pyatspi.ROLE_PUSH_BUTTON, "Conferma"))
    box, text = wait_for(lambda: find_box(app_b, "non è stata registrata"), "the second copy's refusal")
    out("b.refusal", text)
    buttons = [acc for acc in descendants(box) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(acc)]
    press(buttons[0])
    wait_for(lambda: None if find_box(app_b, "non è stata registrata") else True, "the refusal closing")
    close_entry_dialog(app_b)
    pump(1.5)
    sr.read_table(table_b, "b.after.")
    sr.read_table(table_a, "a.after.")


if __name__ == "__main__":
    main()
