"""The class of solution enumeration (enum): a small MIP of integer,
binary and semi-integer columns (a bounded continuous one beside them at
times), rows and indicators, searched by minimize or maximize with
TRNS_ENUM under a number of solutions to keep (trns_enummaxsol) and a
duplicate policy (trns_enumduplpol); then every solution held selected
in turn (selectsol) and printed. The enumeration oracle knows every
assignment of the discrete columns (each with its best continuous rest):
the solutions held are feasible, distinct in their discrete columns, of
the objective they claim, best first, and the n best are the n best
there are (ties in any order); as many are held as the limit allows.
"""
import itertools
import re

import check
import gen
import oracle
import peers
import vrl
from model import Col, Model

SOLUTIONS_ALL = 60      # assignments at most when every solution is kept


def enum_column(rng):
    kind = rng.choice(("I", "I", "B", "B", "SI", "C"))
    if kind == "I":
        lb = rng.choice((0, 0, -1))
        return Col("I", lb, lb + rng.randint(1, 3))
    if kind == "SI":
        limit = rng.randint(1, 2)
        return Col("SI", 0, limit + rng.randint(0, 2), limit)
    if kind == "C":
        return Col("C", rng.choice((0, -1)), rng.randint(1, 4))
    return Col("B", 0, 1)


def enum_model(rng):
    n = rng.randint(2, 4)
    cols = [enum_column(rng) for _ in range(n)]
    if all(c.kind == "C" for c in cols):
        cols[0] = Col("B", 0, 1)
    p = gen.reference(rng, cols)
    rows = gen.rows_for(rng, cols, p, rng.randint(0, 3))
    binaries = [j for j, c in enumerate(cols) if c.kind == "B"]
    others = [j for j in range(n) if j not in binaries]
    inds = []
    if binaries and others and rng.random() < 0.3:
        inds = gen.mixed_indicators(rng, cols, binaries, others, p, rng.randint(1, 2), 2)
    obj = gen.linear_objective(rng, n)
    # every column in the objective: whether a column in nothing else is
    # one of the problem is not for this class to say
    obj.lin = {j: c or 1 for j, c in obj.lin.items()}
    return Model(cols, rows, obj, indicators=inds)


def assignments(m):
    """Every feasible assignment of the discrete columns with its best
    value: [(value, choice)], the continuous rest solved by glpsol."""
    done, pending = [], []
    for choice in itertools.product(*[oracle.column_choices(c) for c in m.cols]):
        choice = list(choice)
        if not oracle.fixed_rows_hold(m, choice):
            continue
        if all(isinstance(v, int) for v in choice):
            done.append((m.obj.value(choice), choice))
            continue
        sp, const = oracle.subproblem(m, choice)
        if not oracle.empty_range(sp.cols):
            pending.append((sp, const, choice))
    for (sp, const, choice), (status, value) in zip(pending, peers.solve_all([p[0] for p in pending])):
        if status == "OPT":
            done.append((const + value, choice))
    return done


def enum_statements(n):
    return ['writeln("ENUM ", getparam("trns_enumsols"))',
            'forall(i in 1..getparam("trns_enumsols")) do',
            '  selectsol(i)',
            '  writeln("ES ", i, " ", getprobstat, " ", getobjval)',
            '  forall(j in 1..%d) writeln("EX ", i, " ", j, " ", getsol(x(j)))' % n,
            'end-do']


def make_enum(seed):
    """A small MIP enumerated: the solutions held printed one by one."""
    import cases
    case = cases.fresh("enum", seed)
    rng = case.rng
    m = enum_model(rng)
    while oracle.space_size(m) > 200:
        m = enum_model(rng)
    case.n = len(m.cols)
    case.body += vrl.problem_statements(m, rng, case.arrays)
    keep = rng.choice((1, 2, 3, 5, 10) + ((0,) if oracle.space_size(m) <= SOLUTIONS_ALL else ()))
    case.enum_keep = keep
    case.body += ['setparam("trns_enummaxsol", %d)' % keep,
                  'setparam("trns_enumduplpol", %d)' % rng.choice((0, 1, 2, 3))]
    call = "minimize" if m.obj.sense == "min" else "maximize"
    case.body += ["%s(TRNS_ENUM, %s)" % (call, vrl.expr(m.obj.lin, None, m.obj.const))]
    case.body += vrl.report(0) + enum_statements(case.n)
    case.solves[0] = m
    case.judges.append(judge_enum)
    return case


def read_enum(text):
    """The count held, and each solution's status, objective and columns."""
    count = re.search(r"^ENUM (-?\d+)$", text, re.M)
    sols = {}
    for g in re.finditer(r"^ES (\d+) (\d+) (\S+)$", text, re.M):
        sols[int(g.group(1))] = [int(g.group(2)), float(g.group(3)), {}]
    for g in re.finditer(r"^EX (\d+) (\d+) (\S+)$", text, re.M):
        if int(g.group(1)) in sols:
            sols[int(g.group(1))][2][int(g.group(2)) - 1] = float(g.group(3))
    return (int(count.group(1)) if count else None), sols


def identity(m, x):
    """The discrete columns of a point, rounded: what makes two solutions
    distinct."""
    return tuple(round(v) for v, c in zip(x, m.cols) if c.kind != "C")


def judge_enum(case, out):
    m = case.solves[0]
    count, sols = read_enum(out)
    if count is None:
        return ["no ENUM line"]
    every = assignments(m)
    sense = 1 if m.obj.sense == "min" else -1
    values = sorted((float(v) for v, _ in every), key=lambda v: sense * v)
    want = len(values) if case.enum_keep <= 0 else min(case.enum_keep, len(values))
    names = vrl.status_names(out)
    faults = []
    if count != want:
        faults.append("%d solutions held, want %d (of %d feasible assignments, %d kept)"
                      % (count, want, len(values), case.enum_keep))
    seen = {}
    for i in sorted(sols):
        status, obj, xs = sols[i]
        x = [xs.get(j, float("nan")) for j in range(len(m.cols))]
        f = ["returned point: " + t for t in check.point_faults(m, x)]
        if names.get(status) != "OPT":
            f.append("status %s after selectsol" % names.get(status, status))
        own = float(m.obj.value(x))
        if not check.close(own, obj):
            f.append("objective %.12g is not the point's value %.12g" % (obj, own))
        if i - 1 < len(values) and not check.close(obj, values[i - 1]):
            f.append("objective %.12g, the %d-th best is %.12g" % (obj, i, values[i - 1]))
        key = identity(m, x)
        if key in seen:
            f.append("the same discrete columns as solution %d" % seen[key])
        seen.setdefault(key, i)
        faults += ["solution %d: %s" % (i, t) for t in f]
    return faults
