#!/usr/bin/env python3
"""Checks the symbolic derivatives against SymPy's diff and central differences.

Random nested formulas over x, y, z use every operator (+, -, *, /, ^ with a
constant exponent, a variable exponent and a constant base, unary minus) and
every internal function with a derivative rule (LOG, LOG10, LN, EXP, ABS,
SQRT, SIN, COS, TAN, ARCSIN, ARCCOS, ARCTAN, SIGN), with their arguments kept
inside the functions' domains. For each formula and random point the tool
prints the formula's value, its folded form's value, and per column the value
of the derivative as written, of the folded derivative and a central
difference; all must agree with SymPy.
Usage: check_diff.py <slpa_difftool>"""
import random
import subprocess
import sys

import sympy

FUNCS = ['LOG', 'LOG10', 'LN', 'EXP', 'ABS', 'SQRT', 'SIN', 'COS', 'TAN',
         'ARCSIN', 'ARCCOS', 'ARCTAN', 'SIGN']


def leaf(rng):
    if rng.random() < 0.7:
        return ('var', rng.choice('xyz'))
    return ('const', round(rng.uniform(0.2, 3.0), 3))


def pos(a, c=0.5):
    """a positive argument made of a"""
    return ('add', ('fn', 'ABS', a), ('const', c))


def fn(f, a):
    if f in ('LOG', 'LOG10', 'LN'):
        a = pos(a)
    elif f == 'SQRT':
        a = pos(a, 0.25)
    elif f == 'TAN':
        a = ('mul', ('const', 0.5), ('fn', 'SIN', a))
    elif f in ('ARCSIN', 'ARCCOS'):
        a = ('mul', ('const', 0.9), ('fn', 'SIN', a))
    elif f == 'EXP':
        a = ('fn', 'SIN', a)
    return ('fn', f, a)


def gen(rng, depth):
    if depth == 0 or rng.random() < 0.15:
        return leaf(rng)
    k = rng.choice(['add', 'sub', 'mul', 'div', 'pow', 'powv', 'powc', 'neg',
                    'fn', 'fn', 'fn'])
    a = gen(rng, depth - 1)
    if k in ('add', 'sub', 'mul'):
        return (k, a, gen(rng, depth - 1))
    if k == 'div':
        return ('div', a, pos(gen(rng, depth - 1), 1.0))
    if k == 'pow':
        e = rng.choice([2.0, 3.0, -1.0, 0.5, 1.5, -2.5])
        base = a if e in (2.0, 3.0, -1.0) and rng.random() < 0.5 else pos(a)
        if e == -1.0 and base is a:
            base = pos(a)
        return ('pow', base, ('const', e) if e > 0 else ('neg', ('const', -e)))
    if k == 'powv':
        return ('pow', pos(a), ('fn', 'SIN', gen(rng, depth - 1)))
    if k == 'powc':
        return ('pow', ('const', rng.choice([2.0, 0.5, 3.0])), ('fn', 'SIN', a))
    if k == 'neg':
        return ('neg', a)
    return fn(rng.choice(FUNCS), a)


def text(n):
    """fully bracketed text for the text parser"""
    k = n[0]
    if k == 'var':
        return n[1]
    if k == 'const':
        return repr(n[1])
    if k == 'fn':
        return '%s ( %s )' % (n[1], text(n[2]))
    if k == 'neg':
        return '( - ( %s ) )' % text(n[1])
    op = {'add': '+', 'sub': '-', 'mul': '*', 'div': '/', 'pow': '^'}[k]
    return '( ( %s ) %s ( %s ) )' % (text(n[1]), op, text(n[2]))


X, Y, Z = sympy.symbols('x y z', real=True)
V = {'x': X, 'y': Y, 'z': Z}
SYM = {'LOG': lambda u: sympy.log(u, 10), 'LOG10': lambda u: sympy.log(u, 10),
       'LN': sympy.log, 'EXP': sympy.exp, 'ABS': sympy.Abs, 'SQRT': sympy.sqrt,
       'SIN': sympy.sin, 'COS': sympy.cos, 'TAN': sympy.tan, 'ARCSIN': sympy.asin,
       'ARCCOS': sympy.acos, 'ARCTAN': sympy.atan, 'SIGN': sympy.sign}


