#!/usr/bin/env python3
"""Measures the web bundle's start and frames in Debian's headless Chromium, against nginx
serving the bundle as deploy/nginx.conf says (tools/serve_dist.py). A benchmark, not a test.

    tools/web_startup.py --bundle build-web/bundle/shoe-runner-1.0.0-web [--runs 5] [--cpu 4]
    tools/web_startup.py --bundle ... --frames [--levels 2]

The start, each run in a fresh browser (a first visit: nothing cached): the first game frame
drawn, from the navigation's start (the page's shoeRunner.firstFrameMs, read from
performance.now() when the first frame's drawing has been handed to WebGL), the first
contentful and the largest contentful paint, and the main thread's long tasks (over 50 ms) up to
the first frame (--verbose lists them, and the game's own steps of the start, each a task): the longest, and their blocking time (the part of each over 50 ms, as
Lighthouse counts it), and the blocking time of the 3 s after the first frame. --cpu N slows the processor N times, as Lighthouse's mobile profile does
(4).

--frames: the bot plays --levels levels at 60 frames a second, as a person's game runs, and the
page reports each animation frame's work on the main thread (the game's logic and the frame's
drawing calls) and the time between animation frames.
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import serve_dist  # noqa: E402
import web_browser  # noqa: E402

# Noted from the page's first moment, before any of its own script runs.
OBSERVE = """
globalThis.__start = {longTasks: [], lcp: 0, fcp: 0};
new PerformanceObserver((l) => { for (const e of l.getEntries())
    __start.longTasks.push([e.startTime, e.duration]); }).observe({type: "longtask", buffered: true});
new PerformanceObserver((l) => { for (const e of l.getEntries()) __start.lcp = e.startTime; })
    .observe({type: "largest-contentful-paint", buffered: true});
new PerformanceObserver((l) => { for (const e of l.getEntries())
    if (e.name === "first-contentful-paint") __start.fcp = e.startTime; })
    .observe({type: "paint", buffered: true});
"""


def start_once(base, cpu):
    with web_browser.Browser() as browser:
        page = browser.new_page()
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": OBSERVE})
        if cpu > 1:
            page.call("Emulation.setCPUThrottlingRate", {"rate": cpu})
        page.navigate(base + "/")
        first = page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 60)
        if not first:
            raise web_browser.BrowserError("no first frame in 60 s")
        time.sleep(3.0)  # the frames after the first, and the observers' last entries
        s = page.evaluate("__start")
        steps = page.evaluate("shoeRunner.startSteps || []")
    tasks = [(t, d) for t, d in s["longTasks"] if t <= first]
    later = [(t, d) for t, d in s["longTasks"] if t > first]
    return {"first": first, "fcp": s["fcp"], "lcp": s["lcp"],
            "longest": max((d for _, d in tasks), default=0),
            "blocking": sum(d - 50 for _, d in tasks), "tasks": len(tasks),
            "later": sum(d - 50 for _, d in later),
            "list": " ".join("%.0f+%.0f" % (t, d) for t, d in tasks),
            "laterList": " ".join("%.0f+%.0f" % (t, d) for t, d in later),
            "stepList": " ".join("%s %.0f+%.1f" % (n, t, d) for n, t, d in steps)}


def frames(base, levels):
    with web_browser.Browser() as browser:
        page = browser.new_page()
        page.navigate(base + "/?autoplay&levels=%d&fresh&seed=7&mute" % levels)
        result = page.wait_for(web_browser.RUN_ENDED, 60 * levels + 120)
    if not result or result.get("code") != 0:
        raise web_browser.BrowserError("the bot's run did not end well: %r" % result)
    return result["stats"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpu", type=float, default=1, help="processor slow-down (Lighthouse: 4)")
    ap.add_argument("--frames", action="store_true", help="the frames of a bot's run instead")
    ap.add_argument("--levels", type=int, default=2)
    ap.add_argument("--verbose", action="store_true", help="every long task of the start")
    o = ap.parse_args()
    prefix = tempfile.mkdtemp(prefix="shoe-runner-startup-")
    server = serve_dist.Nginx(o.bundle, prefix)
    try:
        if o.frames:
            for _ in range(o.runs):
                s = frames(server.base, o.levels)
                print("%d frames: work median %.2f ms, 99th percentile %.2f ms (logic median %.3f "
                      "ms); between frames median %.1f ms, 99th percentile %.1f ms, %d over 25 ms"
                      % (s["frames"], s["workMedian"], s["workP99"], s["logicMedian"],
                         s["intervalMedian"], s["intervalP99"], s["intervalsLong"]))
            return 0
        rows = []
        for _ in range(o.runs):
            r = start_once(server.base, o.cpu)
            rows.append(r)
            print("first frame %5.0f ms  FCP %5.0f ms  LCP %5.0f ms  long tasks %d, longest "
                  "%4.0f ms, blocking %5.0f ms; in the 3 s after the first frame %4.0f ms" % (
                      r["first"], r["fcp"], r["lcp"], r["tasks"], r["longest"], r["blocking"],
                      r["later"]))
            if o.verbose:
                print("  long tasks (start+duration, ms): %s | after the first frame: %s" % (
                    r["list"], r["laterList"]))
                print("  the start's steps (name start+duration, ms): %s" % r["stepList"])
        if len(rows) > 1:
            med = {k: statistics.median(r[k] for r in rows) for k in rows[0]
                   if not k.endswith("ist")}
            print("median: first frame %.0f ms, FCP %.0f ms, LCP %.0f ms, longest task %.0f ms, "
                  "blocking %.0f ms" % (med["first"], med["fcp"], med["lcp"], med["longest"],
                                        med["blocking"]))
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
