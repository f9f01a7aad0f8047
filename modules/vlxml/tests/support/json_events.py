#!/usr/bin/env python3
"""For each JSON file named on standard input (one a line), writes the
events Python's json module reads in it to <file>.events, in the form the
event-parsing test model prints its own, one a line: O[name] and } for
an object, A[name] and ] for an array, and for a scalar
T[name]<kind>[text] (kind 0 null, 1 string, 2 number, 3 boolean; a
number as written, a string as its UTF-8 bytes, lone surrogates in their
three-byte form), then "result 0". The name is the member name, or empty
for array items and the outermost value."""
import json
import sys

sys.setrecursionlimit(100000)


class Obj(list):
    pass


class Num(str):
    pass


def b(s):
    return s.encode("utf-8", "surrogatepass")


def walk(out, v, name):
    n = b(name)
    if isinstance(v, Obj):
        out.append(b"O[" + n + b"]\n")
        for k, x in v:
            walk(out, x, k)
        out.append(b"}\n")
    elif isinstance(v, list):
        out.append(b"A[" + n + b"]\n")
        for x in v:
            walk(out, x, "")
        out.append(b"]\n")
    elif isinstance(v, Num):
        out.append(b"T[" + n + b"]2[" + b(v) + b"]\n")
    elif isinstance(v, bool):
        out.append(b"T[" + n + b"]3[" + (b"true" if v else b"false") + b"]\n")
    elif v is None:
        out.append(b"T[" + n + b"]0[null]\n")
    else:
        out.append(b"T[" + n + b"]1[" + b(v) + b"]\n")


for line in sys.stdin:
    path = line.rstrip("\n")
    text = open(path, "rb").read().decode("utf-8")
    out = []
    walk(out, json.loads(text, object_pairs_hook=Obj, parse_int=Num, parse_float=Num), "")
    out.append(b"result 0\n")
    with open(path + ".events", "wb") as f:
        f.write(b"".join(out))
