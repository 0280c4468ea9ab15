#!/usr/bin/env python3
"""Serves the web bundle with Debian's nginx on deploy/nginx.conf, as the user, with a prefix of
its own (no system service, nothing written outside the prefix). The bundle is copied under a
sub-path, as a host may put it.

    tools/serve_dist.py --bundle build-web/bundle/shoe-runner-1.0.0-web --prefix build/nginx \\
        [--port 8090] [--sub-path games/shoe-runner]

prints "serving http://127.0.0.1:PORT/SUB-PATH/" and runs until stopped. Tests use Nginx().
"""
import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER_BLOCK = os.path.join(PROJECT, "deploy", "nginx.conf")
MODULES = "/usr/lib/nginx/modules"
MIME_TYPES = "/etc/nginx/mime.types"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Nginx:
    """nginx on the bundle, until close(): `base` is the bundle's address."""

    def __init__(self, bundle, prefix, port=0, sub_path="games/shoe-runner", host="127.0.0.1"):
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        if not os.path.exists(nginx):
            raise RuntimeError("nginx is missing (tools/install-deps.sh web installs it)")
        module = os.path.join(MODULES, "ngx_http_brotli_static_module.so")
        if not os.path.exists(module):
            raise RuntimeError("%s is missing (libnginx-mod-http-brotli-static)" % module)
        if not os.path.isfile(os.path.join(bundle, "index.html")):
            raise RuntimeError("%s holds no bundle (make web-bundle makes it)" % bundle)
        self.prefix = os.path.abspath(prefix)
        www = os.path.join(self.prefix, "www")
        shutil.rmtree(www, ignore_errors=True)
        shutil.copytree(bundle, os.path.join(www, sub_path))
        for d in ("tmp", "logs"):
            os.makedirs(os.path.join(self.prefix, d), exist_ok=True)
        self.port = port or free_port()
        with open(SERVER_BLOCK) as f:
            site = f.read()
        site = re.sub(r"^(\s*)listen 8080;$", r"\g<1>listen %s:%d;" % (host, self.port), site,
                      count=1, flags=re.M)
        site = re.sub(r"^\s*listen \[::\]:8080;\n", "", site, count=1, flags=re.M)
        site = re.sub(r"^(\s*)root /var/www/shoe-runner;$", r"\g<1>root %s;" % www, site,
                      count=1, flags=re.M)
        with open(os.path.join(self.prefix, "site.conf"), "w") as f:
            f.write(site)
        tmp = os.path.join(self.prefix, "tmp")
        conf = os.path.join(self.prefix, "nginx.conf")
        with open(conf, "w") as f:
            f.write("\n".join([
                "# Written by tools/serve_dist.py: deploy/nginx.conf in a prefix of its own.",
                "load_module %s;" % module,
                # Started by root, nginx would hand its worker to nobody, who may not read a
                # prefix under a private folder: the worker stays the user who started it.
                "user root;" if os.geteuid() == 0 else "",
                "worker_processes 1;",
                "pid %s/nginx.pid;" % self.prefix,
                "error_log %s/logs/error.log;" % self.prefix,
                "events { worker_connections 64; }",
                "http {",
                "    include %s;" % MIME_TYPES,
                "    default_type application/octet-stream;",
                "    access_log %s/logs/access.log;" % self.prefix,
                "    sendfile on;",
                "    client_body_temp_path %s/body;" % tmp,
                "    proxy_temp_path %s/proxy;" % tmp,
                "    fastcgi_temp_path %s/fastcgi;" % tmp,
                "    uwsgi_temp_path %s/uwsgi;" % tmp,
                "    scgi_temp_path %s/scgi;" % tmp,
                "    include %s/site.conf;" % self.prefix,
                "}", ""]))
        self.process = subprocess.Popen(
            [nginx, "-p", self.prefix, "-c", conf, "-e", "%s/logs/error.log" % self.prefix,
             "-g", "daemon off;"], stdin=subprocess.DEVNULL)
        self.base = "http://%s:%d/%s" % (host, self.port, sub_path.strip("/"))
        deadline = time.monotonic() + 10
        while True:
            try:
                urllib.request.urlopen(self.base + "/", timeout=2).read()
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    with open(os.path.join(self.prefix, "logs", "error.log")) as f:
                        raise RuntimeError("nginx did not start:\n" + f.read()[-2000:])
                time.sleep(0.05)

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGQUIT)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--port", type=int, default=8090)
    ap.add_argument("--sub-path", default="games/shoe-runner")
    o = ap.parse_args()
    try:
        server = Nginx(o.bundle, o.prefix, o.port, o.sub_path)
    except RuntimeError as e:
        sys.exit("serve_dist: %s" % e)
    print("serving %s/" % server.base, flush=True)
    try:
        server.process.wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
