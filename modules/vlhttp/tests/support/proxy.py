"""A CONNECT proxy for the client tests: tunnels to 127.0.0.1 only and
refuses other targets with 403; logs each CONNECT line to the file named
second. Writes its port to the file named first."""
import os
import select
import socket
import sys
import threading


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


def serve(c, log):
    f = c.makefile("rb")
    line = f.readline().decode()
    while True:
        h = f.readline()
        if h in (b"\n", b"\r\n", b""):
            break
    with open(log, "a") as out:
        out.write(line)
    parts = line.split()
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
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write("%d\n" % s.getsockname()[1])
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    while True:
        c, _ = s.accept()
        threading.Thread(target=serve, args=(c, sys.argv[2]), daemon=True).start()


main()
