"""The classes that read what a solve gives beyond its point: every row's
dual, slack and activity and every column's reduced cost (judged by
duals.py), and the sensitivity ranges (judged by ranging.py), of linear
models with every bound and row kind, either sense: after a solve, after
changes and solves again, in problems of their own, after a MIP search,
of a MIP's relaxation and of the LP a MIP's fixed integers leave.
"""
import cases
import duals
import gen
import ranging
import vrl
from duals import DualSolve, RowSpec

LINEAR = ("lp",)


def row_specs(case, m):
    """The named rows of m (case.names) as they stand: a hidden row with
    the row it was (case.original), as no row of the problem; a deleted
    one left out."""
    out = []
    for k, ref in sorted(case.names.items()):
        if k not in case.hidden:
            out.append(RowSpec(ref, m.rows[k]))
        elif "delcell(%s)" % ref not in case.body:
            out.append(RowSpec(ref, case.original[k], in_problem=False))
    return out


def print_duals(case, k, spec):
    case.duals[k] = spec
    case.body += duals.report(k, spec)


def make_duals(seed, cls="duals"):
    """A linear model with named rows, solved: its duals, slacks,
    activities and reduced costs."""
    case, rng, m = cases.named_and_solved(cls, seed, LINEAR)
    print_duals(case, 0, DualSolve(m, row_specs(case, m)))
    return case


def make_duals_resolve(seed, cls="duals_resolve", ranges=False):
    """duals (with its ranges when ranges), then one or two changes each
    followed by a solve (a row added, a bound tightened, a row hidden,
    redefined or deleted, a new objective): the values after each solve
    are the changed problem's, a hidden row's dual 0 and its slack and
    activity at the new point."""
    case = (make_ranging if ranges else make_duals)(seed, cls)
    case.original = {}
    rng, m = case.rng, case.solves[0]
    for k in (1, 2)[:rng.randint(1, 2)]:
        before = list(m.rows)
        m = cases.change(case, rng, m)
        for i in case.hidden:
            case.original.setdefault(i, before[i])
        case.solve(m, k)
        print_duals(case, k, DualSolve(m, row_specs(case, m)))
        if ranges:
            print_ranges(case, k)
    return case


def print_ranges(case, k):
    case.ranging[k] = case.duals[k]
    case.body += ranging.report(k, case.duals[k])


def state_named(case, m, prefix, count):
    """Statements of m with its rows named prefix(1..): the row specs."""
    case.params.append("%s: array(1..%d) of linctr" % (prefix, count))
    for j, c in enumerate(m.cols):
        case.body += vrl.column_statements(j, c)
    specs = [RowSpec("%s(%d)" % (prefix, i + 1), r) for i, r in enumerate(m.rows)]
    case.body += ["%s := %s" % (s.ref, vrl.row(s.row)) for s in specs]
    return specs


def foreign(specs):
    return [RowSpec(s.ref, s.row, in_problem=False) for s in specs]


def make_duals_problems(seed):
    """The main problem and an mpproblem over the same columns, each with
    its bounds and named rows: main solved, P(1) solved (the main rows,
    no rows of P(1), have dual 0 and their slacks at P(1)'s point); main's
    values printed again without a solve (they are still its own, P(1)'s
    rows foreign there), then P(1)'s again, then main solved again."""
    case = cases.fresh("duals_problems", seed)
    rng = case.rng
    n = rng.randint(2, 4)
    models = []
    while len(models) < 2:
        m = gen.gen_lp(case, rng)[0]
        if len(m.cols) == n:
            models.append(m)
    case.n = n
    case.params.append("P: array(1..1) of mpproblem")
    a = state_named(case, models[0], "A", len(models[0].rows))
    case.solve(models[0], 0)
    print_duals(case, 0, DualSolve(models[0], a))
    case.body += ["with P(1) do", 'setparam("trns_miprelstop", 0)', 'setparam("trns_mipabsstop", 0)']
    b = state_named(case, models[1], "B", len(models[1].rows))
    case.solve(models[1], 1)
    print_duals(case, 1, DualSolve(models[1], b + foreign(a)))
    case.body.append("end-do")
    reprint(case, 2, models[0], a + foreign(b))
    case.body.append("with P(1) do")
    reprint(case, 3, models[1], b + foreign(a))
    case.body.append("end-do")
    case.solve(models[0], 4)
    print_duals(case, 4, DualSolve(models[0], a + foreign(b)))
    return case


def reprint(case, k, m, specs):
    """The current problem's solution printed again as solve k, without a solve."""
    case.body += vrl.report(k)
    case.solves[k] = m
    print_duals(case, k, DualSolve(m, specs))


def integers_in_rows(m):
    return any(m.cols[j].kind in ("I", "B") for r in m.rows for j, c in r.lin.items() if c)


def make_duals_mip(seed):
    """A MIP with named rows: its LP relaxation solved (TRNS_LIN), judged as
    an LP; then searched: duals and reduced costs 0, slacks and
    activities at the point found; then, when optimal, its integer
    columns fixed there (fixglobal) and the LP that leaves solved
    (TRNS_LIN): an optimum at the search's, with that LP's duals."""
    case = cases.fresh("duals_mip", seed)
    rng = case.rng
    m = gen.gen_mip(case, rng)[0]
    while not integers_in_rows(m):
        m = gen.gen_mip(case, rng)[0]
    case.n = len(m.cols)
    case.hidden = set()
    case.body += cases.named_rows(case, m)
    specs = row_specs(case, m)
    call = "%s(TRNS_LIN, %s)" % ("minimize" if m.obj.sense == "min" else "maximize",
                                 vrl.expr(m.obj.lin, None, m.obj.const))
    case.body += [call] + vrl.report(0)
    case.solves[0] = duals.relaxed(m)
    print_duals(case, 0, DualSolve(m, specs))
    case.solve(m, 1)
    print_duals(case, 1, DualSolve(m, specs, "search"))
    case.body += ["if getprobstat = TRNS_OPT then", "fixglobal", call] + vrl.report(2)
    print_duals(case, 2, DualSolve(m, specs, "fixed", ref=1))
    case.body.append("end-if")
    return case


def make_ranging(seed, cls="ranging"):
    """A linear model with named rows, solved: its duals and the ranges of
    every column's cost and every row's right-hand side (getsensrng) and
    the ranging's activities, unit costs and costs (getrange)."""
    case = make_duals(seed, cls)
    print_ranges(case, 0)
    return case


CLASSES = {"duals": make_duals, "duals_resolve": make_duals_resolve, "duals_problems": make_duals_problems,
           "duals_mip": make_duals_mip, "ranging": make_ranging,
           "ranging_resolve": lambda seed: make_duals_resolve(seed, "ranging_resolve", True)}
