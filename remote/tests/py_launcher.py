#!/usr/bin/env python3
"""A launcher server written apart from the system, as the login protocol
describes it: it takes one connection on 127.0.0.1, asks a bare "PASS?",
checks the client's answer with Python's own hmac (HMAC-MD5 keyed by its
challenge over the context, two challenge bytes chosen by the lengths and
the password), accepts settings lines and on START runs `vorla -ra` on the
connection. Every line it receives goes to LOG.

Usage: py_launcher.py PORTFILE LOG CONTEXT PASSWORD
"""
import hashlib
import hmac
import os
import socket
import subprocess
import sys


def main(portfile, log, context, password):
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    # the port file made new and its one line written in one write: the
    # test reads it once the line's end is there
    fd = os.open(portfile, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    os.write(fd, b"%d\n" % srv.getsockname()[1])
    os.close(fd)
    conn, _ = srv.accept()
    srv.close()
    reader = conn.makefile("rb")
    logf = open(log, "w")
    challenge = None
    while True:
        line = reader.readline().decode().rstrip("\n")
        logf.write(line + "\n")
        logf.flush()
        if line.startswith("USE "):
            conn.sendall(b"PASS?\n" if line[4:] == context else b"no such context\n")
        elif line == "HASH":
            challenge = os.urandom(16)
            conn.sendall(b"OK " + challenge.hex().encode() + b"\n")
        elif line.startswith("PASS "):
            text = "%s%02x%02x%s" % (context, challenge[len(context) % 16],
                                     challenge[len(password) % 16], password)
            want = hmac.new(challenge, text.encode(), hashlib.md5).hexdigest()
            conn.sendall(b"OK\n" if line[5:] == want else b"bad password\n")
        elif line == "START":
            subprocess.call(["vorla", "-ra"], stdin=conn.fileno(), stdout=conn.fileno())
            return
        elif line == "":
            return
        else:
            conn.sendall(b"OK\n")


if __name__ == "__main__":
    main(*sys.argv[1:5])
