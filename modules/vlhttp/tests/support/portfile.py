"""The port file of a test peer: the file the test named, made new (never
onto a path that exists, so nothing is renamed or truncated) and its one
line written in one write, so that the test, which waits for the file to
hold text, reads the whole port."""
import os


def write_port(path, port):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.write(fd, b"%d\n" % port)
    finally:
        os.close(fd)
