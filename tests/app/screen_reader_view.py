#!/usr/bin/python3
# Starts the program and reads it as a screen reader does, through the
# desktop's accessibility bus: run it inside a session bus (dbus-run-session)
# on an X display with a window manager. It drives the program with xdotool
# and prints what it finds, one "key<TAB>value" a line, for the test that
# started it to judge.
#
#   screen_reader_view.py PROGRAM
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def out(key, value):
    print(f"{key}\t{value}", flush=True)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False, timeout=30)


def pump(seconds):
    """Lets events from the program arrive for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.02)


def wait_for(find, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the program is still making its windows
            found = None
        if found is not None:
            return found
        pump(0.2)
    out("missing", what)
    raise SystemExit(2)


def descendants(acc, skip_tables=True):
    for child in acc:
        if child is None:
            continue
        yield child
        if skip_tables and child.getRole() == pyatspi.ROLE_TABLE:
            continue
        yield from descendants(child, skip_tables)


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def click(acc):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, role, name):
    for w in app:
        if w is not None and w.getRole() == role and w.name == name and showing(w):
            return w
    return None


def first(root, role, name=None):
    for acc in descendants(root):
        if acc.getRole() == role and (name is None or acc.name == name):
            return acc
    return None


def read_table(table, prefix):
    t = table.queryTable()
    out(f"{prefix}rows", t.nRows)
    out(f"{prefix}columns", t.nColumns)
    for c in range(t.nColumns):
        header = t.getColumnHeader(c)
        out(f"{prefix}header.{c}", header.name if header else "")
    for r in range(t.nRows):
        for c in range(t.nColumns):
            out(f"{prefix}cell.{r}.{c}", t.getAccessibleAt(r, c).name)
    footer = first(table, pyatspi.ROLE_FOOTER) or next(
        (child for child in table if child is not None and child.getRole() == pyatspi.ROLE_FOOTER), None)
    for item in footer or []:
        out(f"{prefix}sum.{item.description}", item.name)


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([sys.argv[1]], env=env)
    try:
        read(program)
    finally:
        if program.poll() is None:
            xdotool("search", "--sync", "--onlyvisible", "--name", "^Scadenzario$", "windowactivate", "--sync")
            xdotool("key", "alt+F4")
            try:
                program.wait(20)
            except subprocess.TimeoutExpired:
                program.kill()
        out("exit", program.wait())


def read(program):
    app = wait_for(lambda: application(program.pid), "the program on the accessibility bus")
    main_window = wait_for(lambda: window(app, pyatspi.ROLE_FRAME, "Scadenzario"), "the main window")
    pump(1)

    for acc in descendants(main_window):
        if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(acc):
            out("button", acc.name)
    link = first(main_window, pyatspi.ROLE_LINK)
    out("link", link.name.strip() if link else "")
    for acc in descendants(main_window):
        if acc.getRole() == pyatspi.ROLE_LABEL and showing(acc):
            out("label", acc.name)

    table = wait_for(lambda: first(main_window, pyatspi.ROLE_TABLE, "Scadenze"), "the register's table")
    read_table(table, "")

    # Into the register with the mouse, then one row down with the keyboard,
    # listening to what the program tells of the focus.
    told = []

    def on_focus(event):
        if event.detail1 == 1:
            told.append(event.source)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    t = table.queryTable()
    click(t.getAccessibleAt(0, 1))
    pump(1)
    del told[:]
    xdotool("key", "Down")
    pump(2)
    out("selected_rows", ",".join(str(r) for r in t.getSelectedRows()))
    cells = [acc for acc in told if acc.getRole() == pyatspi.ROLE_TABLE_CELL]
    if cells:
        out("told_focus", cells[-1].name)
        out("told_focus_row", t.getRowAtIndex(cells[-1].getIndexInParent()))
    for c in range(t.nColumns):
        if t.getAccessibleAt(1, c).getState().contains(pyatspi.STATE_FOCUSED):
            out("focused_cell", f"1.{c}")

    # The entry dialog: opened with its button, filled in from the keyboard,
    # each field read by the caption that names it.
    click(first(main_window, pyatspi.ROLE_PUSH_BUTTON, "Inserisci"))
    dialog = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, "INSERIMENTO/MODIFICA SCADENZA"), "the entry dialog")
    pump(1)
    fields = {acc.name.strip(): acc for acc in descendants(dialog)
              if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and showing(acc)}
    for name, typed in [("Data Scadenza", "15/07/2030"), ("Descrizione", "Bolletta acqua"),
                        ("Num.Doc.", "42"), ("ATTIVO", "1234,5")]:
        if name not in fields:
            out("missing", f"the field {name}")
            continue
        click(fields[name])
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "40", typed)
    pump(1)
    for name, acc in fields.items():
        out(f"field.{name}", acc.queryText().getText(0, -1))
        for relation in acc.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                out(f"labelled_by.{name}", relation.getTarget(0).name.strip())
    click(first(dialog, pyatspi.ROLE_PUSH_BUTTON, "Conferma"))
    pump(1)
    click(wait_for(lambda: first(dialog, pyatspi.ROLE_PUSH_BUTTON, "Esci"), "the dialog's Esci"))
    wait_for(lambda: None if window(app, pyatspi.ROLE_DIALOG, "INSERIMENTO/MODIFICA SCADENZA") else True,
             "the dialog closing")
    pump(1)
    read_table(table, "after.")

    # "Stampa" opens its menu through its own action; its first item opens
    # the print preview, whose page reads as a document.
    stampa = first(main_window, pyatspi.ROLE_PUSH_BUTTON, "Stampa")
    action = stampa.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for name in names:
        out("stampa_action", name)
    # Opened without the mouse, its first item is the current one and is told.
    del told[:]
    if "ShowMenu" in names:
        action.doAction(names.index("ShowMenu"))
    pump(1)
    items = [acc.name for acc in told if acc.getRole() == pyatspi.ROLE_MENU_ITEM]
    out("told_menu_item", items[-1] if items else "")
    xdotool("key", "Return")
    page = wait_for(lambda: next((acc for w in app if w is not None and showing(w)
                                  for acc in descendants(w) if acc.getRole() == pyatspi.ROLE_DOCUMENT_FRAME
                                  and acc.name), None), "the preview's page")
    out("preview_page", page.name)
    for line in page.queryText().getText(0, -1).split("\n"):
        out("preview_line", line)


if __name__ == "__main__":
    main()
