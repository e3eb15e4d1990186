#!/usr/bin/python3
# The desktop's own screen reader, Orca, listening to the program while a
# day's work is done on it from the keyboard alone. Run inside a session bus
# (dbus-run-session) on an X display with a window manager:
#
#   orca_day.py PROGRAM FOLDER TASKS
#
# It starts the accessibility bus, speech-dispatcher with its dummy output
# module and Orca with its debug log, then the program. TASKS is a file of
# tasks, one a line: "name<TAB>keys<TAB>text[<TAB>seconds]", keys separated
# by blanks as xdotool names them. For each task it presses the keys and
# waits until Orca says the text (or the seconds pass, 20 unless given, from
# the last key), then prints "name<TAB>what Orca said", the utterances joined
# by " | ". FOLDER holds the settings and the logs.
#
# Run as "orca_day.py --orca LOG PREFS" it is Orca itself, its debug log
# written line by line and at the level that holds what it speaks.
import os
import re
import signal
import subprocess
import sys
import time

# "SPEECH OUTPUT: 'text' {voice}" (or "[{voice}]"): the text only. Say-all logs each piece it
# reads as "SAY ALL: [object] 'text' (offsets)", or, for a line of a page,
# "SAY ALL: [object] 'line" with the rest on the next log line.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:[{\[].*)?$|SAY ALL: \[.*?\] '(.*?)(?:' \(\d+-\d+, current: -?\d+\))?$")


def run_orca(log, prefs):
    import types
    from orca import debug, settings

    class LineLog(types.ModuleType):
        def __setattr__(self, key, value):
            if key == "debugLevel":
                value = max(value, debug.LEVEL_INFO)  # what is spoken, not every event
            elif key == "debugFile" and value is not None:
                value.close()
                value = open(log, "w", buffering=1, encoding="utf-8")
            super().__setattr__(key, value)

    debug.__class__ = LineLog
    settings.enableKeyEcho = False  # the keys pressed are not the answers
    # A page is not read out whole as it loads: the tasks read it by its table.
    settings.sayAllOnLoad = False
    settings.enableBraille = False
    sys.argv = ["orca", "--debug-file", log, "-u", prefs]
    launcher = {"__name__": "orca_launcher"}
    with open("/usr/bin/orca", encoding="utf-8") as f:
        exec(compile(f.read(), "/usr/bin/orca", "exec"), launcher)
    # The one on this session bus; another user session's Orca is not ours to stop.
    launcher["otherOrcas"] = lambda: []
    sys.exit(launcher["main"]())


def joined(utterances):
    """Orca's utterances (a cell each, ending in a full stop) as one text."""
    return " | ".join(utterances).replace(". | ", " ").replace(" | ", " ")


