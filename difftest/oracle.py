"""The enumeration oracle: the optimum of a model found by trying every
discrete choice (each integer value of the integer, binary, semi-integer
and partial-integer columns, each mode of the semi-continuous and
partial-integer columns, each allowed support of each special ordered
set), with exact integer arithmetic where every column is fixed, and the
continuous rest at each choice solved by clp (an LP, or a convex QP when
the objective has quadratic terms among the continuous columns).

Logical constraints and quadratic rows are kept by the generator over
integer columns with integer coefficients, so their truth at a choice is
exact; indicator rows join the continuous rest when their binary is on.
"""
import itertools
from fractions import Fraction

import model as M
import peers

LIMIT = 200000          # discrete choices a model may have


class Verdict:
    def __init__(self, status, obj=None, point=None):
        self.status, self.obj, self.point = status, obj, point

    def __repr__(self):
        return "%s %s" % (self.status, "" if self.obj is None else "%.12g" % float(self.obj))


def column_choices(col):
    """A column's discrete choices: an int (a fixed value) or a pair
    (lo, hi) of a continuous range, None for an infinite end."""
    if col.kind == "C":
        return [(col.lb, col.ub)]
    if col.kind in ("I", "B"):
        return list(range(col.lb, col.ub + 1))
    if col.kind == "SC":
        on = (max(col.lb, col.limit), col.ub)
        return [0, on] if col.lb <= 0 else [on]
    if col.kind == "SI":
        return ([0] if col.lb <= 0 else []) + list(range(max(col.lb, col.limit), col.ub + 1))
    if col.kind == "PI":
        return list(range(col.lb, col.limit)) + [(col.limit, col.ub)]
    raise ValueError(col.kind)


def space_size(m):
    n = 1
    for c in m.cols:
        n *= len(column_choices(c))
    for s in m.sos:
        n *= len(s.supports())
    return n


def apply_sos(choice, m, supports):
    """Fixes to 0 the continuous members outside each chosen support; None
    when a fixed member outside its support is not 0 or 0 is outside a
    continuous member's range."""
    choice = list(choice)
    for s, sup in zip(m.sos, supports):
        for j, _ in s.members:
            if j in sup:
                continue
            c = choice[j]
            if isinstance(c, int):
                if c != 0:
                    return None
            else:
                lo, hi = c
                if (lo is not None and lo > 0) or (hi is not None and hi < 0):
                    return None
                choice[j] = 0
    return choice


def fixed_rows_hold(m, choice):
    """Rows, logical constraints and indicator rows whose columns are all
    fixed, judged exactly; the rest is left to the subproblem."""
    fixed = {j: v for j, v in enumerate(choice) if isinstance(v, int)}
    for r in m.rows:
        if r.columns() <= fixed.keys() and not r.holds(fixed):
            return False
    for ind in m.indicators:
        if ind.active(fixed) and ind.row.columns() <= fixed.keys() and not ind.row.holds(fixed):
            return False
    for tree in m.logic:
        if not M.truth(tree, fixed):
            return False
    return True


def subproblem(m, choice):
    """The continuous rest at a choice: its columns, rows and objective,
    and the objective's constant from the fixed columns. None when a row
    with continuous columns has a quadratic term (the generator never
    makes one)."""
    free = [j for j, v in enumerate(choice) if not isinstance(v, int)]
    index = {j: k for k, j in enumerate(free)}
    fixed = {j: v for j, v in enumerate(choice) if isinstance(v, int)}
    rows = []
    active = [r for r in m.rows] + [i.row for i in m.indicators if i.active(fixed)]
    for r in active:
        if r.columns() <= fixed.keys():
            continue
        if any(i in index or j in index for i, j in r.quad):
            raise ValueError("a quadratic row over continuous columns")
        rhs = Fraction(r.rhs) - sum(c * fixed[j] for j, c in r.lin.items() if j in fixed) \
            - sum(c * fixed[i] * fixed[j] for (i, j), c in r.quad.items())
        rows.append(({index[j]: c for j, c in r.lin.items() if j in index}, r.sense, rhs))
    o = m.obj
    const = Fraction(o.const) + sum(c * fixed[j] for j, c in o.lin.items() if j in fixed)
    lin = {index[j]: Fraction(c) for j, c in o.lin.items() if j in index}
    quad = {}
    for (i, j), c in o.quad.items():
        if i in fixed and j in fixed:
            const += c * fixed[i] * fixed[j]
        elif i in fixed:
            lin[index[j]] = lin.get(index[j], 0) + c * fixed[i]
        elif j in fixed:
            lin[index[i]] = lin.get(index[i], 0) + c * fixed[j]
        else:
            quad[(index[i], index[j])] = quad.get((index[i], index[j]), 0) + c
    cols = [choice[j] for j in free]
    return peers.Subproblem(cols, rows, o.sense, lin, quad), const


def empty_range(cols):
    return any(lo is not None and hi is not None and lo > hi for lo, hi in cols)


def solve(m, keep_dir=None):
    """The model's verdict: OPT with the optimum, INF or UNB."""
    if space_size(m) > LIMIT:
        raise ValueError("the model has %d discrete choices" % space_size(m))
    best = None
    pending = []            # (subproblem, constant, choice) for clp
    per_col = [column_choices(c) for c in m.cols]
    per_set = [s.supports() for s in m.sos]
    better = (lambda a, b: a < b) if m.obj.sense == "min" else (lambda a, b: a > b)
    for supports in itertools.product(*per_set):
        for raw in itertools.product(*per_col):
            choice = apply_sos(raw, m, supports)
            if choice is None or not fixed_rows_hold(m, choice):
                continue
            if all(isinstance(v, int) for v in choice):
                v = m.obj.value(choice)
                if best is None or better(v, best[0]):
                    best = (v, choice)
                continue
            sp, const = subproblem(m, choice)
            if empty_range(sp.cols):
                continue
            pending.append((sp, const, choice))
    unbounded = False
    for (sp, const, choice), (status, value) in zip(pending, peers.solve_all([p[0] for p in pending], keep_dir)):
        if status == "UNB":
            unbounded = True
        elif status == "OPT":
            v = const + Fraction(value)
            if best is None or better(v, best[0]):
                best = (v, choice)
    if unbounded:
        return Verdict("UNB")
    if best is None:
        return Verdict("INF")
    return Verdict("OPT", best[0], best[1])
