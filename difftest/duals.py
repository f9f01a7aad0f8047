"""The judge of what a solve gives beyond its point: each row's dual
value, slack and activity and each column's reduced cost, printed by the
model after a solve ("DROW k i dual slack activity", "DCOL k j rcost"),
judged by the optimality conditions of the tester's own picture of the
problem and never by another solver's numbers (a degenerate LP has many
duals, all of them right).

The conventions judged: the activity is the row's value at the printed
point and the slack its right-hand side less the activity; a row's dual is
the rate of change of the objective with its right-hand side and a
column's reduced cost its cost less the duals' price of its column
(d = c - A'y), in either sense: minimising, a "<=" row's dual is not
positive and a ">=" row's not negative, a column above its lower bound has
no positive reduced cost and one below its upper bound no negative one
(maximising, the other way round); a row off its limit has dual 0; and the
objective is the duals' value of the right-hand sides and the reduced
costs' value of the bounds the columns sit at, plus the constant. After a
MIP search duals and reduced costs read 0; a constraint that is not a row
of the current problem (one hidden, or one of another problem) has dual 0
and its slack and activity computed from the current problem's point.
"""
import re

import check
import oracle
import vrl

TOL = 1e-6      # how far a dual or a reduced cost may be off its sign or relation


class RowSpec:
    """A constraint the model prints after a solve: its reference in the
    model, the tester's row, and whether it is a row of the problem solved."""
    def __init__(self, ref, row, in_problem=True):
        self.ref, self.row, self.in_problem = ref, row, in_problem


class DualSolve:
    """What a solve's duals are judged by. mode "lp": the optimality
    conditions of the LP of model m (every column taken as continuous);
    "search": a MIP search, duals and reduced costs 0; "fixed": the LP of m
    with its integer columns fixed at the point of solve ref (the problem
    fixglobal leaves), whose optimum is solve ref's."""
    def __init__(self, m, rows, mode="lp", ref=None):
        self.m, self.rows, self.mode, self.ref = m, list(rows), mode, ref


class Printed:
    """The duals, slacks and activities by row and reduced costs by column
    of one solve, as printed."""
    def __init__(self):
        self.dual, self.slack, self.act, self.rc = {}, {}, {}, {}


def report(k, spec):
    """The statements that print solve k's duals, slacks, activities and
    reduced costs."""
    out = ['writeln("DROW %d %d ", getdual(%s), " ", getslack(%s), " ", getact(%s))'
           % (k, i, r.ref, r.ref, r.ref) for i, r in enumerate(spec.rows)]
    return out + ['forall(j in 1..N) writeln("DCOL %d ", j, " ", getrcost(x(j)))' % k]


def read(text):
    """The printed values by solve number."""
    out = {}
    for m in re.finditer(r"^DROW (\d+) (\d+) (\S+) (\S+) (\S+)$", text, re.M):
        p = out.setdefault(int(m.group(1)), Printed())
        i = int(m.group(2))
        p.dual[i], p.slack[i], p.act[i] = (float(m.group(g)) for g in (3, 4, 5))
    for m in re.finditer(r"^DCOL (\d+) (\d+) (\S+)$", text, re.M):
        out.setdefault(int(m.group(1)), Printed()).rc[int(m.group(2)) - 1] = float(m.group(3))
    return out


def near(a, b, tol=TOL):
    return abs(a - b) <= tol * max(1.0, abs(a), abs(b))


def relaxed(m):
    """m with every column continuous over its bounds (binaries over 0..1)."""
    c = m.copy()
    for col in c.cols:
        col.kind, col.limit = "C", None
    return c


def fixed(m, x):
    """The LP of m with its integer and binary columns fixed at x (rounded)."""
    c = relaxed(m)
    for j, col in enumerate(m.cols):
        if col.kind in ("I", "B"):
            c.cols[j].lb = c.cols[j].ub = int(round(x[j]))
    return c


def row_value_faults(i, spec, x, p):
    """A row's activity and slack against its value at the point."""
    act = float(spec.row.activity(x))
    out = []
    if not near(p.act[i], act):
        out.append("%s: activity %.12g, the row's value at the point %.12g" % (spec.ref, p.act[i], act))
    if not near(p.slack[i], spec.row.rhs - p.act[i]):
        out.append("%s: slack %.12g is not the right-hand side %s less the activity %.12g"
                   % (spec.ref, p.slack[i], vrl.num(spec.row.rhs), p.act[i]))
    return out


def at(v, bound):
    return bound is not None and abs(v - bound) <= check.FEAS * max(1.0, abs(bound))


def gradient(o, x):
    """The objective's gradient at x: its costs, and its quadratic part's
    rate at x."""
    g = [float(o.lin.get(j, 0)) for j in range(len(x))]
    for (i, j), c in o.quad.items():
        g[i] += c * x[j]
        g[j] += c * x[i]
    return g


def column_faults(m, rows, x, p, sense):
    """Each reduced cost against the duals' price of its column (its cost
    the objective's rate in it at the point), its sign and where its column
    sits."""
    out = []
    cost = gradient(m.obj, x)
    for j, col in enumerate(m.cols):
        d = p.rc[j]
        price = sum(p.dual[i] * r.row.lin.get(j, 0) for i, r in rows)
        if not near(d, cost[j] - price):
            out.append("x(%d): reduced cost %.12g is not its cost %.12g less the duals' price %.12g"
                       % (j + 1, d, cost[j], price))
        if sense * d > TOL and not at(x[j], col.lb):
            out.append("x(%d) = %.12g: reduced cost %.12g asks it at its lower bound %s"
                       % (j + 1, x[j], d, col.lb))
        if sense * d < -TOL and not at(x[j], col.ub):
            out.append("x(%d) = %.12g: reduced cost %.12g asks it at its upper bound %s"
                       % (j + 1, x[j], d, col.ub))
    return out


