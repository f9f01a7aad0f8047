"""The classes of the infeasibility analyses: irreducible infeasible
subsets (iis) and infeasibility repair (repair). A case states a small
LP or MIP, mostly infeasible by construction (rows that contradict each
other, a row beyond its columns' bounds, a cycle of differences, a row
no integer point meets, an indicator row that holds only while its
binary is off; a special ordered set at times), every linear row named R(k), solves it, then asks the
analysis and prints what it says. The judges here read that and check it
with glpsol on systems the tester writes itself:

- an IIS is infeasible by itself (its rows with the sides its type codes
  name, its column bounds, every other bound free, the LP relaxation),
  and dropping any one of its sides makes it feasible; IIS are listed
  while the LP relaxation (rows and bounds, indicator rows left out) is
  infeasible, never while it is feasible, each one distinct;
- a repair's point breaks only the sides that have a preference, its
  total weighted violation (1/w per unit) is the least one, and after the
  second phase the problem's objective is the best within (1 + delta)
  of it; a repair that no preference allows is reported as none.
"""
import itertools
import re
from fractions import Fraction

import check
import gen
import peers
import twin
import vrl
from model import Col, Row, Sos, Indicator, Model
from peers import num

IIS_MAX = 8             # IIS asked for at most, one after the other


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


# ---- IIS ----

def iis_statements(nrows):
    """The IIS asked for one after the other (isiisvalid searches on),
    each printed: its sets' sizes, every row and column with its
    membership and type code."""
    return [
        "n := 1",
        "while (n <= %d and isiisvalid(n)) do" % IIS_MAX,
        "  getiis(n, IV, IC)",
        "  forall(j in 1..N) TV(x(j)) := -1",
        "  forall(k in 1..%d) TC(R(k)) := -1" % nrows,
        "  getiis(n, TV)", "  getiis(n, TC)",
        '  writeln("IIS ", n, " ", getsize(IV), " ", getsize(IC))',
        '  forall(k in 1..%d) writeln("IR ", n, " ", k, " ", R(k) in IC, " ", TC(R(k)))' % nrows,
        '  forall(j in 1..N) writeln("IB ", n, " ", j, " ", x(j) in IV, " ", TV(x(j)))',
        "  n += 1",
        "end-do",
        "getiis(n, IV, IC)",
        'writeln("IISEND ", n - 1, " ", getsize(IV), " ", getsize(IC))']


ANALYSIS_DECLS = ["IV: set of mpvar", "IC: set of linctr", "TVS: set of mpvar", "TCS: set of linctr",
                  "TV: dynamic array(TVS) of integer", "TC: dynamic array(TCS) of integer",
                  "n: integer"]


class Iis:
    def __init__(self, nv, nc):
        self.nv, self.nc = nv, nc
        self.rows, self.cols = {}, {}       # index -> (member, code)


def read_iis(text):
    """The IIS printed, by number, and the IISEND line (count, sizes of a
    number past the last)."""
    out = {}
    for g in re.finditer(r"^IIS (\d+) (\d+) (\d+)$", text, re.M):
        out[int(g.group(1))] = Iis(int(g.group(2)), int(g.group(3)))
    for g in re.finditer(r"^I([RB]) (\d+) (\d+) (true|false) (-?\d+)$", text, re.M):
        d = out.get(int(g.group(2)))
        if d is not None:
            (d.rows if g.group(1) == "R" else d.cols)[int(g.group(3)) - 1] = (g.group(4) == "true",
                                                                              int(g.group(5)))
    end = re.search(r"^IISEND (\d+) (\d+) (\d+)$", text, re.M)
    return out, tuple(int(v) for v in end.groups()) if end else None


ROW_SIDES = {1: ("G",), 2: ("L",), 3: ("G", "L")}
COL_SIDES = {1: ("L",), 2: ("U",), 3: ("L", "U"), 4: ("L", "U")}