def sym(n):
    k = n[0]
    if k == 'var':
        return V[n[1]]
    if k == 'const':
        # the constants have at most three decimals: their decimal text is
        # the rational nsimplify(c, rational=True) finds, without its search
        return sympy.Rational(repr(n[1]))
    if k == 'fn':
        return SYM[n[1]](sym(n[2]))
    if k == 'neg':
        return -sym(n[1])
    a, b = sym(n[1]), sym(n[2])
    return {'add': a + b, 'sub': a - b, 'mul': a * b, 'div': a / b, 'pow': a ** b}[k]


FIXED = [('fn', f, ('var', 'x')) for f in ('ABS', 'SIN', 'COS', 'ARCTAN', 'SIGN')] + [
    fn('LOG', ('var', 'x')), fn('LOG10', ('var', 'y')), fn('LN', ('var', 'z')),
    fn('SQRT', ('var', 'x')), fn('TAN', ('var', 'y')), fn('ARCSIN', ('var', 'z')),
    fn('ARCCOS', ('var', 'x')), fn('EXP', ('var', 'y')),
    ('mul', ('var', 'x'), ('var', 'y')), ('div', ('var', 'x'), ('var', 'y')),
    ('div', ('const', 2.0), ('var', 'x')), ('sub', ('var', 'y'), ('var', 'x')),
    ('pow', ('var', 'x'), ('const', 3.0)), ('pow', ('const', 2.0), ('var', 'x')),
    ('pow', pos(('var', 'x')), ('var', 'y')), ('neg', ('mul', ('var', 'x'), ('var', 'x'))),
    ('fn', 'SIN', ('fn', 'COS', ('mul', ('var', 'x'), ('var', 'y')))),
    ('pow', ('div', ('var', 'x'), pos(('var', 'z'), 1.0)), ('const', 2.0)),
]


def main():
    tool = sys.argv[1]
    rng = random.Random(20261216)
    cases = list(FIXED)
    while len(cases) < 160:
        n = gen(rng, 4)
        if n[0] not in ('var', 'const'):
            cases.append(n)
    lines, expect = [], []
    for n in cases:
        e = sym(n)
        grads = [sympy.diff(e, s).replace(sympy.DiracDelta, lambda *a: 0) for s in (X, Y, Z)]
        # one function giving the formula and its three derivatives; the
        # formula's text is made only for a failure's message
        fs = sympy.lambdify((X, Y, Z), [e] + grads, modules='mpmath')
        for _ in range(3):
            p = tuple(round(rng.uniform(-2, 2), 4) for _ in range(3))
            q = [sympy.Rational(str(c)) for c in p]
            vals = [float(v) for v in fs(*q)]
            lines.append('%r %r %r|%s' % (p + (text(n),)))
            expect.append((vals, e, p))
    out = subprocess.run([tool], input='\n'.join(lines) + '\n', capture_output=True,
                         text=True, check=True).stdout.splitlines()
    assert len(out) == len(lines), (len(out), len(lines))
    fails = 0

    def bad(got, want, rel):
        return not abs(got - want) <= rel * max(1.0, abs(want))

    for line, got, (vals, e, p) in zip(lines, out, expect):
        if got.startswith('error'):
            fails += 1
            print('%s: %s' % (got, line))
            continue
        parts = [list(map(float, s.split())) for s in got.split('|')]
        v, vf = parts[0]
        msgs = []
        if bad(v, vals[0], 1e-9) or bad(vf, v, 1e-12):
            msgs.append('value %r folded %r sympy %r' % (v, vf, vals[0]))
        for c, (d, df, cd) in enumerate(parts[1:]):
            want = vals[c + 1]
            if bad(d, want, 1e-8) or bad(df, want, 1e-8) or bad(cd, want, 1e-4):
                msgs.append('d/d%s: %r folded %r central %r sympy %r' % ('xyz'[c], d, df, cd, want))
        if msgs:
            fails += 1
            if fails <= 30:
                print('%s at %s: %s' % (e, p, '; '.join(msgs)))
    print('%d formulas, %d points, %d failures' % (len(cases), len(lines), fails))
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main())
