#!/usr/bin/env python3
"""For each line "<input> TAB <written>" of standard input, reads the two
JSON files strictly (the bytes must be UTF-8, no NaN or Infinity, no
control characters in strings) and prints one line: "same" when they hold
the same value (member order and duplicate members included), "differ"
when not, "invalid: <reason>" when the written file is no strict JSON,
and "valid" when only the written one is strict JSON."""
import json
import sys

sys.setrecursionlimit(100000)


def refuse(name):
    raise ValueError("not JSON: " + name)


def pairs(path):
    text = open(path, "rb").read().decode("utf-8")
    return json.loads(text, parse_constant=refuse, object_pairs_hook=tuple)


def same(a, b):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, tuple) and isinstance(b, tuple):
        return len(a) == len(b) and all(x[0] == y[0] and same(x[1], y[1]) for x, y in zip(a, b))
    return type(a) == type(b) and a == b


def verdict(src, written):
    try:
        b = pairs(written)
    except Exception as e:
        return "invalid: " + str(e)[:200].replace("\n", " ")
    try:
        a = pairs(src)
    except Exception:
        return "valid"
    return "same" if same(a, b) else "differ"


for line in sys.stdin:
    src, written = line.rstrip("\n").split("\t")
    print(verdict(src, written), flush=True)
