#!/usr/bin/env python3
"""Checks the automatic differentiation of coefficient formulas against
SymPy's diff and against central differences of the library's evaluator.

Random nested formulas over x, y, z use every operator (+ - * / ^, unary
minus) and every inline function (LOG, LOG10, LN, EXP, ABS, SQRT, SIN, COS,
TAN, ARCSIN, ARCCOS, ARCTAN, SIGN), each function applied to an argument
kept inside its domain, and the internal functions MAX and MIN, which go
through the function-call driver. Every formula is written fully bracketed for the
coefficient parser and as a SymPy expression; at random points the value
and gradient must equal SymPy's and the gradient must equal the central
differences.

With --second the same kinds of formulas, without the calls through the
driver (MAX, MIN), are also evaluated with second partials: value,
gradient and Hessian must equal SymPy's diff and hessian and the Hessian
the second-order central differences of the library's evaluator; and the
symbolic derivatives of each formula, evaluated as derivative formulas,
must equal SymPy's diff.
With --uflib PATH (first order only) formulas also call the closed-form
user functions c_quad (a0^2 + 3 a1) and c_grad (a0^2 a1 + sin a1, which
answers its own derivatives) of the test library at PATH, through the
function-call driver.
Usage: check_ad_sympy.py <slp_ad_tool> [count] [seed] [--second] [--uflib PATH]"""
import math
import os
import random
import subprocess
import sys

import sympy

X, Y, Z = sympy.symbols('x y z', real=True)
VARS = {'x': X, 'y': Y, 'z': Z}


POINT = {'pt': {}, 'kink': False}  # the point of the case being made


def leaf(rng):
    if rng.random() < 0.65:
        v = rng.choice('xyz')
        return v, VARS[v]
    c = round(rng.uniform(0.2, 3.0), 3)
    return repr(c), sympy.Float(c, 30)


# Functions with the wrapping that keeps their argument in the domain.
def fn(rng, name, a):
    t, s = a
    if name in ('LN', 'LOG', 'LOG10', 'SQRT'):
        t, s = '( ( %s ) ^ 2 + 0.5 )' % t, s ** 2 + sympy.Rational(1, 2)
    elif name in ('ARCSIN', 'ARCCOS'):
        t, s = '( 0.9 * SIN ( %s ) )' % t, sympy.Float(0.9, 30) * sympy.sin(s)
    elif name == 'TAN':
        t, s = '( 0.5 * SIN ( %s ) )' % t, sympy.Float(0.5, 30) * sympy.sin(s)
    elif name == 'EXP':
        t, s = '( 0.3 * SIN ( %s ) )' % t, sympy.Float(0.3, 30) * sympy.sin(s)
    sym = {'LN': sympy.log, 'LOG': lambda e: sympy.log(e, 10),
           'LOG10': lambda e: sympy.log(e, 10), 'SQRT': sympy.sqrt,
           'EXP': sympy.exp, 'ABS': sympy.Abs, 'SIN': sympy.sin, 'COS': sympy.cos,
           'TAN': sympy.tan, 'ARCSIN': sympy.asin, 'ARCCOS': sympy.acos,
           'ARCTAN': sympy.atan, 'SIGN': sympy.sign}[name]
    return '%s ( %s )' % (name, t), sym(s)


FUNCS = ['LOG', 'LOG10', 'LN', 'EXP', 'ABS', 'SQRT', 'SIN', 'COS', 'TAN',
         'ARCSIN', 'ARCCOS', 'ARCTAN', 'SIGN']
OPS = ['+', '-', '*', '/', '^', '^f', 'neg', 'fn', 'fn', 'fn', 'MAX', 'MIN']


