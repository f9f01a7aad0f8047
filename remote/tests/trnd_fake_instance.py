#!/usr/bin/env python3
"""A stand-in instance for the remote launcher library's tests, written apart
from the system with its own framing of the router's 12-byte header (six
big-endian 16-bit fields: source, destination, slot, kind, code, length).
Started through "rcmd:", it prints "*READY*", answers the router's control
messages and the host's commands, and writes what it receives to LOG, one
line per event, so that a test sees each message the library sent.

  files   serves opens (code 2): "data.bin" and "pipe" for reading (5120
          bytes, byte i = i % 251; "pipe" refuses skips as a pipe does),
          "refuse" is refused, any other name is written to (the bytes of
          "shmem:" names are kept in LOG.parms; "nack" refuses its writes).
          A run (code 6) is logged and answered at once.
  orphan  each run announces its event stream; when the host detaches
          the node, the first run's answer goes out, then an event on its
          stream (which the host must no longer deliver), then the other
          runs' answers, and the peer ends.
  asker   once the host has set its default streams, asks the host's node
          for files as an instance may (RW and RO are the host's read-write
          and read-only directories): "name status [text]" lines, then
          "done".

Usage: trnd_fake_instance.py MODE LOG [RW RO]
"""
import select
import struct
import sys

HEADER = struct.Struct(">6H")
REPLY, CONTROL, CLOSE = 0xFFFF, 0xFFFE, 0xFFFF
DATA = bytes(i % 251 for i in range(5120))
inp = sys.stdin.buffer
out = sys.stdout.buffer
me = 1
log = None
streams = {}  # number -> open file record
runs = []  # the pending runs: (asker, slot, event stream)


def frame(src, dst, slot, kind, code, payload=b""):
    return HEADER.pack(src, dst, slot, kind & 0xFFFF, code & 0xFFFF, len(payload)) + payload


def send(data):
    out.write(data)
    out.flush()


def recv(timeout=None):
    if timeout is not None and not select.select([inp], [], [], timeout)[0]:
        return None, None
    head = inp.read(12)
    if len(head) < 12:
        sys.exit(0)
    fields = HEADER.unpack(head)
    payload = inp.read(fields[5]) if fields[5] else b""
    return fields, payload


def note(text):
    log.write(text + "\n")
    log.flush()


def reply(fields, status, payload=b""):
    send(frame(me, fields[0], fields[2], REPLY, status, payload))


def be_double(v):
    return struct.pack(">d", v)


def open_file(fields, payload):
    texts = payload.split(b"\0")
    mode, name = int(texts[0]), texts[1].decode()
    note("open %d %s" % (mode, name))
    if name == "refuse":
        reply(fields, -1, b"no such file here\0")
        return
    number = 7 + len(streams)
    streams[number] = {"name": name, "pos": 0, "data": b"", "write": bool(mode & 2)}
    reply(fields, 3, b"%d\0" % number)


def serve_stream(fields, payload):
    f = streams.get(fields[3])
    if f is None:
        reply(fields, -1, b"no stream\0")
        return
    code = fields[4]
    if code == 1:
        note("close %s" % f["name"])
        if f["name"].startswith("shmem:"):
            with open(log.name + ".parms", "wb") as p:
                p.write(f["data"])
        del streams[fields[3]]
        reply(fields, 3)
    elif f["write"] and code == 0:
        note("write %d" % len(payload))
        if f["name"] == "nack":
            reply(fields, -1, b"Write failed (syncstream).\0")
            return
        f["data"] += payload
        reply(fields, 3)
    elif code == 0:
        note("read")
        part = DATA[f["pos"]:f["pos"] + 2048]
        f["pos"] += len(part)
        reply(fields, 3, part)
    elif code == 2:
        count = struct.unpack(">i", payload)[0]
        note("skip %d" % count)
        if f["name"] == "pipe":
            reply(fields, -1, b"Incorrect option (syncstream).\0")
            return
        f["pos"] = min(len(DATA), f["pos"] + count)
        reply(fields, 3)
    else:
        reply(fields, -1, b"Incorrect option (syncstream).\0")


