#!/usr/bin/env python3
"""Checks the linearization update against SymPy: for random nested
coefficient formulas f(x, y, z) standing in column x (the generator of the
coefficient tests' SymPy check), the optimizer problem must hold f at the
coefficient's place and x * df/dv under the delta column of each v, with
automatic derivatives and with central differences, read back through the
optimizer. Usage: check_lin_sympy.py <slp_lin_tool> <check_ad_sympy.py dir>
[count] [seed]"""
import math
import os
import random
import subprocess
import sys

sys.path.insert(0, sys.argv[2])
import check_ad_sympy as g  # noqa: E402
import sympy  # noqa: E402


def main():
    tool = sys.argv[1]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 4242)
    X, Y, Z = g.X, g.Y, g.Z
    kinds = g.OPS[:7] + ['MAX', 'MIN'] + ['fn:' + f for f in g.FUNCS]
    cases = []
    while len(cases) < count:
        k = kinds[len(cases) % len(kinds)]
        pt = {X: round(rng.uniform(-2, 2), 4), Y: round(rng.uniform(-2, 2), 4),
              Z: round(rng.uniform(-2, 2), 4)}
        g.POINT['pt'], g.POINT['kink'] = pt, False
        if k.startswith('fn:'):
            text, expr = g.fn(rng, k[3:], g.gen(rng, 2))
        else:
            text, expr = g.gen(rng, 3, k)
        if g.kink_near(expr, pt):
            continue
        val = complex(expr.subs(pt).evalf(30))
        if abs(val.imag) > 1e-12 or not math.isfinite(val.real) or abs(val.real) > 1e8:
            continue
        flat = expr.xreplace({u: u.subs(pt).evalf(30) for u in expr.atoms(sympy.sign)})
        terms = [float(pt[X]) * float(sympy.diff(flat, v).subs(pt).evalf(30)) for v in (X, Y, Z)]
        cases.append((text, pt, val.real, terms))
    lines = ''.join('%r %r %r | %s\n' % (pt[X], pt[Y], pt[Z], t) for t, pt, _, _ in cases)
    out = subprocess.run([tool], input=lines, capture_output=True, text=True, check=True)
    res = out.stdout.split('\n')
    bad = 0
    for (text, pt, val, terms), line in zip(cases, res):
        f = line.split()
        if len(f) != 8 or f[0] != '0':
            print('FAIL (result %s): %s' % (line, text))
            bad += 1
            continue
        v, ad, cd = float(f[1]), [float(a) for a in f[2:5]], [float(a) for a in f[5:8]]
        ok = g.close(v, val, 1e-9)
        ok = ok and all(g.close(a, b, 1e-8, 1e-8) for a, b in zip(ad, terms))
        ok = ok and all(g.close(a, b, 1e-4, 1e-5) for a, b in zip(cd, terms))
        if not ok:
            print('FAIL %s at %s: value %r (sympy %r) automatic %r central %r (sympy %r)'
                  % (text, pt, v, val, ad, cd, terms))
            bad += 1
    if len(res) < len(cases):
        print('FAIL: %d answers for %d formulas' % (len(res), len(cases)))
        bad += 1
    print('%d formulas, %d failures' % (len(cases), bad))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