def gen(rng, depth, want=None):
    if depth == 0 or (want is None and rng.random() < 0.15):
        return leaf(rng)
    k = want or rng.choice(OPS)
    if k == 'fn':
        return fn(rng, rng.choice(FUNCS), gen(rng, depth - 1))
    if k == 'neg':
        t, s = gen(rng, depth - 1)
        return '( - ( %s ) )' % t, -s
    a = gen(rng, depth - 1)
    if k == '^':   # whole exponent, any base
        e = rng.choice([1, 2, 3])
        return '( ( %s ) ^ %d )' % (a[0], e), a[1] ** e
    if k == '^f':  # any exponent, a base kept positive
        b = gen(rng, depth - 1)
        base = ('( EXP ( 0.2 * SIN ( %s ) ) + 0.5 )' % a[0],
                sympy.exp(sympy.Float(0.2, 30) * sympy.sin(a[1])) + sympy.Rational(1, 2))
        ex = ('( 0.5 * COS ( %s ) )' % b[0], sympy.Float(0.5, 30) * sympy.cos(b[1]))
        return '( %s ^ %s )' % (base[0], ex[0]), base[1] ** ex[1]
    b = gen(rng, depth - 1)
    if k == 'UF':  # user functions of the test library, through the driver
        if rng.random() < 0.5:
            return 'c_quad ( %s , %s )' % (a[0], b[0]), a[1] ** 2 + 3 * b[1]
        return 'c_grad ( %s , %s )' % (a[0], b[0]), a[1] ** 2 * b[1] + sympy.sin(b[1])
    if k in ('MAX', 'MIN'):  # internal functions through the call driver
        # SymPy's Max and Min do not differentiate reliably: the branch
        # that wins at the case's point stands for them
        try:
            va = complex(a[1].subs(POINT['pt']).evalf(30))
            vb = complex(b[1].subs(POINT['pt']).evalf(30))
            if abs(va.real - vb.real) < 1e-3 * (1 + abs(va) + abs(vb)):
                POINT['kink'] = True
            first = (va.real >= vb.real) == (k == 'MAX')
        except (TypeError, ValueError, ZeroDivisionError):
            POINT['kink'], first = True, True
        s = a[1] if first else b[1]
        return '%s ( %s , %s )' % (k, a[0], b[0]), s
    if k == '/':   # a divisor kept away from 0
        b = ('( ( %s ) ^ 2 + 1 )' % b[0], b[1] ** 2 + 1)
    s = {'+': a[1] + b[1], '-': a[1] - b[1], '*': a[1] * b[1], '/': a[1] / b[1]}[k]
    return '( %s %s %s )' % (a[0], k, b[0]), s


def close(a, b, rel, absl=1e-9):
    return abs(a - b) <= absl + rel * max(abs(a), abs(b))


def kink_near(expr, pt):
    """ABS and SIGN arguments near 0, and MAX and MIN arguments near each
    other, make the derivative ill-defined."""
    for sub in expr.atoms(sympy.Abs, sympy.sign):
        if abs(float(sub.args[0].subs(pt))) < 1e-3:
            return True
    return POINT['kink']


def check_second(f, val, grad, hess):
    """The fields after the first nine: evaluation with second partials,
    symbolic derivatives, second-order differences."""
    if len(f) != 9 + 11 + 4 + 6 or f[9] != '0' or f[20] != '0':
        return False
    v2, g2, h2 = float(f[10]), [float(a) for a in f[11:14]], [float(a) for a in f[14:20]]
    d, dd = [float(a) for a in f[21:24]], [float(a) for a in f[24:30]]
    ok = close(v2, val, 1e-9)
    ok = ok and all(close(a, b, 1e-8, 1e-8) for a, b in zip(g2, grad))
    ok = ok and all(close(a, b, 1e-7, 1e-7) for a, b in zip(h2, hess))
    ok = ok and all(close(a, b, 1e-3, 1e-3) for a, b in zip(h2, dd))
    return ok and all(close(a, b, 1e-8, 1e-8) for a, b in zip(d, grad))


