#!/usr/bin/env python3
"""The browser page's half of the README's gallery: each gallery script (tests/gallery/*.scn)
played in the page of a 390 x 844 phone at 3 pixels to the point, in headless Chromium, and the
pictures it keeps (its `screenshot NAME` lines) written as PNG files.

    tools/gallery_web.py [--site build-web/site] [--out docs/gallery/phone] [SCRIPT ...]

The page runs the script's fixed frames fast but steady (a picture every few frames, whatever the
clock says), so that the same script gives the same pictures.
"""
import argparse
import base64
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import web_browser  # noqa: E402

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}


class Server:
    def __init__(self, site):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "web_serve.py"), "--site", site, "--port", "0",
             "--quiet"], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("serving "):
            self.process.kill()
            raise RuntimeError("tools/web_serve.py did not start: %r" % line)
        self.base = line.split()[1].rstrip("/")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def play(base, script, out):
    """Plays one script in a fresh browser; returns the names of the pictures written."""
    with web_browser.Browser(width=PHONE["width"], height=PHONE["height"]) as browser:
        page = browser.new_page()
        page.call("Emulation.setDeviceMetricsOverride", PHONE)
        page.navigate("%s/?script=%s&fast&steady&mute" % (base, script))
        result = page.wait_for(web_browser.RUN_ENDED, 900)
        title = page.evaluate("document.title")
        if not result or result.get("code") != 0:
            raise RuntimeError("%s in the page: %s\n  %s" % (
                script, title, "\n  ".join(page.console()[-15:])))
        shots = page.evaluate("shoeRunner.shots || {}")
    written = []
    for name, url in sorted(shots.items()):
        path = os.path.join(out, os.path.basename(name))
        with open(path + ".tmp", "wb") as f:
            f.write(base64.b64decode(url.split(",", 1)[1]))
        os.replace(path + ".tmp", path)
        written.append(path)
    return written


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(PROJECT, "build-web", "site"))
    ap.add_argument("--out", default=os.path.join(PROJECT, "docs", "gallery", "phone"))
    ap.add_argument("scripts", nargs="*", help="default: tests/gallery/*.scn")
    o = ap.parse_args()
    if not os.path.isfile(os.path.join(o.site, "index.html")):
        sys.exit("no browser build in %s (make web-build)" % o.site)
    scripts = o.scripts or sorted(
        os.path.join("tests", "gallery", f)
        for f in os.listdir(os.path.join(PROJECT, "tests", "gallery"))
        if f.endswith(".scn"))
    os.makedirs(o.out, exist_ok=True)
    server = Server(o.site)
    try:
        for script in scripts:
            for path in play(server.base, script, o.out):
                print("gallery: " + os.path.relpath(path, PROJECT))
    finally:
        server.close()


if __name__ == "__main__":
    main()
