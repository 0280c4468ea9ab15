#!/usr/bin/env python3
"""Audits the web bundle with Lighthouse (npm lighthouse, pinned by tools/lighthouse/
package-lock.json) in its mobile profile, on Debian's Chromium, against nginx serving the bundle
as deploy/nginx.conf says (tools/serve_dist.py). A benchmark, not a test: it prints the four
scores and the main figures and writes the full report as HTML and JSON.

    tools/lighthouse.py --bundle build-web/bundle/shoe-runner-1.0.0-web \\
        --lighthouse build/lighthouse/node_modules/.bin/lighthouse --out build/lighthouse/report
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import serve_dist  # noqa: E402
import web_browser  # noqa: E402

FIGURES = [("first-contentful-paint", "first contentful paint"),
           ("largest-contentful-paint", "largest contentful paint"),
           ("total-blocking-time", "total blocking time"),
           ("cumulative-layout-shift", "cumulative layout shift"),
           ("speed-index", "speed index"),
           ("total-byte-weight", "bytes sent")]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--lighthouse", required=True, help="the lighthouse program (npm)")
    ap.add_argument("--out", required=True, help="report path without extension")
    ap.add_argument("--prefix", help="nginx's folder (default: beside the report)")
    o = ap.parse_args()
    chromium = web_browser.chromium_path()
    if not chromium:
        sys.exit("lighthouse: no chromium (tools/install-deps.sh web installs it)")
    os.makedirs(os.path.dirname(os.path.abspath(o.out)), exist_ok=True)
    server = serve_dist.Nginx(o.bundle, o.prefix or os.path.join(os.path.dirname(o.out), "nginx"))
    flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--disable-dev-shm-usage"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    profile = tempfile.mkdtemp(prefix="shoe-runner-lighthouse-")
    flags.append("--user-data-dir=" + profile)
    try:
        subprocess.run([o.lighthouse, server.base + "/", "--chrome-path=" + chromium,
                        "--chrome-flags=" + " ".join(flags), "--output=html", "--output=json",
                        "--output-path=" + o.out, "--quiet"], check=True)
    finally:
        server.close()
    with open(o.out + ".report.json") as f:
        report = json.load(f)
    print("Lighthouse %s, %s profile, %s" % (report["lighthouseVersion"],
                                             report["configSettings"]["formFactor"],
                                             report["environment"]["hostUserAgent"]))
    for key, category in report["categories"].items():
        print("  %-16s %3d" % (category["title"], round(100 * (category["score"] or 0))))
    for key, label in FIGURES:
        audit = report["audits"][key]
        print("  %-26s %s" % (label, audit.get("displayValue", "")))
    # The main thread's long tasks as Lighthouse reckons them (on its slower processor), from
    # the first paint on: the ones that make the blocking time.
    fcp = report["audits"]["first-contentful-paint"].get("numericValue", 0)
    tasks = report["audits"].get("long-tasks", {}).get("details", {}).get("items", [])
    listed = sorted((t.get("startTime", 0), t.get("duration", 0), t.get("url", "")) for t in tasks)
    if listed:
        print("  long tasks (start+duration, ms; * before the first contentful paint):")
        for start, duration, url in listed:
            print("    %s%5.0f+%-4.0f %s" % ("*" if start < fcp else " ", start, duration,
                                             url.rsplit("/", 1)[-1]))
    for key in ("errors-in-console", "uses-text-compression", "viewport", "meta-description",
                "color-contrast", "installable-manifest"):
        audit = report["audits"].get(key)
        if audit and audit.get("score") is not None and audit["score"] < 1:
            print("  not passed: %s (%s)" % (audit["title"], audit.get("displayValue", "")))
    print("report: %s.report.html" % o.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
