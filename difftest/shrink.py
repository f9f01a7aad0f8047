"""The shrinker: a mismatching one-model case made smaller while it still
mismatches the same way. It tries, again and again until nothing more
goes: dropping a row, an indicator, a logical constraint, a set or a set
member, an objective or row term, a logical operator (kept one of its
operands), a column bound, an integer kind, and a column no longer used;
then coefficients set to 1 or -1 and right-hand sides moved towards 0.
"""
import random
import re

import check
import gen
import oracle
from model import Row, Sos, Indicator, Objective, Model


def signature(faults):
    """What kind of mismatch it is: the first fault without its numbers."""
    return re.sub(r"[-+]?\d[\d.e+-]*", "N", faults[0]) if faults else None


def case_of(cls, m, uses):
    case = gen.Case(cls, 0)
    case.rng = random.Random(0)
    for u in uses:
        case.use(u)
    case.n = len(m.cols)
    case.state_model(m, 0)
    return case


def replace(seq, k, item=None):
    out = list(seq)
    if item is None:
        del out[k]
    else:
        out[k] = item
    return out


def with_(m, **changes):
    c = m.copy()
    for k, v in changes.items():
        setattr(c, k, v)
    return c


def subtrees(t):
    if t[0] == "leaf":
        return []
    return list(t[1:]) + [s for u in t[1:] for s in subtrees(u)]


def used(m):
    cols = set(m.obj.lin) | {j for ij in m.obj.quad for j in ij}
    for r in m.rows + [i.row for i in m.indicators]:
        cols |= r.columns()
    cols |= {i.b for i in m.indicators}
    for s in m.sos:
        cols |= {j for j, _ in s.members}
    for t in m.logic:
        from model import leaves
        for r in leaves(t):
            cols |= r.columns()
    return cols


def drop_column(m, j):
    """The model without column j (in no row, set or objective)."""
    ren = lambda k: k - 1 if k > j else k
    rmap = lambda r: Row({ren(k): c for k, c in r.lin.items()}, r.sense, r.rhs,
                         {(ren(a), ren(b)): c for (a, b), c in r.quad.items()})

    def tmap(t):
        return ("leaf", rmap(t[1])) if t[0] == "leaf" else (t[0],) + tuple(tmap(u) for u in t[1:])
    o = m.obj
    return Model(replace(m.cols, j), [rmap(r) for r in m.rows],
                 Objective(o.sense, {ren(k): c for k, c in o.lin.items()},
                           {(ren(a), ren(b)): c for (a, b), c in o.quad.items()}, o.const),
                 [Sos(s.kind, [(ren(k), w) for k, w in s.members]) for s in m.sos],
                 [Indicator(i.sign, ren(i.b), rmap(i.row)) for i in m.indicators],
                 [tmap(t) for t in m.logic])


def candidates(m):
    """Smaller models, the boldest first."""
    for k in range(len(m.rows)):
        yield with_(m, rows=replace(m.rows, k))
    for k in range(len(m.indicators)):
        yield with_(m, indicators=replace(m.indicators, k))
    for k in range(len(m.logic)):
        yield with_(m, logic=replace(m.logic, k))
        for s in subtrees(m.logic[k]):
            if s[0] != "leaf":
                yield with_(m, logic=replace(m.logic, k, s))
            else:                   # a lone leaf is a row
                yield with_(m, logic=replace(m.logic, k), rows=m.rows + [s[1]])
    for k, s in enumerate(m.sos):
        yield with_(m, sos=replace(m.sos, k))
        if len(s.members) > 2:
            for a in range(len(s.members)):
                yield with_(m, sos=replace(m.sos, k, Sos(s.kind, replace(s.members, a))))
    for j in range(len(m.cols)):
        if j not in used(m):
            yield drop_column(m, j)
    o = m.obj
    for j in list(o.lin):
        yield with_(m, obj=Objective(o.sense, {k: c for k, c in o.lin.items() if k != j}, o.quad, o.const))
    # a cross term goes alone, a square with every cross term of its column
    # (so that the quadratic part stays definite)
    for ij in list(o.quad):
        i, j = ij
        drop = [ij] if i != j else [k for k in o.quad if i in k]
        yield with_(m, obj=Objective(o.sense, o.lin, {k: c for k, c in o.quad.items() if k not in drop},
                                     o.const))
    if o.const:
        yield with_(m, obj=Objective(o.sense, o.lin, o.quad, 0))
    for k, r in enumerate(m.rows):
        if len(r.lin) > 2 or (r.quad and r.lin):
            for j in list(r.lin):
                yield with_(m, rows=replace(m.rows, k, Row({a: c for a, c in r.lin.items() if a != j},
                                                           r.sense, r.rhs, r.quad)))
    for j, c in enumerate(m.cols):
        if c.kind == "I":
            d = c.copy()
            d.kind = "C"
            yield with_(m, cols=replace(m.cols, j, d))
        if c.kind in ("C", "I") and c.lb not in (0, None) and (c.ub is None or c.ub >= 0):
            d = c.copy()
            d.lb = 0
            yield with_(m, cols=replace(m.cols, j, d))
        if c.kind == "C" and c.ub is not None:
            d = c.copy()
            d.ub = None
            yield with_(m, cols=replace(m.cols, j, d))
    for k, r in enumerate(m.rows):
        for j, c in r.lin.items():
            if abs(c) != 1:
                lin = dict(r.lin)
                lin[j] = 1 if c > 0 else -1
                yield with_(m, rows=replace(m.rows, k, Row(lin, r.sense, r.rhs, r.quad)))
        if r.rhs != 0 and not r.quad:
            step = 1 if r.rhs < 0 else -1
            yield with_(m, rows=replace(m.rows, k, Row(r.lin, r.sense, r.rhs + step, r.quad)))


def mismatch(cls, m, uses, run):
    """The mismatch signature of a model, or None when it is judged right
    (or the oracle cannot judge it)."""
    try:
        v = oracle.solve(m)
    except Exception:
        return None
    case = case_of(cls, m, uses)
    faults = run(case, {0: v})
    return signature(faults)


def shrink(cls, m, uses, run, budget=400):
    """The smallest model found that mismatches as m does."""
    want = mismatch(cls, m, uses, run)
    if want is None:
        return m
    tries = 0
    progress = True
    while progress and tries < budget:
        progress = False
        for c in candidates(m):
            tries += 1
            if mismatch(cls, c, uses, run) == want:
                m = c
                progress = True
                break
            if tries >= budget:
                break
    return m
