"""The feature classes: each name makes, from a seed, a case that the
command runs. One-model classes come from gen.py; the classes here build
programs of several steps: changes between solves, several problems in
one model, the problem files written after a solve, and solves stopped by
a limit.
"""
import random

import gen
import vrl
from model import Col, Row


def fresh(cls, seed):
    case = gen.Case(cls, seed)
    case.rng = random.Random("%s-%d" % (cls, seed))
    return case


PLAIN = ("mip", "mip", "lp", "semi", "indicator", "logic")
# the wider bases: the classes where features meet, quadratic ones among them
WIDE = ("mixed", "mixed", "qp", "qp_logic", "qrow", "sos", "semi", "indicator", "logic")


def base_model(case, rng, picks=PLAIN):
    """A model of one of the one-model classes, for the step classes."""
    pick = rng.choice(picks)
    if pick == "logic":
        case.use("auxpak")
    return gen.GENERATORS[pick](case, rng)[0]


def named_rows(case, m):
    """The model's statements with every linear row named R(k) (case.names
    says which row of m each name is); a quadratic row is an nlctr of its
    own, stated as in the one-model classes."""
    linear = [r for r in m.rows if not r.quad]
    keep = m.rows
    m.rows = [r for r in keep if r.quad]
    body = vrl.problem_statements(m, case.rng, case.arrays)
    m.rows = linear + m.rows
    case.arrays["R"] = len(linear)
    case.names = {k: "R(%d)" % (k + 1) for k in range(len(linear))}
    body += ["R(%d) := %s" % (k + 1, vrl.row(r)) for k, r in enumerate(linear)]
    return body


def make_resolve(seed, cls="resolve", picks=PLAIN):
    """A solve, one or two changes each followed by a solve: a row added,
    a bound tightened, a row hidden, redefined or deleted, a new objective."""
    case = fresh(cls, seed)
    case.hidden = set()
    rng = case.rng
    m = base_model(case, rng, picks)
    case.n = len(m.cols)
    case.body += named_rows(case, m)
    case.solve(m, 0)
    for k in (1, 2)[:rng.randint(1, 2)]:
        m = change(case, rng, m)
        case.solve(m, k)
    return case


def change(case, rng, m):
    m = m.copy()
    p = gen.reference(rng, m.cols)
    rows = len(case.names) > len(case.hidden)
    what = rng.choice(("add", "bound", "hide", "redefine", "delcell", "objective")
                      if rows else ("add", "bound", "objective"))
    if what == "add":
        r = gen.random_row(rng, m.cols, sorted(rng.sample(range(len(m.cols)), 2)), p)
        case.arrays["R"] = case.arrays.get("R", 0) + 1
        case.body.append("R(%d) := %s" % (case.arrays["R"], vrl.row(r)))
        m.rows.append(r)
        case.names[len(m.rows) - 1] = "R(%d)" % case.arrays["R"]
    elif what == "bound":
        j = rng.randrange(len(m.cols))
        c = m.cols[j]
        if c.kind in ("I", "C") and c.lb is not None:
            ub = c.ub if c.ub is not None else c.lb + 5
            c.ub = rng.randint(c.lb, max(c.lb, ub - 1))
            case.body.append("x(%d) <= %d" % (j + 1, c.ub))
        else:
            return change(case, rng, m)
    elif what == "objective":
        # a new linear objective; a quadratic one is kept (its terms keep
        # every continuous column definite)
        lin = gen.linear_objective(rng, len(m.cols))
        if m.obj.quad:
            lin.sense, lin.quad = m.obj.sense, m.obj.quad
        m.obj = lin
    else:
        # a hidden or deleted row is left alone: whether a constraint
        # assigned anew stays hidden is not for the tester to say
        shown = [k for k in sorted(case.names) if k not in case.hidden]
        if not shown:
            return change(case, rng, m)
        k = rng.choice(shown)
        ref = case.names[k]
        if what == "hide":
            case.hidden.add(k)
            case.body.append("sethidden(%s, true)" % ref)
            m.rows[k] = Row({}, "<=", 0)
        elif what == "redefine":
            r = gen.random_row(rng, m.cols, sorted(rng.sample(range(len(m.cols)), 2)), p)
            case.body.append("%s := %s" % (ref, vrl.row(r)))
            m.rows[k] = r
        elif what == "delcell":
            case.hidden.add(k)
            case.body.append("delcell(%s)" % ref)
            m.rows[k] = Row({}, "<=", 0)
    return m


