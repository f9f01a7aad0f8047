"""The class repair: an LP or MIP of infeas.py solved, then repaired
with preferences (four arrays, or one per kind), a second-phase letter
and delta; the repair status, the relaxed point, its objective and the
rows' slacks printed. The least weighted violation (1/w a unit) and the
second phase's optimum (the objective within (1 + delta) of it) are
glpsol's on the relaxed problem written here, at each setting of the
indicator binaries; the point breaks only the sides with a preference,
keeps its kinds and the indicator rows on there, and getslack gives its
slacks; a repair that no preference allows is reported as none.
"""
import itertools
import re
import shutil
import tempfile
from fractions import Fraction

import check
import twin
import vrl
from infeas import analysis_model, side_name, state_named
from peers import num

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
