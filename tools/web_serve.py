#!/usr/bin/env python3
"""Serves the browser build read-only: the site (build-web/site) at / and the project's tests/
folder at /tests/, so that a page can run a scenario named in its address. Nothing else is
served: no folder listings, no path outside those two folders (.. steps, links that lead out and
encoded slashes are refused), only GET and HEAD.

    tools/web_serve.py [--site build-web/site] [--host 127.0.0.1] [--port 8080] [--timeout 10]

--port 0 takes a free port; the first line printed is always the address being served. Phones on
the network may open many connections at once: the listen queue takes 1024 of them, and a
connection that sends nothing (or stops halfway) for --timeout seconds is closed, so it holds no
thread for longer.
"""
import argparse
import http.server
import os
import posixpath
import socket
import sys
import urllib.parse

# Connections waiting to be accepted (the kernel may cap it at net.core.somaxconn).
LISTEN_BACKLOG = 1024

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".ico": "image/x-icon",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".scn": "text/plain; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".toml": "text/plain; charset=utf-8",
}


def resolve(roots, url_path):
    """The file that url_path names inside one of the roots, or None."""
    path = urllib.parse.urlsplit(url_path).path
    raw_segments = path.split("/")
    segments = [urllib.parse.unquote(s) for s in raw_segments if s != ""]
    for s in segments:
        if s in (".", "..") or "/" in s or "\\" in s or "\0" in s:
            return None
    if not segments:
        segments = ["index.html"]
    for prefix, root in roots:
        if prefix and segments[0] != prefix:
            continue
        rest = segments[1:] if prefix else segments
        if not rest:
            continue
        root_real = os.path.realpath(root)
        candidate = os.path.realpath(os.path.join(root_real, *rest))
        if os.path.commonpath([root_real, candidate]) != root_real:
            return None  # a link that leads out of the folder
        if os.path.isfile(candidate):
            return candidate
        if prefix:
            return None
    return None


def handler_for(roots, connection_timeout):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "shoe-runner-web"
        sys_version = ""
        # Every read and write of the connection; a client that goes quiet is dropped.
        timeout = connection_timeout

        def send_file(self, body):
            file = resolve(roots, self.path)
            if file is None:
                self.send_error(404, "Not found")
                return
            try:
                with open(file, "rb") as f:
                    data = f.read()
            except OSError:
                self.send_error(404, "Not found")
                return
            self.send_response(200)
            kind = TYPES.get(posixpath.splitext(file)[1], "application/octet-stream")
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            if body:
                self.wfile.write(data)

        def do_GET(self):
            self.send_file(True)

        def do_HEAD(self):
            self.send_file(False)

        def refuse(self):
            self.send_error(405, "Read-only")

        do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = refuse

        def log_message(self, fmt, *args):
            if self.server.verbose:
                sys.stderr.write("web_serve: %s\n" % (fmt % args))

    return Handler


def network_addresses():
    """The IPv4 addresses of this machine's network interfaces that another machine on the
    network can reach: none on the loopback or link-local. Read from the interfaces themselves,
    since the host name often maps only to 127.0.1.1."""
    import fcntl
    import ipaddress
    import struct
    siocgifaddr = 0x8915
    found = set()
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for _, name in socket.if_nameindex():
            try:
                answer = fcntl.ioctl(s.fileno(), siocgifaddr,
                                     struct.pack("256s", name.encode()[:15]))
            except OSError:
                continue  # no IPv4 address on this interface
            address = ipaddress.IPv4Address(answer[20:24])
            if not (address.is_loopback or address.is_link_local or address.is_unspecified):
                found.add(address)
    return [str(a) for a in sorted(found)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", default=os.path.join(PROJECT, "build-web", "site"))
    ap.add_argument("--tests", default=os.path.join(PROJECT, "tests"))
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--timeout", type=float, default=10.0,
                    help="seconds a connection may stay silent before it is closed (default 10)")
    ap.add_argument("--quiet", action="store_true", help="no line per request")
    o = ap.parse_args()
    if not os.path.isfile(os.path.join(o.site, "index.html")):
        sys.exit("web_serve: %s has no index.html: run make web-build first" % o.site)
    if not o.timeout > 0:
        sys.exit("web_serve: --timeout must be a number of seconds above 0")
    roots = [("tests", o.tests), ("", o.site)]

    class Server(http.server.ThreadingHTTPServer):
        allow_reuse_address = True
        request_queue_size = LISTEN_BACKLOG
        daemon_threads = True

    try:
        server = Server((o.host, o.port), handler_for(roots, o.timeout))
    except OSError as e:
        sys.exit("web_serve: cannot serve on %s:%d: %s" % (o.host, o.port, e.strerror))
    server.verbose = not o.quiet
    port = server.server_address[1]
    shown = "127.0.0.1" if o.host in ("0.0.0.0", "") else o.host
    print("serving http://%s:%d/ (the game; read-only)" % (shown, port), flush=True)
    if o.host in ("0.0.0.0", ""):
        addresses = network_addresses()
        if not addresses:
            print("  (no network interface has an address a phone could reach)", flush=True)
        for a in addresses:
            print("  on the same network: http://%s:%d/" % (a, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
