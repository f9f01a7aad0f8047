"""qen's settings key files, as the window tests read and write them: the
magic "QENKEY1\\n", then for each value its name (a 4-byte length and the
bytes), its type and size (two 4-byte words) and its bytes."""
import os
import struct

from qen_driver import check

MAGIC = b"QENKEY1\n"


def key_values(path):
    """name -> (type, bytes) of a key file, in the file's order."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == MAGIC, "%s is a settings key file: %r" % (path, data[:8]))
    values, at = {}, 8
    while at < len(data):
        (n,) = struct.unpack_from("<I", data, at)
        name = data[at + 4:at + 4 + n].decode()
        at += 4 + n
        kind, size = struct.unpack_from("<II", data, at)
        values[name] = (kind, data[at + 8:at + 8 + size])
        at += 8 + size
    return values


def key_bytes(values, order=sorted):
    """A key file's bytes for name -> (type, bytes); order lists the names."""
    out = bytearray(MAGIC)
    for name in order(values):
        kind, data = values[name]
        raw = name.encode()
        out += struct.pack("<I", len(raw)) + raw + struct.pack("<II", kind, len(data)) + data
    return bytes(out)


def write_key(path, values, order=sorted):
    """A key file of the test's own (its folder made), mode 0600 as qen keeps them."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(key_bytes(values, order))
    os.chmod(path, 0o600)
