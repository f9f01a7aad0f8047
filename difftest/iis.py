"""The class iis: an LP or MIP of infeas.py (a special ordered set at
times) solved, then every IIS asked for in turn (isiisvalid, getiis with
sets and with type-code arrays) and the number past the last. An IIS is
infeasible by itself (its rows with the sides its type codes name, its
column bounds, every other bound free, the LP relaxation) and feasible
without any one of its sides; IIS are listed while the relaxation is
infeasible, never while it is feasible, each one distinct, their sets
holding exactly the rows and columns their codes name.
"""
import re

from infeas import analysis_model, lp_feasible, relaxation_feasible, side_name, state_named
from model import Sos

IIS_MAX = 8             # IIS asked for at most, one after the other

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