def row_code_sides(r, code):
    """The sides of row r that type code names, or None when it names one
    the row does not have."""
    allowed = {"<=": ("L",), ">=": ("G",), "=": ("G", "L")}[r.sense]
    if code not in ROW_SIDES or any(s not in allowed for s in ROW_SIDES[code]):
        return None
    return ROW_SIDES[code]


def col_code_sides(c, code):
    """The bounds of column c that type code names (its entity bits
    aside), or None when it names one the column does not have."""
    low = code & 15
    have = {"L": c.lb is not None, "U": c.ub is not None}
    if low not in COL_SIDES or not all(have[s] for s in COL_SIDES[low]) or (low == 3 and c.lb != c.ub):
        return None
    return COL_SIDES[low]


def iis_sides(m, d):
    """The sides an IIS names, (kind, index, side), and the faults of its
    codes: a code with no member, a member with no code, a side the row
    or column does not have."""
    sides, faults = [], []
    walks = (("R", "row R(%d) (%s)", m.rows, d.rows, lambda r: r.sense, row_code_sides),
             ("C", "column x(%d) [%s]", m.cols, d.cols, lambda c: "%s, %s" % (c.lb, c.ub), col_code_sides))
    for kind, label, items, codes, shown, named in walks:
        for k, item in enumerate(items):
            member, code = codes.get(k, (False, 0))
            what = label % (k + 1, shown(item))
            if member != (code > 0):
                faults.append("%s: member %s with type code %d" % (what, member, code))
            elif member and named(item, code) is None:
                faults.append("%s: type code %d" % (what, code))
            elif member:
                sides += [(kind, k, s) for s in named(item, code)]
    return sides, faults


def subsystem(m, sides):
    """The LP of the named sides alone: (bounds, rows)."""
    cols = [[None, None] for _ in m.cols]
    rows = []
    for kind, k, s in sides:
        if kind == "C":
            cols[k][0 if s == "L" else 1] = m.cols[k].lb if s == "L" else m.cols[k].ub
        else:
            r = m.rows[k]
            rows.append((r.lin, ">=" if s == "G" else "<=", r.rhs))
    return [tuple(c) for c in cols], rows


def side_name(side):
    kind, k, s = side
    if kind == "C":
        return "x(%d) %s bound" % (k + 1, {"L": "lower", "U": "upper"}[s])
    return "%s(%d) %s" % ("R" if kind == "R" else "L", k + 1, {"G": ">=", "L": "<="}[s])


def judge_one_iis(m, n, d):
    """The faults of IIS number n."""
    sides, faults = iis_sides(m, d)
    rows_in = sum(1 for member, _ in d.rows.values() if member)
    cols_in = sum(1 for member, _ in d.cols.values() if member)
    if d.nc != rows_in:
        faults.append("its set of constraints holds %d, of which %d are rows of the model" % (d.nc, rows_in))
    if d.nv != cols_in:
        faults.append("its set of variables holds %d, the type codes name %d" % (d.nv, cols_in))
    if faults or not sides:
        return faults + ([] if sides else ["no member"]), sides
    if lp_feasible(*subsystem(m, sides)):
        return ["feasible by itself: %s" % ", ".join(map(side_name, sides))], sides
    for s in sides:
        if not lp_feasible(*subsystem(m, [t for t in sides if t != s])):
            faults.append("not irreducible: infeasible without %s (of %s)"
                          % (side_name(s), ", ".join(map(side_name, sides))))
            break
    return faults, sides