def main():
    second = '--second' in sys.argv
    args = [a for a in sys.argv if a != '--second']
    uflib = None
    if '--uflib' in args:
        i = args.index('--uflib')
        uflib = args[i + 1]
        del args[i:i + 2]
    tool = args[1]
    count = int(args[2]) if len(args) > 2 else 150
    rng = random.Random(int(args[3]) if len(args) > 3 else 2026)
    cases = []
    kinds = OPS[:7] + ([] if second else ['MAX', 'MIN']) + ['fn:' + f for f in FUNCS]
    if uflib and not second:
        OPS.extend(['UF', 'UF'])
        kinds += ['UF', 'UF', 'UF']
    if second:
        OPS[:] = [k for k in OPS if k not in ('MAX', 'MIN')]
    while len(cases) < count:
        k = kinds[len(cases) % len(kinds)]
        pt = {X: round(rng.uniform(-2, 2), 4), Y: round(rng.uniform(-2, 2), 4),
              Z: round(rng.uniform(-2, 2), 4)}
        POINT['pt'], POINT['kink'] = pt, False
        if k.startswith('fn:'):
            text, expr = fn(rng, k[3:], gen(rng, 2))
        else:
            text, expr = gen(rng, 3, k)
        if kink_near(expr, pt):
            continue
        val = complex(expr.subs(pt).evalf(30))
        if abs(val.imag) > 1e-12 or not math.isfinite(val.real) or abs(val.real) > 1e8:
            continue
        # SIGN is constant away from its kink: its value at the point
        # stands for it, which SymPy then differentiates as 0
        flat = expr.xreplace({u: u.subs(pt).evalf(30) for u in expr.atoms(sympy.sign)})
        first = [sympy.diff(flat, v) for v in (X, Y, Z)]
        grad = [float(g.subs(pt).evalf(30)) for g in first]
        hess = []
        if second:
            # the upper triangle as sympy.hessian builds it (the derivative
            # of each first derivative), from the first derivatives above
            hess = [float(first[i].diff((X, Y, Z)[j]).subs(pt).evalf(30))
                    for i in range(3) for j in range(i, 3)]
        cases.append((text, pt, val.real, grad, hess))
    lines = ''.join('%r %r %r | %s\n' % (c[1][X], c[1][Y], c[1][Z], c[0]) for c in cases)
    env = dict(os.environ)
    if uflib:
        env['SLP_AD_UFLIB'] = uflib
    out = subprocess.run([tool] + (['2'] if second else []), input=lines, capture_output=True,
                         text=True, check=True, env=env)
    res = out.stdout.split('\n')
    bad = 0
    for (text, pt, val, grad, hess), line in zip(cases, res):
        f = line.split()
        if second and not check_second(f, val, grad, hess):
            print('FAIL (second order) %s at %s: %s (sympy value %r gradient %r hessian %r)'
                  % (text, pt, line, val, grad, hess))
            bad += 1
            continue
        if len(f) < 9 or f[0] != '0':
            print('FAIL (result %s): %s' % (line, text))
            bad += 1
            continue
        v, g, cd, ev = float(f[1]), [float(a) for a in f[2:5]], \
            [float(a) for a in f[5:8]], float(f[8])
        ok = close(v, val, 1e-9) and close(ev, val, 1e-9)
        ok = ok and all(close(a, b, 1e-8, 1e-8) for a, b in zip(g, grad))
        ok = ok and all(close(a, b, 1e-4, 1e-5) for a, b in zip(g, cd))
        if not ok:
            print('FAIL %s at %s: value %r (sympy %r, evaluator %r) gradient %r '
                  '(sympy %r, central %r)' % (text, pt, v, val, ev, g, grad, cd))
            bad += 1
    if len(res) < len(cases):
        print('FAIL: %d answers for %d formulas' % (len(res), len(cases)))
        bad += 1
    print('%d formulas, %d failures' % (len(cases), bad))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
