#!/usr/bin/env python3
"""Compares the library's mathematical internal functions, called through
the function-call driver, with mpmath at 40 digits, including the domain
rules (clamped values and the evaluation-error flag) at the edges."""
import math
import random
import subprocess
import sys

import mpmath

mpmath.mp.dps = 40
HALFPI = 1.5707963267948966
PI = 3.141592653589793


def expect(n, x):
    """(value, out-of-range) as the library specifies them."""
    X = mpmath.mpf(x)
    if n in (13, 14):
        return (-300.0, True) if x < 1e-300 else (float(mpmath.log10(X)), False)
    if n == 15:
        return (-690.0, True) if x < 1e-300 else (float(mpmath.log(X)), False)
    if n == 16:
        v = mpmath.exp(X)
        return (math.inf if v > sys.float_info.max else float(v)), False
    if n == 17:
        return abs(x), False
    if n == 18:
        return (0.0, True) if x < 0 else (float(mpmath.sqrt(X)), False)
    if n == 27:
        return float(mpmath.sin(X)), False
    if n == 28:
        return float(mpmath.cos(X)), False
    if n == 29:
        return float(mpmath.tan(X)), False
    if n == 30:
        if x > 1:
            return HALFPI, True
        if x < -1:
            return -HALFPI, True
        return float(mpmath.asin(X)), False
    if n == 31:
        if x > 1:
            return 0.0, True
        if x < -1:
            return PI, True
        return float(mpmath.acos(X)), False
    if n == 32:
        return float(mpmath.atan(X)), False
    if n == 46:
        return (-1.0 if x < 0 else 1.0 if x > 0 else x), False
    raise ValueError(n)


EDGES = [0.0, -0.0, 1e-300, 9.99e-301, 1e-301, 5e-324, -5e-324, 1.0, -1.0,
         1 + 2.0 ** -52, -1 - 2.0 ** -52, 1 - 2.0 ** -53, -4.0, 9.0, 0.5, -0.5,
         709.78, 710.0, -745.0, 1e300, -1e300, HALFPI, PI, 1e-8, -1e-8, 2.0, -2.0]
FUNCS = [13, 14, 15, 16, 17, 18, 27, 28, 29, 30, 31, 32, 46]


def main():
    tool = sys.argv[1]
    rnd = random.Random(41)
    cases = []
    for n in FUNCS:
        xs = list(EDGES)
        xs += [rnd.uniform(-3, 3) for _ in range(60)]
        xs += [math.ldexp(rnd.uniform(0.5, 1), rnd.randint(-60, 60)) * rnd.choice([1, -1])
               for _ in range(60)]
        if n == 16:
            xs = [x for x in xs if x < 800]
        cases += [(n, x) for x in xs]
    text = "".join("%d %r\n" % c for c in cases)
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    bad = 0
    for line, (n, x) in zip(out.splitlines(), cases):
        _, _, v, err, rc = line.split()
        v, err, rc = float(v), int(err), int(rc)
        want, oor = expect(n, x)
        ok = rc == 0 and bool(err) == oor
        if math.isinf(want) or want == 0:
            ok = ok and v == want
        else:
            ok = ok and abs(v - want) <= 4 * 2.0 ** -52 * abs(want)
        if not ok:
            bad += 1
            print("function %d at %r: got %r (flag %d, rc %d), want %r (flag %d)"
                  % (n, x, v, err, rc, want, oor))
    print("%d cases, %d wrong" % (len(cases), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
