#!/usr/bin/env python3
"""`make web HOST=0.0.0.0` names the addresses a phone on the network can reach: those of the
machine's interfaces (as `ip` lists them), never the loopback, whatever the host name maps to."""
import ipaddress
import os
import subprocess
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def interface_addresses():
    """The first IPv4 address of each interface that is neither loopback nor link-local."""
    out = subprocess.run(["ip", "-4", "-o", "addr", "show"], check=True, capture_output=True,
                         text=True).stdout
    first = {}
    for line in out.splitlines():
        fields = line.split()
        address = ipaddress.IPv4Interface(fields[3]).ip
        if not (address.is_loopback or address.is_link_local):
            first.setdefault(fields[1], str(address))
    return set(first.values())


def main():
    server = subprocess.Popen([sys.executable, os.path.join(PROJECT, "tools", "web_serve.py"),
                               "--site", sys.argv[1], "--host", "0.0.0.0", "--port", "0",
                               "--quiet"], stdout=subprocess.PIPE, text=True)
    try:
        lines = [server.stdout.readline().rstrip("\n")]
        want = interface_addresses()
        for _ in range(max(len(want), 1)):
            lines.append(server.stdout.readline().rstrip("\n"))
    finally:
        server.terminate()
        server.wait(timeout=10)
    port = lines[0].split(":")[2].split("/")[0]
    got = {l.split("//")[1].split(":")[0] for l in lines[1:] if "on the same network" in l}
    ok = got == want and not any(a.startswith("127.") for a in got)
    print("printed:\n  " + "\n  ".join(lines))
    print("interfaces: %s (port %s)" % (sorted(want), port))
    print("%d passed, %d failed" % (int(ok), int(not ok)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
