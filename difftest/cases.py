"""The feature classes: each name makes, from a seed, a case that the
command runs. One-model classes come from gen.py; the classes here build
programs of several steps: changes between solves, several problems in
one model, the problem files written after a solve, and solves stopped by
a limit.
"""
import random

import enumsol
import gen
import iis
import repair
import vrl
from model import Col, Objective, Row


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


def named_and_solved(cls, seed, picks, constant=True):
    """A model of the picks (without its objective's constant unless
    constant) stated with its rows named and solved (solve 0): the case,
    its generator and the model."""
    case = fresh(cls, seed)
    case.hidden = set()
    rng = case.rng
    m = base_model(case, rng, picks)
    if not constant:
        m.obj.const = 0
    case.n = len(m.cols)
    case.body += named_rows(case, m)
    case.solve(m, 0)
    return case, rng, m


def make_resolve(seed, cls="resolve", picks=PLAIN):
    """A solve, one or two changes each followed by a solve: a row added,
    a bound tightened, a row hidden, redefined or deleted, a new objective."""
    case, rng, m = named_and_solved(cls, seed, picks)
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


def copied_and_changed(name, seed, problems, constant=True):
    """A wider model (without its objective's constant unless constant)
    stated and solved in P(1) of `problems' problems, copied into P(2) and
    changed there (copy_change), P(2) solved: the case, its generator, the
    model and the copy's model."""
    case = fresh(name, seed)
    rng = case.rng
    m = base_model(case, rng, WIDE)
    if not constant:
        m.obj.const = 0
    case.n = len(m.cols)
    case.params.append("P: array(1..%d) of mpproblem" % problems)
    gap = ['setparam("trns_miprelstop", 0)', 'setparam("trns_mipabsstop", 0)']
    case.body += ["with P(1) do"] + gap
    case.state_model(m, 0)
    case.body += ["end-do", "P(2) := P(1)", "with P(2) do"] + gap
    c = copy_change(case, rng, m)
    case.solve(c, 1)
    return case, rng, m, c


def first_again_then_copy(case, m, c):
    """P(1) solved again, and P(2)'s solution printed once more."""
    case.body += ["with P(1) do"]
    case.solve(m, 2)
    case.body += ["end-do", "with P(2) do"] + vrl.report(3) + ["end-do"]
    case.solves[3] = c


def make_copy(seed):
    """A wider model stated and solved in a problem P(1), copied into P(2)
    (P(2) := P(1)) and changed there (a row added, a bound tightened, a
    new objective, or nothing), P(2) solved; then P(1) solved again, which
    the copy and its change must have left as it was, and P(2)'s solution
    printed once more, which P(1)'s solve must have left alone."""
    case, rng, m, c = copied_and_changed("copy", seed, 2)
    case.body.append("end-do")
    first_again_then_copy(case, m, c)
    return case


def make_copy_export(seed):
    """A wider model stated and solved in P(1), copied into P(2) and
    changed there (or not) and solved; then the copy written by writeprob
    or, with a linear objective, exportprob (LP or MPS), the file read by
    the console into P(3) of its own and
    searched there: it must hold the copy's model without its indicator
    and logical constraints; then P(1) solved again and the copy's
    solution printed once more."""
    case, rng, m, c = copied_and_changed("copy_export", seed, 3, constant=False)
    path = rng.choice(("c.lp", "c.mps"))
    mps = path.endswith(".mps")
    held = without_logic(c)
    if not c.obj.quad and rng.random() < 0.5:
        flags = ("EP_MAX" if c.obj.sense == "max" else "EP_MIN") + (" + EP_MPS" if mps else "")
        case.body.append('exportprob(%s, "%s", %s)' % (flags, path, vrl.expr(c.obj.lin)))
        held.obj = Objective(c.obj.sense, c.obj.lin)    # the objective given holds no constant
    else:
        case.body.append('writeprob("%s", "%s")' % (path, "" if mps else "l"))
    case.body.append("end-do")
    case.body += vrl.read_back(3, path)
    case.readback.append((3, path, held))
    first_again_then_copy(case, m, c)
    return case


