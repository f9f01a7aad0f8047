"""The classes that read what a solve gives beyond its point: every row's
dual, slack and activity and every column's reduced cost (judged by
duals.py), and the sensitivity ranges (judged by ranging.py), of linear
models with every bound and row kind, either sense: after a solve, after
changes and solves again, in problems of their own, after a MIP search,
of a MIP's relaxation and of the LP a MIP's fixed integers leave.
"""
import duals
import gen
import ranging
import vrl
from duals import DualSolve, RowSpec
from model import Model, Objective, Row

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
    """Solve k's duals printed, and its ranges in a class that judges them."""
    case.duals[k] = spec
    case.body += duals.report(k, spec)
    if getattr(case, "with_ranges", False):
        print_ranges(case, k)


def make_duals(seed, cls="duals"):
    """A linear model with named rows, solved: its duals, slacks,
    activities and reduced costs."""
    case, rng, m = cases.named_and_solved(cls, seed, LINEAR)
    print_duals(case, 0, DualSolve(m, row_specs(case, m)))
    return case


def large_lp(rng):
    """An LP larger than the lp class's: 6 to 10 columns of every bound
    kind, 4 to 8 rows of every kind held at a reference point (degenerate
    optima are common)."""
    n = rng.randint(6, 10)
    cols = [gen.cont_column(rng) for _ in range(n)]
    p = gen.reference(rng, cols)
    return Model(cols, gen.rows_for(rng, cols, p, rng.randint(4, 8)), gen.linear_objective(rng, n))


def make_duals_large(seed, cls="duals_large", ranges=False):
    """duals over the larger LPs, rows in forms of their own (with their
    ranges when ranges)."""
    case = cases.fresh(cls, seed)
    case.with_ranges = ranges
    return named_and_printed(case, large_lp(case.rng))


def named_and_printed(case, m):
    """Model m stated with its rows named R(1..) in forms of their own and
    solved: its duals printed."""
    case.n = len(m.cols)
    specs = state_named(case, m, "R")
    case.solve(m, 0)
    print_duals(case, 0, DualSolve(m, specs))
    return case


def make_duals_qp(seed):
    """A convex (concave when maximised) quadratic objective over
    continuous columns with named rows, solved: the reduced costs are the
    objective's rate at the point less the duals' price, with the signs,
    complementary slackness and row values of duals."""
    case = cases.fresh("duals_qp", seed)
    m = gen.gen_qp(case, case.rng, integers=False)[0]
    case.n = len(m.cols)
    case.hidden = set()
    case.body += cases.named_rows(case, m)
    case.solve(m, 0)
    print_duals(case, 0, DualSolve(m, row_specs(case, m)))
    return case


def make_duals_resolve(seed, cls="duals_resolve", ranges=False):
    """duals (with its ranges when ranges), then one or two changes each
    followed by a solve (a row added, a bound tightened, a row hidden,
    redefined or deleted, a new objective): the values after each solve
    are the changed problem's, a hidden row's dual 0 and its slack and
    activity at the new point."""
    case = (make_ranging if ranges else make_duals)(seed, cls)
    case.with_ranges = ranges
    case.original = {}
    rng, m = case.rng, case.solves[0]
    for k in (1, 2)[:rng.randint(1, 2)]:
        before = list(m.rows)
        m = cases.change(case, rng, m)
        for i in case.hidden:
            case.original.setdefault(i, before[i])
        case.solve(m, k)
        print_duals(case, k, DualSolve(m, row_specs(case, m)))
    return case


def print_ranges(case, k):
    case.ranging[k] = case.duals[k]
    case.body += ranging.report(k, case.duals[k])


def state_named(case, m, prefix):
    """Statements of m with its rows named prefix(1..), each stated in a
    form of its own (restated): the row specs."""
    case.params.append("%s: array(1..%d) of linctr" % (prefix, len(m.rows)))
    for j, c in enumerate(m.cols):
        case.body += vrl.column_statements(j, c)
    specs = []
    for k, r in enumerate(m.rows):
        text, m.rows[k] = restated(case.rng, r)
        specs.append(RowSpec("%s(%d)" % (prefix, k + 1), m.rows[k]))
        case.body.append("%s := %s" % (specs[-1].ref, text))
    return specs


def foreign(specs):
    return [RowSpec(s.ref, s.row, in_problem=False) for s in specs]


def make_duals_problems(seed, cls="duals_problems", ranges=False):
    """The main problem and an mpproblem over the same columns, each with
    its bounds and named rows: main solved, P(1) solved (the main rows,
    no rows of P(1), have dual 0 and their slacks at P(1)'s point); main's
    values printed again without a solve (they are still its own, P(1)'s
    rows foreign there), then P(1)'s again, then main solved again."""
    case = cases.fresh(cls, seed)
    case.with_ranges = ranges
    rng = case.rng
    n = rng.randint(2, 4)
    models = []
    while len(models) < 2:
        m = gen.gen_lp(case, rng)[0]
        if len(m.cols) == n:
            models.append(m)
    case.n = n
    case.params.append("P: array(1..1) of mpproblem")
    a = state_named(case, models[0], "A")
    case.solve(models[0], 0)
    print_duals(case, 0, DualSolve(models[0], a))
    case.body += ["with P(1) do", 'setparam("trns_miprelstop", 0)', 'setparam("trns_mipabsstop", 0)']
    b = state_named(case, models[1], "B")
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


