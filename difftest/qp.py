"""An exact solver of the small strictly convex QPs the oracle meets at
each discrete choice: every set of active inequalities (with a maximal
independent set of the equalities) gives a linear KKT system, solved in
fractions; the one whose point is feasible and whose multipliers have the
right signs is the optimum, which is unique when the quadratic part is
definite over the columns. clp's QP solvers were tried first and dropped:
its primal simplex stops at points that are not optimal, its barrier
diverges on infeasible QPs.
"""
import itertools
from fractions import Fraction


def solve_linear(a, b):
    """a x = b by elimination in fractions; None when a is singular."""
    n = len(b)
    m = [list(map(Fraction, row)) + [Fraction(b[i])] for i, row in enumerate(a)]
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c] != 0), None)
        if p is None:
            return None
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def independent(rows):
    """A maximal linearly independent subset of the equalities (a, b), or
    None when they contradict each other (parallel rows with other
    right-hand sides)."""
    basis = []          # reduced rows (vector, rhs, pivot)
    keep = []
    for a, b in rows:
        v, r = list(map(Fraction, a)), Fraction(b)
        for bv, br, piv in basis:
            if v[piv] != 0:
                f = v[piv] / bv[piv]
                v = [x - f * y for x, y in zip(v, bv)]
                r -= f * br
        piv = next((k for k, x in enumerate(v) if x != 0), None)
        if piv is None:
            if r != 0:
                return None
            continue
        basis.append((v, r, piv))
        keep.append((a, b))
    return keep


def solve(cols, rows, sense, lin, quad):
    """("OPT", value) or ("INF", None) of min (max) lin.x + quad over the
    box cols and rows; the quadratic part must be definite (concave
    definite for a maximisation)."""
    n = len(cols)
    sign = 1 if sense == "min" else -1
    h = [[Fraction(0)] * n for _ in range(n)]
    for (i, j), c in quad.items():
        c = sign * Fraction(c)
        if i == j:
            h[i][i] += 2 * c
        else:
            h[i][j] += c
            h[j][i] += c
    g = [sign * Fraction(lin.get(k, 0)) for k in range(n)]
    eqs, ineqs = [], []       # ineqs: (a, b, column of a bound or None) as a.x <= b
    for a_dict, s, b in rows:
        a = [Fraction(a_dict.get(k, 0)) for k in range(n)]
        if s == "=":
            eqs.append((a, Fraction(b)))
        elif s == "<=":
            ineqs.append((a, Fraction(b), None))
        else:
            ineqs.append(([-x for x in a], -Fraction(b), None))
    for k, (lo, hi) in enumerate(cols):
        unit = [Fraction(int(i == k)) for i in range(n)]
        if lo is not None and hi is not None and lo == hi:
            eqs.append((unit, Fraction(lo)))
            continue
        if lo is not None:
            ineqs.append(([-x for x in unit], -Fraction(lo), k))
        if hi is not None:
            ineqs.append((unit, Fraction(hi), k))
    eqs = independent([(a, b) for a, b in eqs])
    if eqs is None:
        return ("INF", None)
    room = n - len(eqs)
    for size in range(0, room + 1):
        for active in itertools.combinations(range(len(ineqs)), size):
            bounded = [ineqs[i][2] for i in active if ineqs[i][2] is not None]
            if len(bounded) != len(set(bounded)):
                continue
            point = kkt_point(h, g, eqs, [ineqs[i] for i in active], n)
            if point is None:
                continue
            x, mult = point
            if any(m < 0 for m in mult):
                continue
            if all(sum(ai * xi for ai, xi in zip(a, x)) <= b for a, b, _ in ineqs) and \
                    all(sum(ai * xi for ai, xi in zip(a, x)) == b for a, b in eqs):
                value = sum(g[k] * x[k] for k in range(n)) + \
                    sum(h[i][j] * x[i] * x[j] for i in range(n) for j in range(n)) / 2
                return ("OPT", sign * value)
    return ("INF", None)


def kkt_point(h, g, eqs, act, n):
    """The point and the inequality multipliers of H x + g + A' l = 0 with
    the equalities and the active inequalities held as equalities."""
    cons = [(a, b) for a, b in eqs] + [(a, b) for a, b, _ in act]
    m = len(cons)
    size = n + m
    mat = [[Fraction(0)] * size for _ in range(size)]
    rhs = [Fraction(0)] * size
    for i in range(n):
        for j in range(n):
            mat[i][j] = h[i][j]
        rhs[i] = -g[i]
        for c, (a, _) in enumerate(cons):
            mat[i][n + c] = a[i]
    for c, (a, b) in enumerate(cons):
        for j in range(n):
            mat[n + c][j] = a[j]
        rhs[n + c] = b
    sol = solve_linear(mat, rhs)
    if sol is None:
        return None
    return sol[:n], sol[n + len(eqs):]
