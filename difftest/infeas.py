"""What the classes of the infeasibility analyses share (iis.py,
repair.py): small LPs and MIPs, mostly infeasible by construction (rows
that contradict each other, a row beyond its columns' bounds, a cycle of
differences, a row no integer point meets, an indicator row that holds
only while its binary is off), stated with every linear row named R(k)
and solved; the LP relaxation the analyses work on (rows and bounds,
kinds relaxed, indicator rows left out: they hold only while on) and
glpsol's exact verdict on a system of rows and bounds; the names of the
sides of rows and bounds.
"""
from fractions import Fraction

import gen
import peers
import twin
import vrl
from model import Col, Row, Indicator, Model

# ---- the models ----

def bounded_column(rng, mip):
    """A column with a bound of any kind: default, negative, free, fixed,
    only above; integer and binary ones in MIPs."""
    r = rng.random()
    if mip and r < 0.2:
        return Col("B", 0, 1)
    if mip and r < 0.5:
        lb = rng.choice((0, 0, -1, -2))
        return Col("I", lb, lb + rng.randint(0, 3))
    shape = rng.choice(("default", "box", "negative", "free", "fixed", "above"))
    if shape == "default":
        return Col("C", 0, None)
    if shape == "box":
        return Col("C", 0, rng.randint(1, 5))
    if shape == "negative":
        lb = -rng.randint(1, 3)
        return Col("C", lb, lb + rng.randint(1, 5))
    if shape == "free":
        return Col("C", None, None)
    if shape == "fixed":
        v = rng.randint(-2, 3)
        return Col("C", v, v)
    return Col("C", None, rng.randint(-1, 4))


def conflict_rows(rng, cols, rows):
    """Rows that make the system infeasible: a row contradicting another,
    a row beyond its columns' bounds, a cycle of differences, or (for
    integer columns) a row that no integer point meets."""
    n = len(cols)
    ints = [j for j, c in enumerate(cols) if c.kind in ("I", "B")]
    boxed = [j for j, c in enumerate(cols) if c.lb is not None and c.ub is not None]
    kinds = ["pair"] + (["bounds"] if len(boxed) >= 2 else []) + (["cycle"] if n >= 3 else []) \
        + (["parity"] if len(ints) >= 2 else [])
    kind = rng.choice(kinds)
    if kind == "pair" and rows:
        r = rng.choice(rows)
        k, d = rng.choice((1, 1, 2, -1)), rng.randint(1, 2)
        lin = {j: k * c for j, c in r.lin.items()}
        if r.sense == "<=":
            sense, rhs = (">=", k * (r.rhs + d)) if k > 0 else ("<=", k * (r.rhs + d))
        elif r.sense == ">=":
            sense, rhs = ("<=", k * (r.rhs - d)) if k > 0 else (">=", k * (r.rhs - d))
        else:
            sense, rhs = rng.choice(("=", ">=" if k > 0 else "<=")), k * (r.rhs + d)
        return [Row(lin, sense, rhs)]
    if kind in ("pair", "bounds") and len(boxed) >= 2:
        sup = sorted(rng.sample(boxed, 2))
        lin = {j: rng.choice((-2, -1, 1, 2, 3)) for j in sup}
        lo, hi = twin.activity_range(lin, cols)
        if rng.random() < 0.5:
            return [Row(lin, ">=", hi + rng.randint(1, 2))]
        return [Row(lin, "<=", lo - rng.randint(1, 2))]
    if kind == "cycle" or (kind == "pair" and n >= 3):
        a, b, c = rng.sample(range(n), 3)
        return [Row({a: 1, b: -1}, ">=", 1), Row({b: 1, c: -1}, ">=", rng.randint(0, 1)),
                Row({c: 1, a: -1}, rng.choice((">=", "=")), 0)]
    if len(ints) >= 2:
        a, b = rng.sample(ints, 2)
        return [Row({a: 2, b: 2}, "=", rng.choice((1, 3)))]
    return []


def off_indicator(rng, cols):
    """An indicator row over bounded columns beyond their bounds: the
    model holds it only with the indicator off. Adds its binary."""
    boxed = [j for j, c in enumerate(cols) if c.lb is not None and c.ub is not None]
    if not boxed:
        return None
    b = len(cols)
    cols.append(Col("B", 0, 1))
    sup = sorted(rng.sample(boxed, min(len(boxed), rng.randint(1, 2))))
    lin = {j: rng.choice((1, 2)) for j in sup}
    lo, hi = twin.activity_range(lin, cols)
    row = Row(lin, ">=", hi + 1) if rng.random() < 0.5 else Row(lin, "<=", lo - 1)
    return Indicator(rng.choice((1, -1)), b, row)


def analysis_model(rng, mip):
    """A small LP or MIP, infeasible most of the time."""
    n = rng.randint(2, 4)
    cols = [bounded_column(rng, mip) for _ in range(n)]
    p = gen.reference(rng, cols)
    rows = gen.rows_for(rng, cols, p, rng.randint(1, 3))
    if rng.random() < 0.8:
        rows += conflict_rows(rng, cols, rows)
    inds = []
    if rng.random() < 0.3:
        ind = off_indicator(rng, cols)
        if ind:
            inds.append(ind)
    rows = [r for r in rows if len(r.lin) >= 2]     # a row of one column is a bound
    if not rows:
        rows = [gen.random_row(rng, cols, [0, 1], p)]
    return Model(cols, rows, gen.linear_objective(rng, len(cols)), indicators=inds)


def state_named(case, m):
    """Columns, rows named R(1..), indicators named L(1..); the solve 0."""
    case.n = len(m.cols)
    for j, c in enumerate(m.cols):
        case.body += vrl.column_statements(j, c)
    case.arrays["R"] = len(m.rows)
    case.body += ["R(%d) := %s" % (k + 1, vrl.row(r)) for k, r in enumerate(m.rows)]
    if m.indicators:
        case.arrays["L"] = len(m.indicators)
    case.body += ["L(%d) := indicator(%d, x(%d), %s)" % (k + 1, i.sign, i.b + 1, vrl.row(i.row))
                  for k, i in enumerate(m.indicators)]
    case.body += ["%s is_sos%d" % (vrl.sos_expr(s), s.kind) for s in m.sos]
    case.solve(m, 0)


# ---- the LP relaxation and glpsol ----

def relaxed_bounds(m):
    return [(c.lb, c.ub) for c in m.cols]


def lp_feasible(cols, rows):
    """Whether the LP (bounds (lo, hi), rows (lin, sense, rhs)) has a
    point: glpsol's exact simplex."""
    if any(lo is not None and hi is not None and lo > hi for lo, hi in cols):
        return False
    rows = [({j: Fraction(c) for j, c in lin.items()}, s, Fraction(rhs)) for lin, s, rhs in rows]
    return peers.glpsol_lp(peers.Subproblem(cols, rows, "min", {}, {}))[0] != "INF"


def relaxation_feasible(m):
    """The LP relaxation the analysis works on: rows and bounds, kinds
    relaxed, indicator rows left out (they hold only while on)."""
    return lp_feasible(relaxed_bounds(m), [(r.lin, r.sense, r.rhs) for r in m.rows])


def side_name(side):
    kind, k, s = side
    if kind == "C":
        return "x(%d) %s bound" % (k + 1, {"L": "lower", "U": "upper"}[s])
    return "%s(%d) %s" % ("R" if kind == "R" else "L", k + 1, {"G": ">=", "L": "<="}[s])
