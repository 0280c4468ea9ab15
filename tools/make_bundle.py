#!/usr/bin/env python3
"""Makes the web bundle from the browser build's site: a self-contained static site that works
from any host and any sub-path, and its two archives.

    tools/make_bundle.py --site build-web/site --version 1.0.0 --icon-tool build-release/make-icon \\
        --out build-release/bundle [--dist dist]

In OUT/shoe-runner-VERSION-web/: index.html, the page's script and style and the game's script
and module under content-hashed names (cached for ever by a host), the web app manifest, the
icons (drawn by make-icon), and the service worker that precaches all of it; a .br and a .gz
beside each text and module file. With --dist, shoe-runner-VERSION-web.zip and .tar.gz of that
folder are written there. Every name in the bundle is relative.
"""
import argparse
import gzip
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tarfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)
SHELL = os.path.join(PROJECT, "platform", "web", "shell")
THEME = "#1b2433"
# The files compressed beside themselves (text and the module); pictures are compressed already.
COMPRESSED = (".html", ".js", ".css", ".wasm", ".webmanifest", ".json", ".txt")
# A fixed time for every archive entry, so the same build gives the same archives.
EPOCH = (2027, 1, 1, 0, 0, 0)


def fail(message):
    sys.exit("make_bundle: " + message)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))


def hashed(name, data):
    stem, ext = os.path.splitext(name)
    return "%s.%s%s" % (stem, digest(data), ext)


def replace_once(text, old, new, where):
    if text.count(old) != 1:
        fail("%s: expected %r once, found it %d times" % (where, old, text.count(old)))
    return text.replace(old, new)


def build_site(site, version, icon_tool, folder):
    files = {}  # name in the bundle -> bytes
    module = read(os.path.join(site, "shoe-runner.wasm"))
    script = read(os.path.join(site, "shoe-runner.js"))
    page_js = read(os.path.join(site, "page.js"))
    page_css = read(os.path.join(site, "page.css"))
    index = read(os.path.join(site, "index.html")).decode()
    names = {"shoe-runner.wasm": hashed("shoe-runner.wasm", module),
             "shoe-runner.js": hashed("shoe-runner.js", script),
             "page.js": hashed("page.js", page_js), "page.css": hashed("page.css", page_css)}
    files[names["shoe-runner.wasm"]] = module
    files[names["shoe-runner.js"]] = script
    files[names["page.js"]] = page_js
    files[names["page.css"]] = page_css

    # Icons, drawn by the game's own icon code.
    icons = [("icon-192.png", 192, False), ("icon-512.png", 512, False),
             ("icon-maskable-512.png", 512, True), ("apple-touch-icon.png", 180, True),
             ("favicon.ico", 32, False)]
    os.makedirs(folder, exist_ok=True)
    for name, size, maskable in icons:
        out = os.path.join(folder, name)
        subprocess.run([icon_tool, str(size), out] + (["--maskable"] if maskable else []),
                       check=True)
        files[name] = read(out)

    manifest = {
        "name": "Shoe Runner",
        "short_name": "Shoe Runner",
        "description": "Steer through the doors that raise your shoe's value, reach the finish "
                       "and fill the shoe closet.",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME,
        "background_color": THEME,
        "icons": [
            {"src": "icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": "icon-maskable-512.png", "sizes": "512x512", "type": "image/png",
             "purpose": "maskable"},
        ],
    }
    files["manifest.webmanifest"] = (json.dumps(manifest, indent=2) + "\n").encode()

    listed = {"script": names["shoe-runner.js"], "module": names["shoe-runner.wasm"],
              "moduleBytes": len(module), "serviceWorker": "sw.js"}
    index = replace_once(
        index, '{"script": "shoe-runner.js", "module": "shoe-runner.wasm"}', json.dumps(listed),
        "index.html")
    index = replace_once(index, 'href="page.css"', 'href="%s"' % names["page.css"], "index.html")
    index = replace_once(index, 'src="page.js"', 'src="%s"' % names["page.js"], "index.html")
    index = replace_once(index, "</title>\n", "</title>\n" + "\n".join([
        '<link rel="manifest" href="manifest.webmanifest">',
        '<link rel="icon" href="favicon.ico" sizes="32x32">',
        '<link rel="icon" href="icon-192.png" type="image/png" sizes="192x192">',
        '<link rel="apple-touch-icon" href="apple-touch-icon.png">']) + "\n", "index.html")
    files["index.html"] = index.encode()

    # The service worker lists every file but itself; its cache is named after their contents.
    precache = ["./"] + sorted(n for n in files if n != "index.html")
    everything = hashlib.sha256()
    for n in sorted(files):
        everything.update(n.encode() + b"\0" + files[n] + b"\0")
    worker = read(os.path.join(SHELL, "sw.js")).decode()
    worker = replace_once(worker, '"__CACHE__"',
                          json.dumps("shoe-runner-%s-%s" % (version, everything.hexdigest()[:12])),
                          "sw.js")
    worker = replace_once(worker, "__FILES__", json.dumps(precache), "sw.js")
    files["sw.js"] = worker.encode()

    brotli = shutil.which("brotli")
    if not brotli:
        fail("brotli is missing (tools/install-deps.sh web installs it)")
    for name in sorted(files):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(files[name])
        if name.endswith(COMPRESSED):
            with open(path + ".gz", "wb") as f:
                with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9,
                                   mtime=0) as z:
                    z.write(files[name])
            subprocess.run([brotli, "-q", "11", "-f", "-o", path + ".br", path], check=True)
    return sorted(os.listdir(folder))