def discrete_in_matrix(m):
    """Whether the optimizer searches m: a set, an indicator, a logical
    constraint, or a column of a discrete kind in a row or the objective
    (a model whose discrete columns are in neither is an LP to it)."""
    used = set(j for j, c in m.obj.lin.items() if c) | {j for ij in m.obj.quad for j in ij}
    for r in m.rows:
        used |= {j for j, c in r.lin.items() if c} | {j for ij in r.quad for j in ij}
    return bool(m.sos or m.indicators or m.logic) or any(m.cols[j].kind != "C" for j in used)


def make_duals_search(seed):
    """A wider model (sets, indicators, logical constraints, semi-continuous
    kinds, quadratic parts) with its linear rows named, searched: duals and
    reduced costs 0, slacks and activities at the point found."""
    case = cases.fresh("duals_search", seed)
    rng = case.rng
    m = cases.base_model(case, rng, cases.WIDE)
    while not discrete_in_matrix(m):
        m = cases.base_model(case, rng, cases.WIDE)
    case.n = len(m.cols)
    case.hidden = set()
    case.body += cases.named_rows(case, m)
    case.solve(m, 0)
    print_duals(case, 0, DualSolve(m, row_specs(case, m), "search"))
    return case


def make_duals_algorithms(seed):
    """duals solved four times, with the barrier (TRNS_BAR), the dual
    simplex (TRNS_DUAL), the primal one (TRNS_PRI) and the default, in a
    random order, each from where the last left the problem: each one's
    values judged."""
    case = make_duals(seed, "duals_algorithms")
    rng, m = case.rng, case.solves[0]
    call = "minimize" if m.obj.sense == "min" else "maximize"
    obj = vrl.expr(m.obj.lin, None, m.obj.const)
    for k, flag in enumerate(rng.sample(("TRNS_BAR", "TRNS_DUAL", "TRNS_PRI", ""), 4), 1):
        case.body += ["%s(%s%s)" % (call, flag + ", " if flag else "", obj)] + vrl.report(k)
        case.solves[k] = m
        print_duals(case, k, DualSolve(m, case.duals[0].rows))
    return case


FLIP = {"<=": ">=", ">=": "<=", "=": "="}


def restated(rng, r):
    """Row r stated in an equivalent form of its own, terms on both sides
    and constants on both: the text, and the row the constraint is (its
    left side less its right side, compared with 0)."""
    s = rng.choice((1, -1))
    lin = {j: s * c for j, c in r.lin.items()}
    const = -s * r.rhs
    sense = r.sense if s == 1 else FLIP[r.sense]
    left, right = {}, {}
    for j, c in lin.items():
        if rng.random() < 0.5:
            left[j] = c
        else:
            right[j] = -c
    cl = rng.choice((0, 0, rng.randint(-3, 3)))
    text = "%s %s %s" % (vrl.expr(left, None, cl), sense, vrl.expr(right, None, cl - const))
    return text, Row(lin, sense, -const)


def make_duals_forms(seed):
    """duals over rows stated in forms of their own (terms and constants
    on both sides, either way round): each constraint is its left side
    less its right side, and its activity, slack and dual are those of
    that row."""
    case = cases.fresh("duals_forms", seed)
    return named_and_printed(case, gen.gen_lp(case, case.rng)[0])


def make_duals_console(seed):
    """ranging, then the problem solved by the optimizer's console in the
    other sense (minim or maxim, one-shot or interactive): the duals,
    reduced costs and ranges read then are those of the console's solve."""
    case = make_ranging(seed, "duals_console")
    rng, m = case.rng, case.solves[0]
    other = m.copy()
    other.obj = Objective("max" if m.obj.sense == "min" else "min", m.obj.lin, const=m.obj.const)
    cmd = "maxim" if other.obj.sense == "max" else "minim"
    case.body += vrl.console([cmd], rng.random() < 0.3, 1) + vrl.report(1)
    case.solves[1] = other
    print_duals(case, 1, DualSolve(other, case.duals[0].rows))
    return case


def make_ranging(seed, cls="ranging"):
    """A linear model with named rows, solved: its duals and the ranges of
    every column's cost and every row's right-hand side (getsensrng) and
    the ranging's activities, unit costs and costs (getrange)."""
    case = make_duals(seed, cls)
    print_ranges(case, 0)
    case.with_ranges = True
    return case


CLASSES = {"duals": make_duals, "duals_resolve": make_duals_resolve, "duals_problems": make_duals_problems,
           "duals_mip": make_duals_mip, "duals_qp": make_duals_qp, "duals_large": make_duals_large, "duals_search": make_duals_search,
           "duals_algorithms": make_duals_algorithms, "duals_forms": make_duals_forms,
           "duals_console": make_duals_console,
           "ranging": make_ranging,
           "ranging_resolve": lambda seed: make_duals_resolve(seed, "ranging_resolve", True),
           "ranging_large": lambda seed: make_duals_large(seed, "ranging_large", True),
           "ranging_problems": lambda seed: make_duals_problems(seed, "ranging_problems", True)}

# the class registry (cases.py) takes these classes in: imported last, so that
# either module may be imported first
import cases  # noqa: E402
