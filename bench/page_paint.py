#!/usr/bin/env python3
"""Opens HTML pages in headless Chromium and prints, from the browser's own
performance timeline, when each first showed content and when it was loaded
whole, in milliseconds after the navigation started:

    python3 bench/page_paint.py [--screenshot PNG] [--load-timeout S] PAGE...

One line per page: "<page> fcp_ms=<n> load_ms=<n>" (load_ms=n/a when the
page was still loading S seconds after it first showed content). The browser is driven
through its debugging protocol on a pipe, so nothing but the standard
library is needed. Each page gets a fresh browser, so none is helped by the
cache of another.
"""
import json
import os
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, binary=os.environ.get("CHROMIUM", "/usr/lib/chromium/chromium")):
        self.profile = tempfile.mkdtemp(prefix="page_paint.")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The protocol pipe is descriptors 3 (to the browser) and 4 (back).
        command = [binary, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-extensions", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                   "--window-size=1366,768", "about:blank"]
        self.process = subprocess.Popen(
            ["sh", "-c", f'exec "$@" 3<&{to_browser_r} 4>&{from_browser_w}', "sh"] + command,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.environ.get("PAGE_PAINT_LOG", os.devnull), "w"),
            pass_fds=(to_browser_r, from_browser_w))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, method, session):
        while True:
            for i, e in enumerate(self.events):
                if e["method"] == method and e.get("sessionId") == session:
                    del self.events[i]
                    return e
            self.events.append(self._read())

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        subprocess.run(["rm", "-rf", self.profile])


def measure(page, screenshot=None, load_timeout=None):
    """Times from the browser's page lifecycle: navigation start ("init"),
    first contentful paint and the load event, in milliseconds; the paint is
    known as soon as it happens, however long the page then takes to load."""
    browser = Browser()
    try:
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        browser.call("Page.enable", session)
        browser.call("Page.setLifecycleEventsEnabled", session, enabled=True)
        browser.events.clear()
        browser.call("Page.navigate", session, url="file://" + os.path.abspath(page))
        times = {}
        deadline = None if load_timeout is None else time.monotonic() + load_timeout
        while "load" not in times or "firstContentfulPaint" not in times:
            if deadline is not None and "firstContentfulPaint" in times and time.monotonic() > deadline:
                break
            e = browser.wait_event("Page.lifecycleEvent", session)
            name = e["params"]["name"]
            if name == "init":
                times.clear()  # the page's own navigation, not about:blank's
            times.setdefault(name, e["params"]["timestamp"])
        start = times["init"]
        timeline = {"fcp": (times["firstContentfulPaint"] - start) * 1000,
                    "load": (times["load"] - start) * 1000 if "load" in times else None}
        if screenshot:
            import base64
            shot = browser.call("Page.captureScreenshot", session, format="png")
            with open(screenshot, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        return timeline
    finally:
        browser.close()


def main(argv):
    screenshot = None
    load_timeout = None
    args = argv[1:]
    while args and args[0].startswith("--"):
        if args[0] == "--screenshot":
            screenshot = args[1]
        elif args[0] == "--load-timeout":
            load_timeout = float(args[1])
        args = args[2:]
    for page in args:
        t = measure(page, screenshot, load_timeout)
        load = "n/a" if t["load"] is None else f"{t['load']:.0f}"
        print(f"{page} fcp_ms={t['fcp']:.0f} load_ms={load}", flush=True)


if __name__ == "__main__":
    main(sys.argv)
