#!/usr/bin/env python3
"""The development server (tools/web_serve.py) under the load of a room full of phones, on the
loopback only: many connections at once are all answered, and connections that send nothing or
stop halfway are closed after the timeout instead of holding a thread, while others are served.
Every wait is bounded; nothing here measures speed.

    tests/web/web_serve_test.py
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))
SERVE = os.path.join(PROJECT, "tools", "web_serve.py")
BODY = b"<!DOCTYPE html><title>site</title>\n"


def get(port, path="/", timeout=30):
    """The status line and the body of one GET."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(b"GET %s HTTP/1.0\r\nHost: x\r\n\r\n" % path.encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    return head.split(b"\r\n")[0].decode(), body


def closed_by_server(sock, within):
    """True when the server closes `sock` (a read returns nothing) within `within` seconds."""
    sock.settimeout(within)
    try:
        while sock.recv(1024):
            pass  # an answer to half a request; the close follows
        return True
    except socket.timeout:
        return False
    except OSError:
        return True  # reset by the server


def main():
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as site:
        with open(os.path.join(site, "index.html"), "wb") as f:
            f.write(BODY)
        server = subprocess.Popen([sys.executable, SERVE, "--site", site, "--port", "0",
                                   "--quiet", "--timeout", "1"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = server.stdout.readline()
            if not line.startswith("serving "):
                print("FAIL the server did not start: %r %s" % (line, server.stderr.read()))
                return 1
            port = int(line.split()[1].rstrip("/").rsplit(":", 1)[1])

            # 200 clients at once, each connecting before any is answered.
            results = [None] * 200
            start = threading.Barrier(len(results))

            def client(i):
                try:
                    start.wait(timeout=30)
                    results[i] = get(port)
                except (OSError, threading.BrokenBarrierError) as e:
                    results[i] = ("error: %s" % e, b"")

            threads = [threading.Thread(target=client, args=(i,)) for i in range(len(results))]
            for t in threads:
                t.start()
            for t in threads:
                t.join(timeout=60)
            answered = sum(1 for r in results if r and r[0].endswith("200 OK") and r[1] == BODY)
            check(answered == len(results),
                  "200 simultaneous requests all answered (%d were)" % answered)

            # 300 half-open connections: one that sent nothing, the others half a request line.
            # A request meanwhile is served, and the server closes every one of them.
            quiet = []
            for i in range(300):
                s = socket.create_connection(("127.0.0.1", port), timeout=30)
                if i % 2:
                    s.sendall(b"GET / HT")
                quiet.append(s)
            status, body = get(port)
            check(status.endswith("200 OK") and body == BODY,
                  "a request is served beside 300 half-open connections (%s)" % status)
            deadline = time.monotonic() + 30
            still_open = sum(
                1 for s in quiet if not closed_by_server(s, max(0.01, deadline - time.monotonic())))
            check(still_open == 0,
                  "the server closed every half-open connection (%d still open)" % still_open)
            for s in quiet:
                s.close()
            status, body = get(port)
            check(status.endswith("200 OK"), "served again afterwards (%s)" % status)

            # Bad values of the new option are refused with a reason.
            bad = subprocess.run([sys.executable, SERVE, "--site", site, "--port", "0",
                                  "--timeout", "0"], capture_output=True, text=True, timeout=30)
            check(bad.returncode != 0 and "--timeout" in bad.stderr,
                  "--timeout 0 is refused (%d: %s)" % (bad.returncode, bad.stderr.strip()))
        finally:
            server.terminate()
            server.wait(timeout=10)
    print("%d passed, %d failed" % (5 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
