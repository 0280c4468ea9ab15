#!/usr/bin/env python3
"""A small driver of Debian's Chromium for the browser build, over the DevTools protocol on a
pipe (--remote-debugging-pipe): no browser download, no WebSocket library, no npm.

As a program it opens a page and prints its title once a run has ended, as the tests read it:

    tools/web_browser.py 'http://127.0.0.1:8080/?script=tests/scenarios/level/win_next.scn&fast'

As a module (tests/web/browser_test.py) it opens pages, runs script in them, synthesises touch
and mouse input, hides and shows the window and takes screenshots.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM_CANDIDATES = ("chromium", "chromium-browser", "google-chrome")


def chromium_path():
    for name in CHROMIUM_CANDIDATES:
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(RuntimeError):
    pass


class Browser:
    """One headless Chromium with a fresh profile, ended (and its profile removed) on close."""

    def __init__(self, extra_flags=(), width=540, height=960):
        exe = chromium_path()
        if not exe:
            raise BrowserError("no chromium found (tools/install-deps.sh web installs it)")
        self.profile = tempfile.mkdtemp(prefix="shoe-runner-chromium-")
        flags = [
            "--headless=new",
            # WebGL 2 in software, where the machine has no GPU.
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--disable-dev-shm-usage",
            # Nothing but the page talks to the network.
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-first-run", "--no-default-browser-check", "--disable-extensions",
            "--autoplay-policy=no-user-gesture-required",
            "--window-size=%d,%d" % (width, height),
            "--user-data-dir=" + self.profile,
            "--remote-debugging-pipe",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        flags += list(extra_flags)
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([exe] + flags + ["about:blank"], preexec_fn=wire,
                                        pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=self._log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []

    # --- the protocol ---
    def send(self, method, params=None, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        try:
            os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise BrowserError("chromium has ended: " + self.output()[-2000:])
        return self._next_id

    def _read_one(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise BrowserError("chromium did not answer in time")
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("chromium has ended: " + self.output()[-2000:])
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=60):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_one(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise BrowserError("%s: %s" % (method, message["error"].get("message")))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def output(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def new_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})
        return Page(self, target, session["sessionId"])

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except BrowserError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.call("Page.enable")
        self.call("Runtime.enable")

    def call(self, method, params=None, timeout=60):
        return self.browser.call(method, params, self.session, timeout)

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def reload(self):
        self.call("Page.reload", {"ignoreCache": True})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout, every=0.05, on_poll=None):
        """Polls until expression is truthy; its value, or None at the timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            if on_poll:
                on_poll()
            time.sleep(every)
        return None

    def console(self):
        """The page's console lines so far."""
        lines = []
        for e in self.browser.events:
            if e.get("method") == "Runtime.consoleAPICalled" and e.get("sessionId") == self.session:
                args = e["params"].get("args", [])
                lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        return lines

    # --- the window ---
    def _window(self):
        return self.browser.call("Browser.getWindowForTarget", {"targetId": self.target})["windowId"]

    def set_window_state(self, state):
        self.browser.call("Browser.setWindowBounds",
                          {"windowId": self._window(), "bounds": {"windowState": state}})

    def hide(self):
        self.set_window_state("minimized")

    def show(self):
        self.set_window_state("normal")

    def screenshot_png(self):
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])

    # --- input, in CSS pixels of the viewport ---
    def touch(self, kind, x, y):
        """kind: touchStart, touchMove, touchEnd."""
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def mouse(self, kind, x, y):
        """kind: mousePressed, mouseMoved, mouseReleased (left button)."""
        params = {"type": kind, "x": x, "y": y, "button": "left",
                  "buttons": 1 if kind != "mouseReleased" else 0}
        if kind != "mouseMoved":
            params["clickCount"] = 1
        self.call("Input.dispatchMouseEvent", params)

    def viewport(self):
        return self.evaluate("[innerWidth, innerHeight]")


RUN_ENDED = "globalThis.shoeRunner && shoeRunner.result ? shoeRunner.result : null"


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        sys.exit("usage: tools/web_browser.py URL   (prints the title once the run has ended)")
    with Browser() as browser:
        page = browser.new_page()
        page.navigate(sys.argv[1])
        result = page.wait_for(RUN_ENDED, 600)
        for line in page.console():
            print("console: " + line, file=sys.stderr)
        title = page.evaluate("document.title")
        print(title)
        sys.exit(0 if result and result.get("code") == 0 else 1)


if __name__ == "__main__":
    main()
