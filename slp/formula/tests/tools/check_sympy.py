#!/usr/bin/env python3
"""Checks the formula parsers and evaluator against SymPy.

Random formulas over x, y, z are written twice: once for the text parser
(general conversion, where a unary minus binds tighter than "^") and once
for the coefficient conversion (where "^" binds tighter than a unary minus),
each with the fewest brackets its own binding needs, and once as a fully
bracketed SymPy expression. The evaluator's value at random points must equal
SymPy's; the formula's text must reach a fixpoint (text -> tokens -> text ->
tokens) and its read-back must keep the value. The hand-written formulas of
tests/data/formulas.txt join the fixpoint check.
Usage: check_sympy.py <slpf_evaltool>"""
import os
import random
import subprocess
import sys

import sympy

PRIMARY = 9
# levels of each parser's operators: the binding of unary minus against "^"
LEVELS = {'g': {'neg': 7, 'pow': 6}, 'c': {'neg': 6, 'pow': 7}}


def leaf(rng):
    r = rng.random()
    if r < 0.6:
        v = rng.choice('xyz')
        return ('var', v)
    c = round(rng.uniform(0.1, 4.0), 3)
    if r < 0.7:
        c = -c
    return ('const', c)


def gen(rng, depth):
    if depth == 0 or rng.random() < 0.2:
        return leaf(rng)
    k = rng.choice(['add', 'sub', 'mul', 'div', 'pow', 'powf', 'neg', 'neg',
                    'fn', 'fn'])
    a = gen(rng, depth - 1)
    if k in ('add', 'sub', 'mul'):
        return (k, a, gen(rng, depth - 1))
    if k == 'div':
        return ('div', a, ('add', ('fn', 'ABS', gen(rng, depth - 1)), ('const', 1.0)))
    if k == 'pow':
        return ('pow', a, ('const', float(rng.choice([2, 3]))))
    if k == 'powf':
        base = ('add', ('fn', 'ABS', a), ('const', 0.5))
        e = rng.choice([0.5, 1.5, 2.5])
        return ('pow', base, ('neg', ('const', e)) if rng.random() < 0.3 else ('const', e))
    if k == 'neg':
        return ('neg', a)
    f = rng.choice(['SIN', 'COS', 'ARCTAN', 'ABS', 'EXP', 'LN', 'SQRT'])
    if f == 'EXP':
        a = ('fn', 'SIN', a)
    if f == 'LN':
        a = ('add', ('fn', 'ABS', a), ('const', 1.0))
    if f == 'SQRT':
        a = ('fn', 'ABS', a)
    return ('fn', f, a)


def num(c):
    return repr(c)


def text(n, mode):
    """Returns (words, level) with the brackets mode's binding needs."""
    lv = LEVELS[mode]
    k = n[0]
    if k == 'var':
        return n[1], PRIMARY
    if k == 'const':
        return num(n[1]), PRIMARY
    if k == 'fn':
        return '%s ( %s )' % (n[1], text(n[2], mode)[0]), PRIMARY

    def br(child, ok):
        t, l = text(child, mode)
        return t if ok(l) else '( %s )' % t

    if k == 'neg':
        if mode == 'g':
            return '- ' + br(n[1], lambda l: l == PRIMARY), lv['neg']
        return '- ' + br(n[1], lambda l: l >= lv['neg']), lv['neg']
    if k == 'pow':
        if mode == 'g':
            left = br(n[1], lambda l: l >= lv['neg'])
        else:
            left = br(n[1], lambda l: l == PRIMARY)
        right = br(n[2], lambda l: l >= 6)
        return '%s ^ %s' % (left, right), lv['pow']
    op = {'add': '+', 'sub': '-', 'mul': '*', 'div': '/'}[k]
    lvl = 2 if k in ('add', 'sub') else 3
    left = br(n[1], lambda l: l >= lvl)
    right = br(n[2], lambda l: l > lvl)
    return '%s %s %s' % (left, op, right), lvl


SYM = {'SIN': 'sin', 'COS': 'cos', 'ARCTAN': 'atan', 'ABS': 'Abs', 'EXP': 'exp',
       'LN': 'log', 'SQRT': 'sqrt'}


def sym(n):
    k = n[0]
    if k == 'var':
        return n[1]
    if k == 'const':
        # the constants have at most three decimals: their decimal text is
        # the rational nsimplify(c, rational=True) finds, without its search
        return '(%s)' % sympy.Rational(repr(n[1]))
    if k == 'fn':
        return '%s(%s)' % (SYM[n[1]], sym(n[2]))
    if k == 'neg':
        return '(-(%s))' % sym(n[1])
    op = {'add': '+', 'sub': '-', 'mul': '*', 'div': '/', 'pow': '**'}[k]
    return '((%s)%s(%s))' % (sym(n[1]), op, sym(n[2]))


def run_tool(tool, lines):
    out = subprocess.run([tool], input='\n'.join(lines) + '\n', capture_output=True,
                         text=True, check=True).stdout.splitlines()
    assert len(out) == len(lines), (len(out), len(lines))
    return out


def close(a, b, rel):
    return abs(a - b) <= rel * max(1.0, abs(b))


def main():
    tool = sys.argv[1]
    rng = random.Random(20261216)
    x, y, z = sympy.symbols('x y z')
    cases = []
    while len(cases) < 300:
        n = gen(rng, 4)
        if n[0] in ('var', 'const'):
            continue
        cases.append(n)
    # the two bindings, always present
    cases += [('pow', ('neg', ('var', 'x')), ('const', 2.0)),
              ('neg', ('pow', ('var', 'x'), ('const', 2.0))),
              ('pow', ('const', 2.0), ('neg', ('var', 'x'))),
              ('neg', ('pow', ('var', 'y'), ('const', 3.0)))]
    points = [tuple(round(rng.uniform(-2, 2), 4) for _ in range(3)) for _ in range(3)]
    lines, expect, what = [], [], []
    for n in cases:
        expr = sympy.sympify(sym(n), locals={'x': x, 'y': y, 'z': z})
        f = sympy.lambdify((x, y, z), expr, modules='mpmath')
        for p in points:
            v = float(f(*[sympy.Rational(str(c)) for c in p]))
            pt = '%r %r %r' % p
            for mode, rel in (('g', 1e-9), ('c', 1e-9), ('r', 1e-5)):
                t = text(n, 'g' if mode == 'r' else mode)[0]
                lines.append('%s|%s|%s' % (mode, pt, t))
                expect.append((v, rel))
                what.append('%s at %s: %s (sympy %s)' % (mode, pt, t, expr))
    fails = 0
    for got, (v, rel), w in zip(run_tool(tool, lines), expect, what):
        if got.startswith('error') or not close(float(got), v, rel):
            fails += 1
            if fails <= 20:
                print('value %s != %r: %s' % (got, v, w))
    # fixpoint of text -> tokens -> text -> tokens
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data',
                        'formulas.txt')
    texts = [l.rstrip('\n') for l in open(data) if l.strip() and not l.startswith('#')]
    texts += [text(n, 'g')[0] for n in cases]
    fixed = run_tool(tool, ['t|0 0 0|' + t for t in texts])
    for t, r in zip(texts, fixed):
        if not r.startswith('same|'):
            fails += 1
            if fails <= 40:
                print('no fixpoint: %s -> %s' % (t, r))
    print('%d formulas, %d fixpoint texts, %d failures' % (len(cases), len(texts), fails))
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main())
