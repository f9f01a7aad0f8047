#!/usr/bin/env python3
"""A test peer of the router written apart from it: its own framing of the
12-byte header (six big-endian 16-bit fields: source, destination, slot,
kind, code, length) with struct. It starts the test node program as a root
that attaches every TCP connection, joins it as several child nodes and
replays byte sequences of the wire format against it.

Usage: wire_peer.py ROUTER_NODE
"""
import select
import socket
import struct
import subprocess
import sys

HEADER = struct.Struct(">6H")
REPLY, CONTROL = 0xFFFF, 0xFFFE
TIMEOUT = 120.0


def frame(src, dst, slot, kind, code, payload=b""):
    return HEADER.pack(src, dst, slot, kind, code, len(payload)) + payload


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        ready, _, _ = select.select([sock], [], [], TIMEOUT)
        if not ready:
            raise AssertionError("no answer within %d s" % TIMEOUT)
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def recv_message(sock):
    head = recv_exact(sock, 12)
    if head is None:
        return None
    fields = HEADER.unpack(head)
    payload = recv_exact(sock, fields[5]) if fields[5] else b""
    return fields, head + payload


def expect_closed(sock, what):
    ready, _, _ = select.select([sock], [], [], TIMEOUT)
    assert ready, what + ": link still open"
    assert sock.recv(1) == b"", what + ": link still open"


class Root:
    def __init__(self, program):
        self.proc = subprocess.Popen([program, "--root"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def attach(self, rcvbuf=None):
        """Connects and answers the numbering and the keepalive timing. A
        receive buffer size given keeps the kernel from taking more."""
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if rcvbuf:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        sock.settimeout(TIMEOUT)
        sock.connect(("127.0.0.1", self.port))
        (src, dst, slot, kind, code, _), _ = recv_message(sock)
        assert (src, kind, code) == (0, CONTROL, 2), "expected set-number"
        number = dst
        sock.sendall(frame(number, 0, slot, REPLY, 3))
        (_, _, slot, kind, code, _), raw = recv_message(sock)
        assert (kind, code) == (CONTROL, 3) and raw[12:] == b"2/60", raw
        sock.sendall(frame(number, 0, slot, REPLY, 3))
        line = self.proc.stdout.readline().decode()
        assert line == "attached %d\n" % number, line
        return sock, number

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=TIMEOUT)


def drained(sock):
    """Reads until the end of the link: True at the end."""
    while True:
        ready, _, _ = select.select([sock], [], [], TIMEOUT)
        if not ready:
            return False
        try:
            if not sock.recv(65536):
                return True
        except ConnectionResetError:
            return True


def stalled_link(root, peers):
    """A peer that stops reading while another floods it through the root:
    the root never waits for it, answers everyone else meanwhile, and
    closes its link once its queued output passes the bound; what comes for
    it afterwards is answered as unreachable."""
    stalled, s = root.attach(rcvbuf=32768)
    flooder, bystander = peers[9], peers[10]
    peers[s] = stalled
    message = frame(9, s, 0xFFFF, 1, 1, b"f" * 60000)
    for batch in range(4):
        for _ in range(50):
            flooder.sendall(message)
        bystander.sendall(frame(10, 0, 0xFFFF, CONTROL, 4))
        got = recv_exact(bystander, 12)
        assert got == frame(0, 10, 0xFFFF, REPLY, 3), (batch, got)
    # The ping's answer comes after the root has taken the whole flood; only
    # then may the stalled peer read (which would drain its queue).
    flooder.sendall(frame(9, 0, 0xFFFF, CONTROL, 4))
    unreachable = 0
    while True:
        (src, dst, slot, kind, code, _), raw = recv_message(flooder)
        if code == 3:
            break
        assert raw == frame(s, 9, 0xFFFF, REPLY, 0xFFFE, b"destination unreachable"), raw
        unreachable += 1
    assert unreachable > 0, "nothing was answered as unreachable"
    assert drained(stalled), "the stalled link stays open"
    # Forwarding between the others goes on.
    flooder.sendall(frame(9, 10, 0xFFFF, 1, 7, b"still routed"))
    _, raw = recv_message(bystander)
    assert raw == frame(9, 10, 0xFFFF, 1, 7, b"still routed"), raw


def main(program):
    root = Root(program)
    peers = {}
    for _ in range(5):
        sock, n = root.attach()
        peers[n] = sock
    assert sorted(peers) == [1, 2, 3, 4, 5]

    # A ping from node 5 to the root and the root's answer, byte for byte.
    peers[5].sendall(bytes.fromhex("0005 0000 FFFF FFFE 0004 0000"))
    assert recv_exact(peers[5], 12) == bytes.fromhex("0000 0005 FFFF FFFF 0003 0000")

    # With nodes 1 to 11 in use, node 3 asks for a number and is granted 12.
    for _ in range(6):
        sock, n = root.attach()
        peers[n] = sock
    assert sorted(peers) == list(range(1, 12))
    peers[3].sendall(bytes.fromhex("0003 0000 0007 FFFE 0000 0000"))
    assert recv_exact(peers[3], 14) == bytes.fromhex("0000 0003 0007 FFFF 0004 0002 3132")

    # A message for a node nobody can reach is answered in its name.
    peers[4].sendall(frame(4, 40, 9, 0, 1, b"x"))
    _, raw = recv_message(peers[4])
    assert raw == frame(40, 4, 9, REPLY, 0xFFFE, b"destination unreachable"), raw

    # A query of 2048 payload bytes is executed (echoed); one of 2049 bytes
    # is answered "Message too long" and costs the peer its link.
    big = bytes(range(256)) * 8
    peers[1].sendall(frame(1, 0, 2, 0, 1, big))
    _, raw = recv_message(peers[1])
    assert raw == frame(0, 1, 2, REPLY, 3, big)
    peers[1].sendall(frame(1, 0, 3, 0, 1, big + b"!"))
    _, raw = recv_message(peers[1])
    assert raw == frame(0, 1, 3, REPLY, 0xFFFF, b"Message too long"), raw
    expect_closed(peers[1], "after a query too long")

    # Control code 5 and a negative kind are answered "unknown message flag".
    for n, message in ((2, frame(2, 0, 4, CONTROL, 5)), (6, frame(6, 0, 5, 0x8000, 1))):
        peers[n].sendall(message)
        (_, _, slot, _, _, _), raw = recv_message(peers[n])
        assert raw == frame(0, n, slot, REPLY, 0xFFFF, b"unknown message flag"), raw
        expect_closed(peers[n], "after an unknown message flag")

    # A stream message for a stream that does not exist is answered the
    # same way; the link stays.
    peers[7].sendall(frame(7, 0, 6, 42, 1, b"data"))
    _, raw = recv_message(peers[7])
    assert raw == frame(0, 7, 6, REPLY, 0xFFFF, b"unknown message flag"), raw

    # The others were not touched: each still gets its ping answered.
    for n in (3, 4, 5, 7, 8, 9, 10, 11):
        peers[n].sendall(frame(n, 0, 0xFFFF, CONTROL, 4))
        got = recv_exact(peers[n], 12)
        assert got == frame(0, n, 0xFFFF, REPLY, 3), (n, got)

    # The close message ends a link without any answer.
    peers[8].sendall(frame(8, 0, 0xFFFF, CONTROL, 0xFFFF))
    expect_closed(peers[8], "after the close message")

    stalled_link(root, peers)

    for sock in peers.values():
        sock.close()
    root.close()
    print("wire peer: all exchanges as specified")


if __name__ == "__main__":
    main(sys.argv[1])