def make_problems(seed, cls="problems", picks=PLAIN):
    """The main problem and two problems of type mpproblem over the same
    columns, each with its own bounds and rows, solved in turn; then the
    first problem again."""
    case = fresh(cls, seed)
    rng = case.rng
    n = rng.randint(2, 4) if picks is PLAIN else rng.randint(3, 4)
    models = []
    for _ in range(3):
        m = base_model(case, rng, picks)
        while len(m.cols) != n:
            m = base_model(case, rng, picks)
        models.append(m)
    case.n = n
    case.params.append("P: array(1..2) of mpproblem")
    case.state_model(models[0], 0)
    for i in (1, 2):
        case.body.append("with P(%d) do" % i)
        # a problem of its own has the optimizer's controls of its own: no
        # gap is allowed there either
        case.body += ['setparam("trns_miprelstop", 0)', 'setparam("trns_mipabsstop", 0)']
        case.state_model(models[i], i)
        case.body.append("end-do")
    case.body.append("with P(1) do")
    case.solve(models[1], 3)
    case.body.append("end-do")
    case.solve(models[0], 4)
    return case


def export_case(cls, seed, picks, kept):
    """A solve, then the problem written by exportprob (LP and MPS) and
    writeprob (LP and MPS); each file is solved by a peer, and the solution
    is printed again after the files are written. kept(m) is the model a
    file must hold."""
    case = fresh(cls, seed)
    rng = case.rng
    pick = rng.choice(picks)
    if pick == "logic":
        case.use("auxpak")
    m = gen.GENERATORS[pick](case, rng)[0]
    # glpsol reads no constant in an LP objective: the constant is left to the other classes
    m.obj.const = 0
    case.n = len(m.cols)
    case.state_model(m, 0)
    flags = "EP_MAX" if m.obj.sense == "max" else "EP_MIN"
    obj = vrl.expr(m.obj.lin)
    case.body += ['exportprob(%s, "e.lp", %s)' % (flags, obj),
                  'exportprob(%s + EP_MPS, "e.mps", %s)' % (flags, obj),
                  'writeprob("w.lp", "l")', 'writeprob("w.mps", "")']
    case.body += vrl.report(1)
    case.solves[1] = m
    for path in ("e.lp", "e.mps", "w.lp", "w.mps"):
        case.files.append((path, kept(m)))
    return case


def make_export(seed):
    """Linear models and MIPs: every file holds the model."""
    return export_case("export", seed, ("mip", "lp"), lambda m: m)


def without_logic(m):
    c = m.copy()
    c.indicators, c.logic = [], []
    return c


def make_export_logic(seed):
    """Models with indicators or logical constraints: the files hold the
    model without them (the problem files have no form for them, and the
    run says so), and the solution is kept."""
    return export_case("export_logic", seed, ("indicator", "logic"), without_logic)


def make_stop(seed, cls="stop", picks=PLAIN):
    """MIP searches stopped at their first integer solution: the status is
    optimal or stopped, a stopped search's point is feasible, its
    objective no better and its bound no worse than the optimum."""
    case = fresh(cls, seed)
    rng = case.rng
    m = base_model(case, rng, picks)
    case.n = len(m.cols)
    case.stop = True
    case.body.append('setparam("trns_maxmipsol", 1)')
    case.state_model(m, 0)
    return case


def make_state(seed, cls="state", picks=("mip", "lp", "semi", "sos", "qp", "indicator")):
    """A solve, then savestate: the problem the state file holds, read by
    the tester, has the model's verdict. Logical constraints are left out:
    their expansion's binaries make the saved problem too large to
    enumerate (the indicator rows they rest on are in the class)."""
    case = fresh(cls, seed)
    rng = case.rng
    pick = rng.choice(picks)
    m = gen.GENERATORS[pick](case, rng)[0]
    m.logic = []
    case.n = len(m.cols)
    case.state_model(m, 0)
    case.body.append('savestate("st")')
    case.state.append((0, "st"))
    return case


STEP_CLASSES = {"resolve": make_resolve, "problems": make_problems, "export": make_export,
                "export_logic": make_export_logic,
                "stop": make_stop, "state": make_state,
                "resolve_wide": lambda seed: make_resolve(seed, "resolve_wide", WIDE),
                "problems_wide": lambda seed: make_problems(seed, "problems_wide", WIDE),
                "stop_wide": lambda seed: make_stop(seed, "stop_wide", WIDE),
                "state_wide": lambda seed: make_state(seed, "state_wide",
                                                      ("mixed", "mixed", "qrow", "qp", "sos", "indicator"))}
CLASSES = list(gen.GENERATORS) + list(STEP_CLASSES)


def make(cls, seed):
    if cls in STEP_CLASSES:
        return STEP_CLASSES[cls](seed)
    return gen.simple_case(cls, seed)