def copy_change(case, rng, m):
    """The copy's change, stated in the copy: the model it then holds."""
    c = m.copy()
    what = rng.choice(("row", "bound", "objective", "none"))
    if what == "row":
        p = gen.reference(rng, c.cols)
        r = gen.random_row(rng, c.cols, sorted(rng.sample(range(len(c.cols)), 2)), p)
        case.body.append(vrl.row(r))
        c.rows.append(r)
    elif what == "bound":
        j = rng.randrange(len(c.cols))
        col = c.cols[j]
        if col.kind not in ("I", "C") or col.lb is None:
            return copy_change(case, rng, m)
        ub = col.ub if col.ub is not None else col.lb + 5
        col.ub = rng.randint(col.lb, max(col.lb, ub - 1))
        case.body.append("x(%d) <= %d" % (j + 1, col.ub))
    elif what == "objective":
        lin = gen.linear_objective(rng, len(c.cols))
        if c.obj.quad:
            lin.sense, lin.quad = c.obj.sense, c.obj.quad
        c.obj = lin
    return c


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


def make_export_wide(seed):
    """The wider models written by exportprob (where the objective can be
    given: a linear one, or a qexp of vlquad) and writeprob, LP and MPS,
    after a solve: the solution is printed again after the files are
    written; each file is read back by the optimizer's own reader into a
    problem of its own and searched there, and must hold the model
    without its indicator and logical constraints (which the files have no
    form for, and the run says so): sets, semi-continuous kinds, quadratic
    rows and a quadratic objective included; then the solution of the
    model is printed once more and the model solved again."""
    case = fresh("export_wide", seed)
    rng = case.rng
    m = base_model(case, rng, WIDE)
    m.obj.const = 0
    case.n = len(m.cols)
    case.state_model(m, 0)
    flags = "EP_MAX" if m.obj.sense == "max" else "EP_MIN"
    paths = []
    if not (m.obj.quad and "vlnl" in case.uses):
        obj = "Obj" if m.obj.quad else vrl.expr(m.obj.lin)
        case.body += ['exportprob(%s, "e.lp", %s)' % (flags, obj),
                      'exportprob(%s + EP_MPS, "e.mps", %s)' % (flags, obj)]
        paths += ["e.lp", "e.mps"]
    case.body += ['writeprob("w.lp", "l")', 'writeprob("w.mps", "")']
    paths += ["w.lp", "w.mps"]
    case.body += vrl.report(1)
    case.solves[1] = m
    kept = without_logic(m)
    case.params.append("P: array(1..%d) of mpproblem" % len(paths))
    for k, path in enumerate(paths, 1):
        case.body += vrl.read_back(k, path)
        case.readback.append((k, path, kept))
    case.body += vrl.report(2)
    case.solves[2] = m
    case.solve(m, 3)
    return case


def make_console(seed):
    """A wider model solved by the model, then by the optimizer's console
    on the problem the model loaded (mipoptimize, or the sense's minim or
    maxim with a search), one-shot or interactive: the model's status,
    objective and columns are that search's. Then the problem written by
    writeprob (LP or MPS) and read by the console in place of the loaded
    one, and searched: the model's status and objective are the file's
    verdict (the model without its indicator and logical constraints),
    the model's columns are none of the problem read (getsol gives 0).
    Then, after a change or none, the model solved again: its own problem
    is loaded again, logical, indicator and quadratic parts included."""
    case, rng, m = named_and_solved("console", seed, WIDE, constant=False)
    solve = rng.choice(("mipoptimize", "minim g" if m.obj.sense == "min" else "maxim g"))
    case.body += vrl.console([solve], rng.random() < 0.3, 1) + vrl.report(1)
    case.solves[1] = m
    path = rng.choice(("w.lp", "w.mps"))
    case.body.append('writeprob("%s", "%s")' % (path, "l" if path.endswith(".lp") else ""))
    case.body += vrl.read_in_place(2, path, rng.random() < 0.3)
    case.readback.append((2, path, without_logic(m)))
    case.nocols.append(2)
    if rng.random() < 0.5:
        m = change(case, rng, m)
    case.solve(m, 3)
    return case