def judge_iis(case, out):
    m = case.solves[0]
    found, end = read_iis(out)
    if end is None:
        return ["no IISEND line: the IIS loop did not finish"]
    faults = []
    count = end[0]
    if sorted(found) != list(range(1, count + 1)):
        faults.append("IIS numbers printed %s, count %d" % (sorted(found), count))
    if count < IIS_MAX and (end[1] or end[2]):
        faults.append("IIS %d (past the last) gave sets of %d and %d" % (count + 1, end[1], end[2]))
    feasible = relaxation_feasible(m)
    if feasible and count:
        faults.append("%d IIS listed, but the LP relaxation (without indicator rows) is feasible" % count)
    if not feasible and not count:
        faults.append("no IIS listed, but the LP relaxation is infeasible")
    seen = []
    for n in sorted(found):
        f, sides = judge_one_iis(m, n, found[n])
        if sorted(sides) in seen:
            f.append("the same as an earlier IIS")
        seen.append(sorted(sides))
        faults += ["IIS %d: %s" % (n, x) for x in f]
    return faults


def with_set(rng, m):
    """A special ordered set over two or three columns that may be 0 (the
    relaxation analysed has no sets: its IIS hold with them too)."""
    members = [j for j, c in enumerate(m.cols) if c.lb == 0 and c.kind != "B"]
    if len(members) >= 2:
        mem = sorted(rng.sample(members, min(len(members), rng.randint(2, 3))))
        m.sos.append(Sos(rng.choice((1, 2)), list(zip(mem, rng.sample(range(1, 10), len(mem))))))


def make_iis(seed):
    """An LP or MIP (infeasible most of the time, a special ordered set at
    times) solved, then its IIS asked for one after the other."""
    import cases
    case = cases.fresh("iis", seed)
    m = analysis_model(case.rng, case.rng.random() < 0.5)
    if case.rng.random() < 0.2:
        with_set(case.rng, m)
    case.params += ANALYSIS_DECLS
    state_named(case, m)
    case.body += iis_statements(len(m.rows))
    case.judges.append(judge_iis)
    return case


# ---- repair ----

PREFS = (0, 0, 0.5, 1, 2, 4)


class Repair:
    """A repair asked: per row the preferences of its <= and >= sides, per
    column those of its lower and upper bounds, the second-phase letter,
    delta, and whether the relaxed problem keeps its integer kinds."""
    def __init__(self, rows, cols, letter, delta, mip=True, indicators=(0, 0)):
        self.rows, self.cols, self.letter, self.delta, self.mip = rows, cols, letter, delta, mip
        self.indicators = indicators        # the preferences of the indicator rows' sides


def repair_call(rng, m, rep, form):
    """The statements of the repair; the deprecated forms print the repair
    status ("REPAIR s"), the others -1."""
    if form == "prefs":
        l, g = rep.rows[0] if rep.rows else (0, 0)
        lo, up = rep.cols[0] if rep.cols else (0, 0)
        args = '"c%s%s", %s, %s, %s, %s, %s' % (rep.letter, "g" if rep.mip else "l", num(l), num(g),
                                                 num(lo), num(up), num(rep.delta))
    else:
        args = 'c1, c2, v1, v2, "%s", %s, ""' % (rep.letter, num(rep.delta))
    out = []
    if form != "prefs":
        for k, (l, g) in enumerate(rep.rows):
            out += ["c1(R(%d)) := %s" % (k + 1, num(l)), "c2(R(%d)) := %s" % (k + 1, num(g))]
        for j, (lo, up) in enumerate(rep.cols):
            out += ["v1(x(%d)) := %s" % (j + 1, num(lo)), "v2(x(%d)) := %s" % (j + 1, num(up))]
    if rng.random() < 0.7:
        out.append('writeln("REPAIR ", repairinfeas_deprec(%s))' % args)
    else:
        out += ["repairinfeas(%s)" % args, 'writeln("REPAIR -1")']
    return out + vrl.report(1) + \
        ['forall(k in 1..%d) writeln("SL ", k, " ", getslack(R(k)))' % len(m.rows)]