def archives(stage, top, dist, version):
    os.makedirs(dist, exist_ok=True)
    base = os.path.join(dist, "shoe-runner-%s-web" % version)
    entries = sorted(os.listdir(os.path.join(stage, top)))
    tmp = base + ".zip.tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for name in entries:
            info = zipfile.ZipInfo("%s/%s" % (top, name), EPOCH)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, read(os.path.join(stage, top, name)))
    os.replace(tmp, base + ".zip")
    tmp = base + ".tar.gz.tmp"
    with open(tmp, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as gz:
            with tarfile.open(fileobj=gz, mode="w", format=tarfile.PAX_FORMAT) as t:
                for name in [None] + entries:
                    path = top if name is None else "%s/%s" % (top, name)
                    info = tarfile.TarInfo(path)
                    info.mtime, info.uid, info.gid, info.uname, info.gname = 1798761600, 0, 0, "", ""
                    if name is None:
                        info.type, info.mode = tarfile.DIRTYPE, 0o755
                        t.addfile(info)
                    else:
                        data = read(os.path.join(stage, top, name))
                        info.size, info.mode = len(data), 0o644
                        t.addfile(info, io.BytesIO(data))
    os.replace(tmp, base + ".tar.gz")
    return [base + ".zip", base + ".tar.gz"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", required=True, help="the browser build's site (build-web/site)")
    ap.add_argument("--version", required=True)
    ap.add_argument("--icon-tool", required=True, help="the make-icon program")
    ap.add_argument("--out", required=True, help="where the bundle's folder is made")
    ap.add_argument("--dist", help="where the two archives go")
    o = ap.parse_args()
    top = "shoe-runner-%s-web" % o.version
    folder = os.path.join(o.out, top)
    # Made beside and moved into place, so a failed run leaves the last bundle whole.
    partial = folder + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    build_site(o.site, o.version, o.icon_tool, partial)
    shutil.rmtree(folder, ignore_errors=True)
    os.replace(partial, folder)
    print("bundle: %s" % folder)
    if o.dist:
        for path in archives(o.out, top, o.dist, o.version):
            print("bundle: %s (%d bytes)" % (path, os.path.getsize(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