def make_mipstart(seed):
    """A wider model searched from a start solution given by loadmipsol
    after loadprob: the discrete columns at the optimum the enumeration
    found, or at a point drawn at random (which may break the model, and
    must then be refused); half of the searches stopped at their first
    integer solution, which the start may be. The answer is judged as any
    other (a stopped search's point feasible, no better than the
    optimum)."""
    import oracle
    case = fresh("mipstart", seed)
    rng = case.rng
    m = base_model(case, rng, WIDE)
    while m.obj.quad and "vlnl" in case.uses:
        # loadprob takes a linear objective or a qexp of vlquad
        case = fresh("mipstart", seed)
        case.rng = rng
        m = base_model(case, rng, WIDE)
    case.n = len(m.cols)
    case.params.append("Start: mpsol")
    case.body += vrl.problem_statements(m, rng, case.arrays)
    if rng.random() < 0.5:
        case.stop = True
        case.body.append('setparam("trns_maxmipsol", 1)')
    v = oracle.solve(m)
    if v.status == "OPT" and rng.random() < 0.7:
        point = v.point
    else:
        point = gen.reference(rng, m.cols)
    start = [(j, x) for j, x in enumerate(point) if isinstance(x, int) and m.cols[j].kind != "C"]
    if start:       # a start of no column is refused ("No solution provided.")
        case.body += vrl.start(m, start)
    case.solve(m, 0)
    return case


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


def make_limits(seed):
    """Wider models searched under a node limit (1 to 5 nodes) or a limit
    of two integer solutions: stopped, the search returns a feasible
    point no better than the optimum and a bound no worse (or no point
    and a bound no worse), as the other stopped classes."""
    case = fresh("limits", seed)
    rng = case.rng
    m = base_model(case, rng, WIDE)
    case.n = len(m.cols)
    case.stop = True
    if rng.random() < 0.7:
        case.body.append('setparam("trns_maxnode", %d)' % rng.choice((1, 2, 3, 5)))
    else:
        case.body.append('setparam("trns_maxmipsol", 2)')
    case.state_model(m, 0)
    return case


def make_status_wide(seed):
    """Models where features meet pushed to the edge: a linear objective
    and either a continuous column made free that the objective drives
    (unbounded unless the rows hold it) or a row over two integer
    columns that no integer point meets (2 x + 2 y = odd: infeasible);
    the verdict must be reported as such."""
    case = fresh("status_wide", seed)
    m = edge_model(case, case.rng)
    case.n = len(m.cols)
    case.state_model(m, 0)
    return case


def edge_model(case, rng):
    """A model where features meet with a linear objective pushed to the
    edge (make_status_wide)."""
    m = base_model(case, rng, ("mixed", "mixed", "sos", "semi", "indicator", "logic"))
    m.obj.quad = {}
    held = {i.b for i in m.indicators} | {j for i in m.indicators for j in i.row.columns()}
    held |= {j for s in m.sos for j, _ in s.members}
    free = [j for j, c in enumerate(m.cols) if c.kind == "C" and j not in held]
    ints = [j for j, c in enumerate(m.cols) if c.kind in ("I", "B")]
    quad_rows = any(r.quad for r in m.rows)
    if free and not quad_rows and (len(ints) < 2 or rng.random() < 0.5):
        j = rng.choice(free)
        m.cols[j] = Col("C", None, None)
        m.obj.lin[j] = rng.choice((1, 2, 3)) * (1 if m.obj.sense == "max" else -1)
    elif len(ints) >= 2:
        a, b = rng.sample(ints, 2)
        m.rows.append(Row({a: 2, b: 2}, "=", rng.choice((1, 3))))
    return m