def make_repair(seed):
    """An LP or MIP (infeasible most of the time) solved, then repaired
    with preferences (four arrays, or one per kind), a second-phase letter
    and delta; the relaxed point, its objective and the rows' slacks
    printed."""
    import cases
    case = cases.fresh("repair", seed)
    rng = case.rng
    m = analysis_model(rng, rng.random() < 0.5)
    case.params += ["CS: set of linctr", "VS: set of mpvar", "c1, c2: array(CS) of real",
                    "v1, v2: array(VS) of real"]
    state_named(case, m)
    form = "prefs" if rng.random() < 0.25 else "arrays"
    letter = rng.choice(("n", "o", "d")) if form == "arrays" else rng.choice(("n", "o"))
    delta = rng.choice((0, 0, 0.5, 1))
    if form == "prefs":
        pr = (rng.choice(PREFS), rng.choice(PREFS))
        pc = (rng.choice(PREFS), rng.choice(PREFS)) if all(c.kind == "C" for c in m.cols) else (0, 0)
        rep = Repair([pr] * len(m.rows), [pc] * len(m.cols), letter, delta,
                     bool(m.indicators) or rng.random() < 0.6, pr)
    else:
        # an integer column whose bound may move is unbounded there: the
        # searches of such repair MIPs (glpsol's and the optimizer's) run
        # for minutes, so integer bounds stay
        rep = Repair([(rng.choice(PREFS), rng.choice(PREFS)) for _ in m.rows],
                     [(rng.choice(PREFS), rng.choice(PREFS)) if c.kind == "C" else (0, 0)
                      for c in m.cols], letter, delta)
    case.body += repair_call(rng, m, rep, form)
    case.repair = rep
    case.judges.append(judge_repair)
    return case


ROW_SIDE_LETTERS = {"<=": ("L",), ">=": ("G",), "=": ("L", "G")}


def held_rows(m, at):
    """The rows that hold at the point or setting `at': every row (kind
    R) and the indicator rows on there (kind I), with their numbers."""
    return [("R", k, r) for k, r in enumerate(m.rows)] + \
        [("I", k, i.row) for k, i in enumerate(m.indicators) if i.active(at)]


def relaxable_sides(m, rep):
    """Every side that may move with its preference: (kind, index, side, w).
    Bounds of indicator columns stay (an indicator is a binary); indicator
    rows take the preferences of their kind in the form of one preference
    per kind (the arrays cannot name them)."""
    held = {i.b for i in m.indicators}
    out = []
    rows = [("R", k, r, rep.rows[k]) for k, r in enumerate(m.rows)] + \
        [("I", k, i.row, rep.indicators) for k, i in enumerate(m.indicators)]
    for kind, k, r, (l, g) in rows:
        if r.sense in ("<=", "=") and l > 0:
            out.append((kind, k, "L", l))
        if r.sense in (">=", "=") and g > 0:
            out.append((kind, k, "G", g))
    for j, c in enumerate(m.cols):
        lo, up = rep.cols[j]
        if j in held:
            continue
        if c.lb is not None and lo > 0:
            out.append(("C", j, "L", lo))
        if c.ub is not None and up > 0:
            out.append(("C", j, "U", up))
    return out


