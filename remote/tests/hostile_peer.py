#!/usr/bin/env python3
"""A hostile instance, written apart from the system with its own framing of
the router's 12-byte header (six big-endian 16-bit fields: source,
destination, slot, kind, code, length). Started by a master through
"rcmd:", it prints a banner with a forged descriptor line and terminal
controls, answers the numbering, and then asks the master's node for what
an instance must not get: callbacks it was never handed, a descriptor
beyond the standard streams, files outside the offered directories, an
overlong system-information request, a delete outside. Each answer's
status goes to RESULTS ("name status" lines, then "done"). The master's
own commands are answered with oversized and control-laden texts.

Usage: hostile_peer.sh RESULTS (which prints the banner's first lines)
"""
import struct
import sys

HEADER = struct.Struct(">6H")
REPLY, CONTROL = 0xFFFF, 0xFFFE
inp = sys.stdin.buffer
out = sys.stdout.buffer
me = None
pending = []


def frame(src, dst, slot, kind, code, payload=b""):
    return HEADER.pack(src, dst, slot, kind, code & 0xFFFF, len(payload)) + payload


def send(data):
    out.write(data)
    out.flush()


def recv_exact(n):
    data = b""
    while len(data) < n:
        chunk = inp.read(n - len(data))
        if not chunk:
            sys.exit(0)
        data += chunk
    return data


def recv():
    fields = HEADER.unpack(recv_exact(12))
    payload = recv_exact(fields[5]) if fields[5] else b""
    return fields, payload


def signed(v):
    return v - 65536 if v >= 32768 else v


def ask(slot, kind, code, payload):
    """Sends a question to node 0 and waits for its answer; the master's
    questions that come meanwhile are kept for later."""
    send(frame(me, 0, slot, kind, code, payload))
    while True:
        fields, data = recv()
        if fields[3] == REPLY and fields[2] == slot:
            return signed(fields[4]), data
        pending.append((fields, data))


def answer(fields, data):
    src, _, slot, kind, code, _ = fields
    if kind == CONTROL:
        send(frame(me, src, slot, REPLY, 3))
    elif kind != 0:
        send(frame(me, src, slot, REPLY, 3))
    elif code == 9:
        send(frame(me, src, slot, REPLY, 3, b"B" * 1500 + b"\x1b[2J" + b"C" * 500))
    elif code == 4:
        send(frame(me, src, slot, REPLY, -1, b"no such model\x1b[2J\nJOBS: forged line\x07"))
    else:
        send(frame(me, src, slot, REPLY, 3, b"0\0"))


def attacks(results):
    tests = [
        ("cb", 0, 2, b"2\0cb:0x8048000/0\0"),
        ("sysfd5", 0, 2, b"2\0sysfd:5\0"),
        ("outside_read", 0, 2, b"0\0../secret.txt\0"),
        ("outside_write", 0, 2, b"2\0../created.txt\0"),
        ("absolute", 0, 2, b"0\0/etc/hostname\0"),
        ("link_read", 0, 2, b"0\0link.txt\0"),
        ("sysinfo_long", 0, 9, b"1" * 2048),
        ("delete_outside", 0, 10, b"../victim.txt\0"),
        ("inside", 0, 2, b"2\0inside.txt\0"),
    ]
    slot = 1
    for name, kind, code, payload in tests:
        status, data = ask(slot, kind, code, payload)
        results.write("%s %d\n" % (name, status))
        slot += 1
        if name == "inside" and status == 3:
            stream = int(data.rstrip(b"\0"))
            st, _ = ask(slot, stream, 0, b"written by the peer\n")
            results.write("inside_write %d\n" % st)
            st, _ = ask(slot + 1, stream, 1, b"")
            results.write("inside_close %d\n" % st)
            moves = [
                ("move_out", b"\0inside.txt\0../moved.txt\0"),
                ("move_in", b"\0../victim.txt\0stolen.txt\0"),
                ("move_short", b"\0inside.txt\0"),
                ("move_there", b"\0inside.txt\0inside2.txt\0"),
                ("move_back", b"\0inside2.txt\0inside.txt\0"),
            ]
            for mname, payload in moves:
                slot += 2
                st, data = ask(slot, 0, 11, payload)
                text = data.rstrip(b"\0").decode()
                results.write("%s %d\n%s_code %d\n" % (mname, st, mname, int(text) if text.isdigit() else 0))
    results.write("done\n")
    results.flush()


def main(path):
    global me
    send(b"\x1b[31m*READY*")  # the banner's first lines come from hostile_peer.sh
    results = open(path, "w")
    attacked = False
    while True:
        if pending:
            fields, data = pending.pop(0)
        else:
            fields, data = recv()
        src, dst, slot, kind, code, _ = fields
        if kind == CONTROL and code == 2 and me is None:
            me = dst
        answer(fields, data)
        if kind == 0 and code == 1 and not attacked:
            attacked = True
            attacks(results)


if __name__ == "__main__":
    main(sys.argv[1])
