"""The judge: a solve's returned point checked against every bound, kind,
row, special ordered set, indicator and logical constraint of its model,
the reported objective against the point's own value, the status and
optimum against the oracle's verdict, and the best bound of a search
called optimal against the optimum (no gap is allowed).
"""
import model as M
import vrl

FEAS = 1e-6     # how far a row or bound may be off (the optimizer's feasibility tolerance)
INTEG = 1e-5    # how far an integral value may be off an integer


def close(a, b):
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))


def integral(v):
    return abs(v - round(v)) <= INTEG


def kind_faults(j, c, v):
    lo = -float("inf") if c.lb is None else c.lb
    hi = float("inf") if c.ub is None else c.ub
    faults = []
    if v < lo - FEAS or v > hi + FEAS:
        faults.append("x(%d) = %.12g outside [%s, %s]" % (j + 1, v, c.lb, c.ub))
    if c.kind in ("I", "B") and not integral(v):
        faults.append("x(%d) = %.12g not integral" % (j + 1, v))
    if c.kind in ("SC", "SI") and abs(v) > FEAS and v < c.limit - FEAS:
        faults.append("x(%d) = %.12g between 0 and its limit %s" % (j + 1, v, c.limit))
    if c.kind == "SI" and not integral(v):
        faults.append("x(%d) = %.12g not integral" % (j + 1, v))
    if c.kind == "PI" and v < c.limit - FEAS and not integral(v):
        faults.append("x(%d) = %.12g below its limit %s and not integral" % (j + 1, v, c.limit))
    return faults


def point_faults(m, x):
    """Every condition of the model the point breaks."""
    faults = []
    for j, c in enumerate(m.cols):
        faults += kind_faults(j, c, x[j])
    # logical constraints are over integer columns: judged at the rounded point
    rounded = [round(v) if c.kind in ("I", "B") else v for v, c in zip(x, m.cols)]
    for k, r in enumerate(m.rows):
        if not r.holds(x, FEAS * max(1, sum(abs(c) for c in r.lin.values()))):
            faults.append("row %d (%s) broken: activity %.12g" % (k + 1, vrl.row(r), r.activity(x)))
    for k, s in enumerate(m.sos):
        if not s.holds(x, FEAS):
            faults.append("set %d (sos%d) broken" % (k + 1, s.kind))
    for k, i in enumerate(m.indicators):
        if i.active(rounded) and not i.row.holds(x, FEAS * 10):
            faults.append("indicator %d broken: activity %.12g" % (k + 1, i.row.activity(x)))
    for k, t in enumerate(m.logic):
        if not M.truth(t, rounded):
            faults.append("logical constraint %d broken" % (k + 1))
    return faults


def judge(m, verdict, got, may_stop=False):
    """The mismatches of one solve, as texts (empty when it is right)."""
    if got is None:
        return ["no result printed for this solve"]
    if len(got.x) != len(m.cols):
        return ["%d column values printed for %d columns" % (len(got.x), len(m.cols))]
    x = [got.x[j] for j in range(len(m.cols))]
    sense = 1 if m.obj.sense == "min" else -1
    if got.status == "OPT" or (got.status == "UNF" and got.sols > 0):
        out = ["returned point: " + f for f in point_faults(m, x)]
        own = float(m.obj.value(x))
        if not close(own, got.obj):
            out.append("objective %.12g is not the point's value %.12g" % (got.obj, own))
        if verdict.status != "OPT":
            return out + ["status %s, oracle %s" % (got.status, verdict.status)]
        opt = float(verdict.obj)
        if got.status == "OPT" and not close(got.obj, opt):
            out.append("objective %.12g, oracle optimum %.12g" % (got.obj, opt))
        # a search proved optimal with no gap allowed ends at its optimum's
        # bound (a model whose integers are in no row or objective is an LP
        # to the optimizer: no search, no solution counted, no bound)
        if got.status == "OPT" and got.sols > 0 and not close(got.bound, opt):
            out.append("optimal, bound %.12g, oracle optimum %.12g" % (got.bound, opt))
        if got.status == "UNF":
            if not may_stop:
                out.append("stopped (%s) with no limit set; oracle optimum %.12g" % (got.status, opt))
            if sense * (got.obj - opt) < -1e-6 * max(1, abs(opt)):
                out.append("stopped with %.12g, better than the optimum %.12g" % (got.obj, opt))
            if sense * (got.bound - opt) > 1e-6 * max(1, abs(opt)):
                out.append("bound %.12g is past the optimum %.12g" % (got.bound, opt))
        return out
    if got.status == "UNF" and may_stop:
        if verdict.status == "OPT":
            opt = float(verdict.obj)
            if sense * (got.bound - opt) > 1e-6 * max(1, abs(opt)):
                return ["stopped without a solution, bound %.12g past the optimum %.12g" % (got.bound, opt)]
        return []
    if got.status != verdict.status:
        return ["status %s, oracle %r" % (got.status, verdict)]
    return []