def repair_lp(m, rep, sides, fixed, objective, budget=None):
    """The relaxed problem in LP format for glpsol at one setting of the
    indicator binaries (fixed: column -> value), with the weighted
    violation or the model's objective; budget bounds the violation."""
    relax = {(kind, k, s): w for kind, k, s, w in sides}
    x = ["x%d" % (j + 1) for j in range(len(m.cols))]
    rows, bounds, general, cost = [], [], [], []

    def side(body, kind, s, rhs, w):
        """One side of a row or bound, with its elastic column when it may move."""
        above = upper(kind, s)
        if w:
            cost.append((Fraction(1) / Fraction(w), "e%d" % (len(cost) + 1)))
            bounds.append(" 0 <= %s <= +inf" % cost[-1][1])
            body += " %s %s" % ("-" if above else "+", cost[-1][1])
        rows.append("%s %s %s" % (body, "<=" if above else ">=", num(rhs)))
    for j, c in enumerate(m.cols):
        lo = c.lb if ("C", j, "L") not in relax else None
        hi = c.ub if ("C", j, "U") not in relax else None
        if j in fixed:
            lo = hi = fixed[j]
        bounds.append(" %s <= %s <= %s" % ("-inf" if lo is None else num(lo), x[j],
                                          "+inf" if hi is None else num(hi)))
        if c.kind in ("I", "B") and rep.mip:
            general.append(x[j])
        for s in ("L", "U"):
            if ("C", j, s) in relax:
                side(x[j], "C", s, c.lb if s == "L" else c.ub, relax[("C", j, s)])
    for kind, k, r in held_rows(m, fixed):
        body = twin.lp_sum([(c, x[j]) for j, c in sorted(r.lin.items())])
        for s in ROW_SIDE_LETTERS[r.sense]:
            side(body, kind, s, r.rhs, relax.get((kind, k, s)))
    violation = " ".join("+ %s %s" % (num(c), n) for c, n in cost) or "0 x1"
    if budget is not None:
        rows.append("%s <= %s" % (violation, repr(float(budget))))
    if objective:
        obj = twin.lp_sum([(c, x[j]) for j, c in sorted(m.obj.lin.items())])
        head = "Maximize" if m.obj.sense == "max" else "Minimize"
    else:
        obj, head = violation, "Minimize"
    out = [head, " obj: " + obj, "Subject To"] + [" c%d: %s" % (k + 1, r) for k, r in enumerate(rows)]
    if not rows:
        out.append(" c1: 0 x1 >= 0")
    out += ["Bounds"] + bounds + (["General"] + [" " + g for g in general] if general else []) + ["End"]
    return "\n".join(out) + "\n"


def glpsol_text(text):
    """glpsol's verdict on an LP-format text; unbounded only when the
    problem without objective is feasible."""
    import tempfile
    import shutil
    work = tempfile.mkdtemp(prefix="difftest-repair-")
    try:
        # glpsol's MIP preprocessor asserts on some of these problems
        v = twin.run_glpsol(text, work, "r") or twin.run_glpsol(text, work, "r", ("--nointopt",))
        if v is None:
            raise RuntimeError("glpsol decided nothing on the repair problem:\n" + text)
        if v[0] == "UNB" and twin.run_glpsol(twin.without_objective(text), work, "f")[0] == "INF":
            return ("INF", None)
        return v
    finally:
        shutil.rmtree(work, ignore_errors=True)


def indicator_settings(m):
    binaries = sorted({i.b for i in m.indicators})
    for values in itertools.product((0, 1), repeat=len(binaries)):
        yield dict(zip(binaries, values))


def repair_verdict(m, rep):
    """The least weighted violation over every setting of the indicator
    binaries, and, for a second phase, the best objective within the
    budget: (status, least violation, best objective); status 1 when no
    relaxation holds, 2 when the second phase is unbounded."""
    sides = relaxable_sides(m, rep)
    least = None
    for fixed in indicator_settings(m):
        v = glpsol_text(repair_lp(m, rep, sides, fixed, False))
        if v[0] == "OPT" and (least is None or v[1] < least):
            least = v[1]
    if least is None:
        return 1, None, None
    if rep.letter == "n":
        return 0, least, None
    budget = least * (1 + rep.delta) + 1e-7 * (1 + least)
    best, better = None, (lambda a, b: a < b) if m.obj.sense == "min" else (lambda a, b: a > b)
    for fixed in indicator_settings(m):
        v = glpsol_text(repair_lp(m, rep, sides, fixed, True, budget))
        if v[0] == "UNB":
            return 2, least, None
        if v[0] == "OPT" and (best is None or better(v[1], best)):
            best = v[1]
    return 0, least, None if best is None else best + float(m.obj.const)