class Speech:
    """What Orca says, read from its log as it is written."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""

    def _new(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                data = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return []
        data = self.partial + data
        lines = data.split("\n")
        self.partial = lines.pop()
        return [m.group(1) if m.group(1) is not None else m.group(2)
                for m in (SPOKEN.search(line) for line in lines) if m]

    def skip(self):
        self._new()

    def until(self, text, seconds, quiet=1.0):
        """The utterances until together they hold the text, and the rest of that burst."""
        heard = []
        deadline = time.monotonic() + seconds
        found_at = None
        while time.monotonic() < deadline:
            new = self._new()
            heard += new
            if found_at is None and text and text in joined(heard):
                found_at = time.monotonic()
            if found_at is not None and time.monotonic() - found_at > quiet:
                break
            time.sleep(0.1)
        return heard


def set_browser(home, profile):
    """Chromium, open to the screen reader, as the desktop's browser for pages."""
    applications = os.path.join(home, ".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    flags = (
        "--force-renderer-accessibility --no-first-run --no-default-browser-check --password-store=basic"
        " --disable-features=Translate"
    )
    if os.geteuid() == 0:
        flags += " --no-sandbox"  # it refuses to start as root otherwise
    with open(os.path.join(applications, "day-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Browser\nMimeType=text/html;\n"
                f"Exec=chromium {flags} --user-data-dir={profile} %U\n")
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/html=day-browser.desktop\n")


def window_manager_settings(folder):
    """openbox's settings without its Alt+Shift+arrow keys."""
    with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as f:
        rc = f.read()
    rc = re.sub(r'<keybind key="S-A-(?:Left|Right|Up|Down)">.*?</keybind>', "", rc, flags=re.S)
    path = os.path.join(folder, "openbox-rc.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(rc)
    return path


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False, timeout=30)


def main():
    if sys.argv[1] == "--orca":
        run_orca(sys.argv[2], sys.argv[3])
        return
    program, folder, tasks_file = sys.argv[1:4]
    home = os.path.join(folder, "home")
    runtime = os.path.join(folder, "run")
    config = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(config, exist_ok=True)
    os.makedirs(os.path.join(runtime, "speech-dispatcher"), exist_ok=True)
    os.makedirs(os.path.join(folder, "prefs"), exist_ok=True)
    os.chmod(runtime, 0o700)
    with open(os.path.join(config, "speechd.conf"), "w") as f:
        # The dummy module speaks nothing; its sound goes to libao's null device.
        f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n')
    with open(os.path.join(home, ".libao"), "w") as f:
        f.write("default_driver=null\n")
    browser_profile = os.path.join(folder, "browser")
    set_browser(home, browser_profile)
    socket = os.path.join(runtime, "speech-dispatcher", "speechd.sock")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_RUNTIME_DIR=runtime,
               SPEECHD_ADDRESS="unix_socket:" + socket)
    log = os.path.join(folder, "orca.log")
    started = []

    def close_browser():
        # The browser the program opened is the desktop's, not a child of ours:
        # found by the profile it was given.
        mark = ("--user-data-dir=" + browser_profile).encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if mark in f.read().split(b"\0"):
                        os.kill(int(pid), signal.SIGTERM)
            except (OSError, ValueError):
                pass
        time.sleep(1)

    def start(args, **kw):
        p = subprocess.Popen(args, env=kw.pop("env", env), stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=subprocess.STDOUT, **kw)
        started.append(p)
        return p

    try:
        start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        start(["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", socket, "-C", config, "-L", folder])
        time.sleep(1)
        speech = Speech(log)
        with open(os.path.join(folder, "orca.out"), "w") as out:
            start(["/usr/bin/python3", os.path.abspath(__file__), "--orca", log, os.path.join(folder, "prefs")],
                  stdout=out)
        # Orca moves between a web page's table cells with Alt+Shift and the
        # arrows, which openbox's own settings keep for moving windows between
        # desktops: a window manager without them takes its place.
        start(["openbox", "--replace", "--config-file", window_manager_settings(folder)])
        heard = speech.until("Lettore schermo attivo", 60, quiet=2)
        if not heard:
            print("missing\tOrca speaking", flush=True)
            return
        program_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        app = start([program], env=program_env)
        print("start\t" + " | ".join(speech.until("Inserisci", 120, quiet=2)), flush=True)
        with open(tasks_file, encoding="utf-8") as f:
            tasks = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        for name, keys, text, *limit in tasks:
            speech.skip()
            pressed = keys.split()
            for i, key in enumerate(pressed):
                xdotool("key", "--clearmodifiers", key)
                if i + 1 < len(pressed):
                    time.sleep(0.4)
            print(f"{name}\t" + " | ".join(speech.until(text, float(limit[0]) if limit else 20)), flush=True)
        # The browser first: Alt+F4 must reach the program's window.
        close_browser()
        xdotool("search", "--onlyvisible", "--name", "^Scadenzario$", "windowactivate", "--sync", "key", "alt+F4")
        try:
            print(f"exit\t{app.wait(20)}", flush=True)
        except subprocess.TimeoutExpired:
            print("exit\tstill running", flush=True)
    finally:
        close_browser()
        for p in reversed(started):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()


if __name__ == "__main__":
    main()
