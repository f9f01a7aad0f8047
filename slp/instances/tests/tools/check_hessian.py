#!/usr/bin/env python3
"""Checks the stored derivative formulas and the Hessian built from second
derivative formulas against SymPy's diff and hessian.

The random nested formulas of the analytic check (every operator and every
differentiable internal function, arguments kept in their domains) are put
as the coefficient of one column c of x, y, z; at random points the values
of the stored first-derivative formulas must agree with SymPy's diff of the
formula, and the sum of the Hessian terms of each entry with SymPy's
hessian of c * formula (relative 1e-8); entries missing from the structure
must be zero there.
Usage: check_hessian.py <slpinst_hesstool> <analytic tools dir> [count]"""
import importlib.util
import os
import random
import subprocess
import sys

import sympy


def load(path):
    spec = importlib.util.spec_from_file_location('check_diff', os.path.join(path, 'check_diff.py'))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


def main():
    tool, d = sys.argv[1], load(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 120
    rng = random.Random(20261217)
    cases = list(d.FIXED)
    while len(cases) < count:
        n = d.gen(rng, 3)
        if n[0] not in ('var', 'const'):
            cases.append(n)
    X, Y, Z = d.X, d.Y, d.Z
    syms = (X, Y, Z)
    def nodelta(e):
        # the kinks of ABS and SIGN have no second derivative away from them
        e = e.replace(sympy.DiracDelta, lambda *a: 0)
        return e.replace(lambda t: isinstance(t, sympy.Derivative) and t.expr.has(sympy.sign),
                         lambda t: 0)
    lines, expect = [], []
    for n in cases:
        e = d.sym(n)
        c = rng.choice('xyz')
        term = d.V[c] * e
        grads = [nodelta(sympy.diff(e, s)) for s in syms]
        hess = nodelta(sympy.hessian(term, syms))
        # one function giving the three derivatives and the upper triangle;
        # the term's text is made only for a failure's message
        upper = [(i, j) for i in range(3) for j in range(i, 3)]
        f = sympy.lambdify(syms, grads + [hess[k] for k in upper], modules='mpmath')
        for _ in range(2):
            p = tuple(round(rng.uniform(-2, 2), 4) for _ in range(3))
            q = [sympy.Rational(str(v)) for v in p]
            vals = [float(v) for v in f(*q)]
            jv, hv = vals[:3], dict(zip(upper, vals[3:]))
            lines.append('%r %r %r|%s|%s' % (p + (c, d.text(n))))
            expect.append((jv, hv, (c, e), p))
    out = subprocess.run([tool], input='\n'.join(lines) + '\n', capture_output=True,
                         text=True, check=True).stdout.splitlines()
    assert len(out) == len(lines), (len(out), len(lines))

    def bad(got, want):
        return not abs(got - want) <= 1e-8 * max(1.0, abs(want))

    fails = 0
    for line, got, (jv, hv, e, p) in zip(lines, out, expect):
        if got.startswith('error'):
            fails += 1
            print('%s: %s' % (got, line))
            continue
        parts = got.split('|')
        jac = list(map(float, parts[0].split()[1:]))
        have = {}
        for s in parts[1:]:
            i, j, v = s.split()
            have[(int(i), int(j))] = float(v)
        msgs = []
        for k in range(3):
            if bad(jac[k], jv[k]):
                msgs.append('d/d%s %r sympy %r' % ('xyz'[k], jac[k], jv[k]))
        for k, want in hv.items():
            if bad(have.get(k, 0.0), want):
                msgs.append('H%s %r sympy %r%s' % (k, have.get(k, 0.0), want,
                                                   '' if k in have else ' (no entry)'))
        if msgs:
            fails += 1
            if fails <= 30:
                print('%s * (%s) at %s: %s' % (e + (p, '; '.join(msgs))))
    print('%d formulas, %d points, %d failures' % (len(cases), len(lines), fails))
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main())
