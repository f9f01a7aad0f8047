#!/usr/bin/env python3
"""The up rule of every function and arithmetic node against mpmath's
interval arithmetic: on random intervals the node's interval must contain
the exact range (soundness) and agree with it within 1e-9 relative where
the rule is exact (the node end is finite)."""
import random
import subprocess
import sys

from mpmath import iv, mp

mp.dps = 30
iv.dps = 30
INF = 1e40

def ivf(name):
    return {
        "EXP": iv.exp, "LN": iv.log, "LOG10": lambda a: iv.log(a) / iv.log(10),
        "SQRT": iv.sqrt, "SIN": iv.sin, "COS": iv.cos, "TAN": iv_monotone(mp.tan),
        "ARCTAN": iv_monotone(mp.atan), "ABS": abs,
    }[name]

def iv_monotone(f):  # increasing functions (tan within one branch)
    return lambda a: iv.mpf([str(f(a.a)), str(f(a.b))])

def clip(a):  # the part of the interval inside the domain [-1, 1]
    return mp.mpf(max(float(a.a), -1.0)), mp.mpf(min(float(a.b), 1.0))

def iv_asin(a):  # increasing on [-1, 1]
    lo, hi = clip(a)
    return iv.mpf([str(mp.asin(lo)), str(mp.asin(hi))])

def iv_acos(a):  # decreasing on [-1, 1]
    lo, hi = clip(a)
    return iv.mpf([str(mp.acos(hi)), str(mp.acos(lo))])

def cases(rng):
    def box(lo, hi, width):
        a = rng.uniform(lo, hi)
        return a, a + rng.uniform(0.01, width)
    for _ in range(60):
        for f in ("EXP", "SIN", "COS", "ARCTAN", "ABS"):
            yield f, ") x " + f, box(-6, 6, 5), None
        for f in ("LN", "LOG10", "SQRT"):
            yield f, ") x " + f, box(0.001, 20, 10), None
        for f in ("ARCSIN", "ARCCOS"):
            lo = rng.uniform(-1.3, 0.9)
            yield f, ") x " + f, (lo, max(lo, -0.99) + rng.uniform(0.01, 1.0)), None
        k = rng.randint(-3, 3)
        a = rng.uniform(-1.4, 1.4) + k * 3.141592653589793
        yield "TAN", ") x TAN", (a, a + rng.uniform(0.01, 0.15)), None
        for e in ("2", "3", "4", "-1", "-2", "-3"):
            x = box(-4, 4, 3)
            if e.startswith("-") and x[0] <= 0 <= x[1]:
                x = (0.1 + abs(x[0]), 0.1 + abs(x[0]) + 1)
            yield "^" + e, "x " + e + " ^", x, None
        for e in ("0.5", "1.5", "-0.5", "2.5"):
            yield "^" + e, "x " + e + " ^", box(0.01, 9, 5), None
        for op in ("+", "-", "*", "/"):
            y = box(-5, 5, 4)
            if op == "/" and y[0] <= 0 <= y[1]:
                y = (0.2, 3)
            yield op, "x y " + op, box(-5, 5, 4), y

def exact(kind, x, y):
    X = iv.mpf([x[0], x[1]])
    if kind in ("+", "-", "*", "/"):
        Y = iv.mpf([y[0], y[1]])
        return {"+": X + Y, "-": X - Y, "*": X * Y, "/": X / Y}[kind]
    if kind.startswith("^"):
        e = kind[1:]
        if "." in e:
            return X ** iv.mpf(e)
        n = int(e)
        if n >= 0:
            return X ** n
        return 1 / (X ** (-n))
    if kind == "ARCSIN":
        return iv_asin(X)
    if kind == "ARCCOS":
        return iv_acos(X)
    return ivf(kind)(X)

def main():
    tool = sys.argv[1]
    rng = random.Random(20261216)
    todo = list(cases(rng))
    lines = []
    for kind, formula, x, y in todo:
        y = y or (0, 1)
        lines.append("%s|%.17g %.17g %.17g %.17g" % (formula, x[0], x[1], y[0], y[1]))
    out = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout.split("\n")
    bad = 0
    for (kind, formula, x, y), got in zip(todo, out):
        lo, hi, st = got.split()
        lo, hi = float(lo), float(hi)
        r = exact(kind, x, y)
        ea, eb = float(r.a), float(r.b)
        tol = lambda v: 1e-9 * (1 + abs(v))
        ok = lo <= ea + tol(ea) and hi >= eb - tol(eb)      # contains the range
        if lo > -1e20:
            ok = ok and abs(lo - ea) <= tol(ea)              # and agrees where finite
        if hi < 1e20:
            ok = ok and abs(hi - eb) <= tol(eb)
        if not ok:
            bad += 1
            print("%s on %s %s: rule [%r, %r], exact [%r, %r]" % (formula, x, y, lo, hi, ea, eb))
    print("%d cases, %d disagreements" % (len(todo), bad))
    return 1 if bad else 0

if __name__ == "__main__":
    sys.exit(main())
