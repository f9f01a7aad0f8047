"""The peer of the jobs benchmark's events: a parent process sends E numbered
messages to a child process over a multiprocessing pipe, then an end mark;
the child counts them, one by one, until the mark and sends the count back.
Prints the count (the end mark included), as events.vrl does.

Usage: python3 events.py E
"""
import multiprocessing
import sys


def echo(conn):
    conn.send(0)  # ready
    n = 0
    while True:
        kind, _ = conn.recv()
        n += 1
        if kind == 3:
            break
    conn.send(n)


def main():
    count = int(sys.argv[1])
    parent, child = multiprocessing.Pipe()
    worker = multiprocessing.Process(target=echo, args=(child,))
    worker.start()
    parent.recv()
    for i in range(1, count + 1):
        parent.send((2, i))
    parent.send((3, 0))
    print(parent.recv())
    worker.join()


if __name__ == "__main__":
    main()