def upper(kind, s):
    """Whether side s of a row (kind R or I: "L" is its <= side) or of a
    column (kind C: "U" is its upper bound) is a limit from above."""
    return s == ("U" if kind == "C" else "L")


def side_violation(a, rhs, key):
    """How far activity a is beyond the limit rhs of side key."""
    return max(0.0, a - rhs) if upper(key[0], key[2]) else max(0.0, rhs - a)


def repair_point_faults(m, rep, x, slacks):
    """The point against the relaxed model: sides without preference
    held (rows, the indicator rows on at the point, bounds), kinds kept,
    the slacks the model gives those of the point; and its weighted
    violation."""
    relax = {(kind, k, s): w for kind, k, s, w in relaxable_sides(m, rep)}
    rounded = [round(v) if c.kind in ("I", "B") else v for v, c in zip(x, m.cols)]
    limits = [((kind, k, s), r.activity(x), r.rhs, check.FEAS * max(1, sum(abs(c) for c in r.lin.values())))
              for kind, k, r in held_rows(m, rounded) for s in ROW_SIDE_LETTERS[r.sense]]
    limits += [(("C", j, "L"), x[j], c.lb, check.FEAS) for j, c in enumerate(m.cols) if c.lb is not None]
    limits += [(("C", j, "U"), x[j], c.ub, check.FEAS) for j, c in enumerate(m.cols) if c.ub is not None]
    faults, total = [], 0.0
    for key, a, rhs, tol in limits:
        v = side_violation(a, rhs, key)
        if key in relax:
            total += v / relax[key]
        elif v > tol:
            faults.append("%s broken by %.9g, with no preference to move it" % (side_name(key), v))
    for j, c in enumerate(m.cols):
        if c.kind in ("I", "B") and rep.mip and not check.integral(x[j]):
            faults.append("x(%d) = %.12g not integral" % (j + 1, x[j]))
    for k, r in enumerate(m.rows):
        want = r.rhs - r.activity(x)
        if k in slacks and not check.close(slacks[k] + 1.0, want + 1.0):
            faults.append("getslack(R(%d)) = %.12g, the point's slack %.12g" % (k + 1, slacks[k], want))
    return faults, total


def judge_repair(case, out):
    m, rep = case.solves[0], case.repair
    got = vrl.read_output(out).get(1)
    st = re.search(r"^REPAIR (-?\d+)$", out, re.M)
    if got is None or st is None:
        return ["no repair result printed"]
    status = int(st.group(1))
    want, least, best = repair_verdict(m, rep)
    if status >= 0 and status != want:
        return ["repair status %d, oracle %d (least weighted violation %s)" % (status, want, least)]
    if want == 1:
        return []
    slacks = {int(g.group(1)) - 1: float(g.group(2))
              for g in re.finditer(r"^SL (\d+) (\S+)$", out, re.M)}
    x = [got.x.get(j, float("nan")) for j in range(len(m.cols))]
    faults, total = repair_point_faults(m, rep, x, slacks)
    tol = 1e-6 * max(1.0, least)
    if got.status != "OPT":
        faults.append("status %s after a repair" % got.status)
    own = float(m.obj.value(x))
    if not check.close(own, got.obj):
        faults.append("objective %.12g is not the point's value %.12g" % (got.obj, own))
    if total < least - tol:
        faults.append("weighted violation %.12g below the least one %.12g (the oracle's fault?)"
                      % (total, least))
    if rep.letter == "n" and total > least + tol:
        faults.append("weighted violation %.12g, the least one is %.12g" % (total, least))
    if rep.letter != "n" and want == 0:
        if total > least * (1 + rep.delta) + tol:
            faults.append("weighted violation %.12g beyond the budget %.12g" % (total, least * (1 + rep.delta)))
        # the budget's own slack moves the best objective a little
        if best is not None and abs(own - best) > 1e-5 * max(1.0, abs(best)):
            faults.append("objective %.12g within the budget, oracle %.12g" % (own, best))
    return faults