def start_run(mode, fields, payload):
    texts = payload.split(b"\0")
    rmtid, number, stream, parms = texts[0], texts[1], int(texts[2]), texts[3]
    if parms.startswith(b"!parms-"):
        note("run %s %s ref %s" % (rmtid.decode(), number.decode(), parms.decode()))
    else:
        note("run %s %s inline %d" % (rmtid.decode(), number.decode(), len(payload)))
    if mode == "files":
        reply(fields, 3, b"0\0")
        return
    runs.append((fields[0], fields[2], stream))
    send(frame(me, fields[0], 40, stream, 1, be_double(5.0)))


def orphan_end():
    """The node was detached: the first run's answer, an event on its
    stream, then the answers of the others."""
    asker, slot, stream = runs[0]
    send(frame(me, asker, slot, REPLY, 3, b"0\0"))
    send(frame(me, asker, 41, stream, 2, be_double(42.0)))
    note("stray sent")
    while True:
        fields, _ = recv(timeout=5)
        if fields is None:
            note("stray not answered")
            break
        if fields[3] == REPLY and fields[2] == 41:
            note("stray answered %d" % (fields[4] - 65536 if fields[4] >= 32768 else fields[4]))
            break
    for asker, slot, _ in runs[1:]:
        send(frame(me, asker, slot, REPLY, 3, b"0\0"))
    sys.exit(0)


pending = []


def ask(slot, kind, code, payload=b""):
    """A question to node 0; the host's own messages meanwhile wait."""
    send(frame(me, 0, slot, kind, code, payload))
    while True:
        fields, data = recv()
        if fields[3] == REPLY and fields[2] == slot:
            status = fields[4] - 65536 if fields[4] >= 32768 else fields[4]
            return status, data.rstrip(b"\0")
        pending.append((fields, data))


def open_stream(name, mode, path):
    status, data = ask(50, 0, 2, b"%d\0%s\0" % (mode, path.encode()))
    note("%s %d" % (name, status))
    return int(data) if status == 3 else None


def asks(rw, ro):
    s = open_stream("ro_read", 0, ro + "/ro.txt")
    if s:
        st, data = ask(51, s, 0)
        note("ro_data %d %s" % (st, data.decode()))
        ask(52, s, 1)
    open_stream("ro_write", 2, ro + "/ro2.txt")
    s = open_stream("skip_open", 0, rw + "/data.txt")
    if s:
        st, _ = ask(53, s, 2, struct.pack(">i", 4))
        note("skip %d" % st)
        st, data = ask(54, s, 0)
        note("after_skip %d %s" % (st, data.decode()))
        st, data = ask(55, s, 2, b"\0\4")
        note("skip_short %d %s" % (st, data.decode()))
        ask(56, s, 1)
    s = open_stream("delete_write", 2 | 256, rw + "/del.txt")
    if s:
        st, _ = ask(57, s, 0, b"gone")
        note("delete_written %d" % st)
        ask(58, s, 1)
    s = open_stream("delete_read", 256, rw + "/keep.txt")
    if s:
        ask(59, s, 1)
    s = open_stream("stdin", 0, "sysfd:0")
    if s:
        st, data = ask(60, s, 2, struct.pack(">i", 1))
        note("stdin_skip %d %s" % (st, data.decode()))
        ask(61, s, 1)
    note("done")


def main(mode, path, rw=None, ro=None):
    global me, log
    log = open(path, "w")
    send(b"*READY*")
    asked = False
    while True:
        fields, payload = pending.pop(0) if pending else recv()
        src, dst, slot, kind, code, _ = fields
        if kind == REPLY:
            continue
        if kind == CONTROL:
            if code == 2:
                me = dst
            if code == CLOSE and mode == "orphan" and runs:
                orphan_end()
            reply(fields, 3)
        elif kind != 0:
            serve_stream(fields, payload)
        elif code == 2:
            open_file(fields, payload)
        elif code == 6:
            start_run(mode, fields, payload)
        else:
            reply(fields, 3, b"0\0")
            if mode == "asker" and code == 1 and not asked:
                asked = True
                asks(rw, ro)


if __name__ == "__main__":
    main(*sys.argv[1:])