def make_algorithms(seed):
    """Linear models and edge models (lp, status, status_wide) solved with
    each algorithm the solve's flags ask for: the barrier (TRNS_BAR), the
    dual simplex (TRNS_DUAL), the primal one (TRNS_PRI), and the default;
    each answer judged as any other (unbounded and infeasible ones
    reported as such)."""
    case = fresh("algorithms", seed)
    rng = case.rng
    pick = rng.choice(("lp", "lp", "status", "status_wide"))
    m = edge_model(case, rng) if pick == "status_wide" else gen.GENERATORS[pick](case, rng)[0]
    m.obj.quad = {}
    case.n = len(m.cols)
    case.body += vrl.problem_statements(m, rng, case.arrays)
    call = "minimize" if m.obj.sense == "min" else "maximize"
    for k, flag in enumerate(rng.sample(("TRNS_BAR", "TRNS_DUAL", "TRNS_PRI", ""), 4)):
        obj = vrl.expr(m.obj.lin, None, m.obj.const)
        case.body += ["%s(%s%s)" % (call, flag + ", " if flag else "", obj)] + vrl.report(k)
        case.solves[k] = m
    return case


def make_unload(seed):
    """A wider model solved, its problem unloaded (unloadprob), then after
    a change or none solved again: the model's own problem is loaded
    again, logical, indicator and quadratic parts included."""
    case, rng, m = named_and_solved("unload", seed, WIDE)
    case.body.append("unloadprob")
    if rng.random() < 0.5:
        m = change(case, rng, m)
    case.solve(m, 1)
    return case


def make_console_status(seed):
    """The models of status_wide (infeasible and unbounded ones among
    them) loaded by loadprob and searched by the optimizer's console
    (one-shot or interactive): the model's status, objective and columns
    are that search's verdict; then the model solved by itself."""
    case = fresh("console_status", seed)
    rng = case.rng
    m = edge_model(case, rng)
    case.n = len(m.cols)
    case.body += vrl.problem_statements(m, rng, case.arrays)
    case.body.append("loadprob(%s)" % vrl.expr(m.obj.lin, None, m.obj.const))
    # loadprob leaves the sense to the solve: the console's command gives it
    solve = "minim g" if m.obj.sense == "min" else "maxim g"
    case.body += vrl.console([solve], rng.random() < 0.3, 0) + vrl.report(0)
    case.solves[0] = m
    case.solve(m, 1)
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
                "export_logic": make_export_logic, "export_wide": make_export_wide,
                "copy": make_copy, "copy_export": make_copy_export, "console": make_console, "console_status": make_console_status,
                "unload": make_unload, "algorithms": make_algorithms, "mipstart": make_mipstart, "limits": make_limits,
                "status_wide": make_status_wide,
                "stop": make_stop, "state": make_state,
                "iis": iis.make_iis, "repair": repair.make_repair, "enum": enumsol.make_enum,
                "resolve_wide": lambda seed: make_resolve(seed, "resolve_wide", WIDE),
                "problems_wide": lambda seed: make_problems(seed, "problems_wide", WIDE),
                "stop_wide": lambda seed: make_stop(seed, "stop_wide", WIDE),
                "state_wide": lambda seed: make_state(seed, "state_wide",
                                                      ("mixed", "mixed", "qrow", "qp", "sos", "indicator"))}
import dualcases  # noqa: E402  (its classes build on the ones above)
STEP_CLASSES.update(dualcases.CLASSES)
CLASSES = list(gen.GENERATORS) + list(STEP_CLASSES)


def make(cls, seed):
    if cls in STEP_CLASSES:
        return STEP_CLASSES[cls](seed)
    return gen.simple_case(cls, seed)