def row_dual_faults(rows, p, sense):
    """Each dual's sign and its row's slack."""
    out = []
    for i, r in rows:
        y = p.dual[i]
        if (r.row.sense == "<=" and sense * y > TOL) or (r.row.sense == ">=" and sense * y < -TOL):
            out.append("%s (%s): dual %.12g has the wrong sign" % (r.ref, r.row.sense, y))
        if abs(y) > TOL and abs(p.slack[i]) > check.FEAS * max(1.0, abs(r.row.rhs)):
            out.append("%s: dual %.12g on a row off its limit (slack %.12g)" % (r.ref, y, p.slack[i]))
    return out


def dual_value(m, rows, p, sense):
    """The duals' value of the right-hand sides and the reduced costs' value
    of the bounds their signs put the columns at, plus the constant (None
    where a sign asks for an infinite bound, a fault told elsewhere)."""
    total = m.obj.const + sum(p.dual[i] * r.row.rhs for i, r in rows)
    for j, col in enumerate(m.cols):
        d = p.rc[j]
        if abs(d) <= TOL:
            continue
        bound = col.lb if sense * d > 0 else col.ub
        if bound is None:
            return None
        total += d * bound
    return total


def lp_faults(m, spec, x, obj, p):
    """The optimality conditions of the LP m at the printed point."""
    sense = 1 if m.obj.sense == "min" else -1
    rows = [(i, r) for i, r in enumerate(spec.rows) if r.in_problem]
    out = column_faults(m, rows, x, p, sense) + row_dual_faults(rows, p, sense)
    # the duals' value of the bounds is the objective of a linear one only
    value = None if m.obj.quad else dual_value(m, rows, p, sense)
    if value is not None and not near(value, obj):
        out.append("objective %.12g, the duals' value of the right-hand sides and bounds %.12g" % (obj, value))
    return out


def zero_faults(spec, p, columns=True):
    """The duals that must be 0 and are not (every one after a search, those
    of constraints that are no rows otherwise), and after a search the
    reduced costs (when columns)."""
    out = ["%s: dual %.12g, not 0" % (r.ref, p.dual[i]) for i, r in enumerate(spec.rows)
           if p.dual[i] != 0 and (spec.mode == "search" or not r.in_problem)]
    if columns:
        out += ["x(%d): reduced cost %.12g after a MIP search, not 0" % (j + 1, d)
                for j, d in sorted(p.rc.items()) if d != 0]
    return out


def solve_faults(spec, verdict, got, p, refs):
    """The mismatches of one solve's printed duals, slacks, activities and
    reduced costs. verdict and got are the oracle's verdict and the printed
    results of this solve; refs the printed results of every solve (for a
    fixed problem's solve, its search's point)."""
    m = spec.m
    if got is None or got.status != "OPT" or verdict.status != "OPT":
        return []       # the status itself is the judge's; values of no optimum are not judged
    if len(p.rc) != len(m.cols) or len(p.dual) != len(spec.rows):
        return ["%d rows and %d columns printed of %d and %d" % (len(p.dual), len(p.rc), len(spec.rows),
                                                                 len(m.cols))]
    x = [got.x[j] for j in range(len(m.cols))]
    out = []
    for i, r in enumerate(spec.rows):
        out += row_value_faults(i, r, x, p)
    if spec.mode == "search":
        return out + zero_faults(spec, p)
    out += zero_faults(spec, p, columns=False)
    if spec.mode == "fixed":
        m = fixed(m, refs[spec.ref].x)
    return out + lp_faults(relaxed(m), spec, x, got.obj, p)


def check_case(case, verdict, out):
    """Every solve's printed duals, judged (case.duals: solve number ->
    DualSolve); a fixed problem's solve is judged against its search."""
    specs = getattr(case, "duals", {})
    if not specs:
        return []
    got = vrl.read_output(out)
    printed = read(out)
    faults = []
    for k, spec in sorted(specs.items()):
        v = verdict.get(k)
        if spec.mode == "fixed":
            v, extra = fixed_verdict(spec, verdict, got, k)
            faults += ["solve %d: %s" % (k, f) for f in extra]
            if v is None:
                continue
        faults += ["solve %d: %s" % (k, f)
                   for f in solve_faults(spec, v, got.get(k), printed.get(k, Printed()), got)]
    return faults


def fixed_verdict(spec, verdict, got, k):
    """The verdict of solve k, the LP that fixglobal leaves after the search
    ref, from that search's printed point: optimal at the search's optimum;
    and the mismatches of solve k's status, objective and point against it."""
    ref = verdict[spec.ref]
    search = got.get(spec.ref)
    if ref.status != "OPT" or search is None or search.status != "OPT":
        return None, []
    mine = got.get(k)
    if mine is None:
        return None, ["no result printed for the fixed problem's solve"]
    v = oracle.Verdict("OPT", ref.obj)
    fix = fixed(spec.m, search.x)
    return v, check.judge(fix, v, mine)
