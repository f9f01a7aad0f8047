"""A proxy for the client tests: CONNECT tunnels, and plain http queries in
absolute form ("GET http://127.0.0.1:port/path HTTP/1.1") passed on in
origin form with their header lines; only to 127.0.0.1, other targets are
refused with 403. A few made-up targets get a faulty answer instead (see
CANNED): a refusal, status lines the client must not take, a hang-up and a
proxy that stalls. Logs each request line to the file named second. Writes
its port to the file named first."""
import select
import socket
import sys
import threading
import time

from portfile import write_port

# Answers to "CONNECT <host>:<port>" by host: bytes sent, then whether the
# proxy stalls (10 s, past any deadline of the tests) before hanging up.
CANNED = {
    "auth.invalid": (b"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", False),
    "noblank.invalid": (b"HTTP/1.0\r\n\r\n", False),
    "short.invalid": (b"HTTP/1\n\n", False),
    "long.invalid": (b"HTTP/1.0 200 " + b"x" * 1100, True),
    "hangup.invalid": (b"", False),
    "stall.invalid": (b"", True),
    "noend.invalid": (b"HTTP/1.0 200 Connection established\r\nX-Wait: 1\r\n", True),
}


def pump(a, b):
    try:
        while True:
            r, _, _ = select.select([a, b], [], [], 30)
            if not r:
                break
            for s in r:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    finally:
        a.close()
        b.close()


def forward(c, parts, headers):
    """A plain query in absolute form sent on to its origin server."""
    rest = parts[1][len("http://127.0.0.1:"):]
    port, _, path = rest.partition("/")
    up = socket.create_connection(("127.0.0.1", int(port)))
    up.sendall(("%s /%s %s\r\n" % (parts[0], path, parts[2])).encode() + b"".join(headers) +
               b"\r\n")
    pump(c, up)


def serve(c, log):
    f = c.makefile("rb")
    line = f.readline().decode()
    headers = []
    while True:
        h = f.readline()
        if h in (b"\n", b"\r\n", b""):
            break
        headers.append(h)
    with open(log, "a") as out:
        out.write(line.rstrip("\r\n") + "\n")
    parts = line.split()
    target = parts[1].split("/")[2] if len(parts) > 1 and "://" in parts[1] else \
        parts[1] if len(parts) > 1 else ""
    canned = CANNED.get(target.split(":")[0])
    if canned:
        c.sendall(canned[0])
        if canned[1]:
            time.sleep(10)
        c.close()
        return
    if len(parts) == 3 and parts[1].startswith("http://127.0.0.1:"):
        forward(c, parts, headers)
        return
    if len(parts) < 2 or parts[0] != "CONNECT" or not parts[1].startswith("127.0.0.1:"):
        c.sendall(b"HTTP/1.0 403 Forbidden\r\n\r\n")
        c.close()
        return
    up = socket.create_connection(("127.0.0.1", int(parts[1].split(":")[1])))
    c.sendall(b"HTTP/1.0 200 Connection established\r\nProxy-Agent: test\r\n\r\n")
    pump(c, up)


def main():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    write_port(sys.argv[1], s.getsockname()[1])
    while True:
        c, _ = s.accept()
        threading.Thread(target=serve, args=(c, sys.argv[2]), daemon=True).start()


main()
