"""The judge of the sensitivity ranges of a solved LP: each range the model
prints is checked by solving the LP again, by glpsol's exact simplex on a
file the tester writes (peers.py), at a perturbed value inside the range
and just outside it.

What is printed after solve k ("SRC k j lo hi", "SRR k i lo hi", "GRC k j
upact loact uup udn ucost lcost", "GRR k i upact loact uup udn"):
- getsensrng of a column: the range of its cost over which the optimal
  basis stays optimal. Inside, the printed point stays optimal: the
  objective moves by the point's value of the column per unit of cost.
- getsensrng of a row: the range of its right-hand side over which the
  basis stays feasible (a row off its limit: from its activity on, away
  from its limit). Inside, the objective moves by the row's dual per unit.
- getrange's upper and lower cost of a column: its cost range again.
- getrange's activity range of a row or column off the basis (a row with
  a non-zero dual, a column with a non-zero reduced cost, each surely
  held at a limit): the values the entry can be held at, its own limits
  set aside, with the basis staying feasible; inside, the objective moves
  by the dual or reduced cost per unit; its unit costs are that rate
  upwards and its negation downwards.
Just outside a range the basis is no longer optimal: the objective's rate
changes, or the problem becomes infeasible or unbounded. At a degenerate
point another basis may hold the same rate beyond the range, so the
outside of a cost range is judged only where the point is primally
non-degenerate (as many rows off their limit and columns strictly inside
their bounds as there are rows, and no free column at 0, where the
simplex keeps free columns off the basis) and the outside of the other ranges only
where it is dually non-degenerate (as many non-zero duals and reduced
costs as there are columns).
"""
import re

import duals
import peers
from duals import near

INF = 1e19      # a range end this large is the optimizer's infinity
STEP = 0.05     # how far outside a range end the outside is tried (relative to the end, at least this)


def report(k, spec):
    """The statements that print solve k's ranges, when it is optimal."""
    out = ["if getprobstat = TRNS_OPT then",
           'forall(j in 1..N) writeln("SRC %d ", j, " ", getsensrng(TRNS_DN, x(j)), " ", '
           'getsensrng(TRNS_UP, x(j)))' % k,
           'forall(j in 1..N) writeln("GRC %d ", j, " ", getrange(TRNS_UPACT, x(j)), " ", '
           'getrange(TRNS_LOACT, x(j)), " ", getrange(TRNS_UUP, x(j)), " ", getrange(TRNS_UDN, x(j)), '
           '" ", getrange(TRNS_UCOST, x(j)), " ", getrange(TRNS_LCOST, x(j)))' % k]
    for i, r in enumerate(spec.rows):
        out.append('writeln("SRR %d %d ", getsensrng(TRNS_DN, %s), " ", getsensrng(TRNS_UP, %s))'
                   % (k, i, r.ref, r.ref))
        out.append('writeln("GRR %d %d ", getrange(TRNS_UPACT, %s), " ", getrange(TRNS_LOACT, %s), " ", '
                   'getrange(TRNS_UUP, %s), " ", getrange(TRNS_UDN, %s))' % ((k, i) + (r.ref,) * 4))
    return out + ["end-if"]


def read(text):
    """The printed ranges by solve number: kind (SRC, SRR, GRC, GRR) ->
    index -> values."""
    out = {}
    for m in re.finditer(r"^(SRC|SRR|GRC|GRR) (\d+) (\d+)((?: \S+)+)$", text, re.M):
        k, idx = int(m.group(2)), int(m.group(3))
        vals = [float(v) for v in m.group(4).split()]
        out.setdefault(k, {}).setdefault(m.group(1), {})[idx - 1 if m.group(1) in ("SRC", "GRC") else idx] = vals
    return out


class LP:
    """The LP of a solve as glpsol is given it, with one entry changed at a
    time; results kept by the change."""
    def __init__(self, m, spec):
        self.m = m
        self.cols = [(c.lb, c.ub) for c in m.cols]
        self.rows = [(dict(r.row.lin), r.row.sense, r.row.rhs) for r in spec.rows if r.in_problem]
        self.known = {}

    def solve(self, cost=None, col=None, row=None):
        """The objective with the cost of one column changed (j, c), one
        column held at a value (j, v) or one row changed (i, sense, rhs):
        ("OPT", value) with the constant, "INF" or "UNB"."""
        key = (cost, col, row)
        if key not in self.known:
            lin = dict(self.m.obj.lin)
            cols, rows = list(self.cols), list(self.rows)
            if cost:
                lin[cost[0]] = cost[1]
            if col:
                cols[col[0]] = (col[1], col[1])
            if row:
                rows[row[0]] = (rows[row[0]][0], row[1], row[2])
            status, value = peers.glpsol_lp(peers.Subproblem(cols, rows, self.m.obj.sense, lin, {}))
            self.known[key] = (status, None if value is None else value + self.m.obj.const)
        return self.known[key]


def trials(lo, hi, at):
    """The values tried for a range [lo, hi] around the current value at:
    (value, inside) pairs, inside near each finite end and beyond an
    infinite one, outside just past each finite end."""
    out = []
    for end, way in ((lo, -1), (hi, 1)):
        if abs(end) >= INF:
            out.append((at + way * 10, True))
            continue
        step = STEP * max(1.0, abs(end))
        # an end the optimizer's tolerances put within a hair of the value
        # has no inside to try
        if abs(end - at) > 1e-5 * max(1.0, abs(at)):
            out.append((end - way * min(step, abs(end - at) / 2), True))
        out.append((end + way * step, False))
    return out


