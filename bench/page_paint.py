#!/usr/bin/env python3
"""Opens HTML pages in headless Chromium and prints, from the browser's own
performance timeline, when each first showed content and when it was loaded
whole, in milliseconds after the navigation started:

    python3 bench/page_paint.py [--screenshot PNG] PAGE...

One line per page: "<page> fcp_ms=<n> load_ms=<n>". The browser is driven
through its debugging protocol on a pipe, so nothing but the standard
library is needed. Each page gets a fresh browser, so none is helped by the
cache of another.
"""
import json
import os
import subprocess
import sys
import tempfile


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


# The first contentful paint may come after the load event of a small page:
# wait for it, up to a few seconds.
TIMELINE = """new Promise(done => {
  const report = fcp => done(JSON.stringify({
    fcp: fcp, load: performance.getEntriesByType('navigation')[0].loadEventStart}));
  new PerformanceObserver(list => {
    for (const e of list.getEntries())
      if (e.name === 'first-contentful-paint') report(e.startTime);
  }).observe({type: 'paint', buffered: true});
  setTimeout(() => report(null), 5000);
})"""


def measure(page, screenshot=None):
    browser = Browser()
    try:
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        browser.call("Page.enable", session)
        browser.call("Page.navigate", session, url="file://" + os.path.abspath(page))
        browser.wait_event("Page.loadEventFired", session)
        result = browser.call("Runtime.evaluate", session, expression=TIMELINE, awaitPromise=True,
                              returnByValue=True)
        timeline = json.loads(result["result"]["value"])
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
    if len(argv) > 2 and argv[1] == "--screenshot":
        screenshot = argv[2]
        argv = argv[2:]
    for page in argv[1:]:
        t = measure(page, screenshot)
        fcp = "n/a" if t.get("fcp") is None else f"{t['fcp']:.0f}"
        print(f"{page} fcp_ms={fcp} load_ms={t['load']:.0f}", flush=True)


if __name__ == "__main__":
    main(sys.argv)