def degeneracy(m, spec, x, p):
    """(primal non-degenerate, dual non-degenerate) at the printed point. A
    free column at 0 may be off the basis (the simplex parks free columns
    there): such a point counts as degenerate."""
    rows = [(i, r) for i, r in enumerate(spec.rows) if r.in_problem]
    inside = sum(1 for j, c in enumerate(m.cols)
                 if not duals.at(x[j], c.lb) and not duals.at(x[j], c.ub))
    parked = any(c.lb is None and c.ub is None and abs(x[j]) <= 1e-9 for j, c in enumerate(m.cols))
    off = sum(1 for i, r in rows if r.row.sense != "=" and abs(p.slack[i]) > 1e-6 * max(1.0, abs(r.row.rhs)))
    nonzero = sum(1 for j in range(len(m.cols)) if abs(p.rc[j]) > duals.TOL) + \
        sum(1 for i, _ in rows if abs(p.dual[i]) > duals.TOL)
    return inside + off == len(rows) and not parked, nonzero == len(m.cols)


def range_faults(what, lp, lo, hi, at, rate, z, change, outside_judged):
    """One range [lo, hi] of a value now at `at' whose objective rate is
    `rate': change(v) is the LP's result with the value at v."""
    out = []
    tol = 1e-6 * max(1.0, abs(at))
    if not lo - tol <= at <= hi + tol:
        return ["%s: range [%.12g, %.12g] does not hold the value %.12g" % (what, lo, hi, at)]
    for v, inside in trials(lo, hi, at):
        if not inside and not outside_judged:
            continue
        status, value = change(v)
        want = z + rate * (v - at)
        same = status == "OPT" and near(value, want)
        if inside and not same:
            out.append("%s: range [%.12g, %.12g], at %.12g the LP gives %s %s, not %.12g"
                       % (what, lo, hi, v, status, value, want))
        elif not inside and same:
            out.append("%s: range [%.12g, %.12g], yet at %.12g the rate %.12g holds on (%.12g)"
                       % (what, lo, hi, v, rate, value))
    return out


def unit_faults(what, up, down, rate):
    if near(up, rate) and near(down, -rate):
        return []
    return ["%s: unit costs %.12g up and %.12g down, the rate is %.12g" % (what, up, down, rate)]


def in_matrix(m, spec, j):
    """Whether column j is a column of the problem (in a row or the objective)."""
    return m.obj.lin.get(j, 0) != 0 or any(r.row.lin.get(j, 0) for r in spec.rows if r.in_problem)


def column_faults(lp, m, spec, x, z, p, r, nondeg):
    out = []
    for j in range(len(m.cols)):
        if not in_matrix(m, spec, j):
            continue
        c = m.obj.lin.get(j, 0)
        cost = lambda v, j=j: lp.solve(cost=(j, v))
        lo, hi = r["SRC"][j]
        out += range_faults("getsensrng of x(%d)'s cost" % (j + 1), lp, lo, hi, c, x[j], z, cost, nondeg[0])
        g = r["GRC"][j]
        out += range_faults("getrange of x(%d)'s cost" % (j + 1), lp, g[5], g[4], c, x[j], z, cost, nondeg[0])
        if abs(p.rc[j]) > duals.TOL:
            hold = lambda v, j=j: lp.solve(col=(j, v))
            what = "getrange of x(%d)'s activity" % (j + 1)
            out += range_faults(what, lp, g[1], g[0], x[j], p.rc[j], z, hold, nondeg[1])
            out += unit_faults(what, g[2], g[3], p.rc[j])
    return out


def row_faults(lp, spec, z, p, r, nondeg):
    out = []
    rows = [(i, s) for i, s in enumerate(spec.rows) if s.in_problem]
    for n, (i, s) in enumerate(rows):
        rhs = lambda v, n=n, s=s: lp.solve(row=(n, s.row.sense, v))
        lo, hi = r["SRR"][i]
        out += range_faults("getsensrng of %s" % s.ref, lp, lo, hi, s.row.rhs, p.dual[i], z, rhs, nondeg[1])
        if abs(p.dual[i]) > duals.TOL:
            g = r["GRR"][i]
            hold = lambda v, n=n: lp.solve(row=(n, "=", v))
            what = "getrange of %s's activity" % s.ref
            out += range_faults(what, lp, g[1], g[0], p.act[i], p.dual[i], z, hold, nondeg[1])
            out += unit_faults(what, g[2], g[3], p.dual[i])
    return out


def check_case(case, verdict, out):
    """Every solve's printed ranges (case.ranging: solve number ->
    DualSolve of an LP), judged when the solve and the oracle say optimal."""
    specs = getattr(case, "ranging", {})
    if not specs:
        return []
    import vrl
    got, printed, ranges = vrl.read_output(out), duals.read(out), read(out)
    faults = []
    for k, spec in sorted(specs.items()):
        g, p, r = got.get(k), printed.get(k), ranges.get(k, {})
        if g is None or g.status != "OPT" or verdict[k].status != "OPT" or p is None:
            continue
        m = spec.m
        if len(r.get("SRC", {})) != len(m.cols) or len(r.get("SRR", {})) != len(spec.rows):
            faults.append("solve %d: ranges printed of %d columns and %d rows, not all"
                          % (k, len(r.get("SRC", {})), len(r.get("SRR", {}))))
            continue
        x = [g.x[j] for j in range(len(m.cols))]
        lp = LP(m, spec)
        nondeg = degeneracy(m, spec, x, p)
        faults += ["solve %d: %s" % (k, f) for f in
                   column_faults(lp, m, spec, x, g.obj, p, r, nondeg) + row_faults(lp, spec, g.obj, p, r, nondeg)]
    return faults
