"""The whole-model twin: a model written by the tester as one MIP in LP
format for glpsol, its special kinds, sets and indicators stated with
binaries and big-M rows from the columns' bounds (the usual textbook
forms), so that a second peer judges the same model as a whole. Logical
constraints and quadratic terms have no twin (None), nor do indicators
whose row activity has no finite bound.
"""
import os
import re
import subprocess
import tempfile
import shutil

from peers import num


def activity_range(lin, cols):
    lo = hi = 0
    for j, c in lin.items():
        a, b = cols[j].lb, cols[j].ub
        if a is None or b is None:
            return None
        lo += min(c * a, c * b)
        hi += max(c * a, c * b)
    return lo, hi


def lp_sum(terms):
    out = ""
    for c, name in terms:
        if c == 0:
            continue
        out += " %s %s %s" % ("-" if c < 0 else "+", num(abs(c)), name)
    return out.strip() or "0 x1"


def twin_lp(m):
    """The LP-format text of the model's twin, or None."""
    if m.logic or m.obj.quad or any(r.quad for r in m.rows):
        return None
    x = ["x%d" % (j + 1) for j in range(len(m.cols))]
    rows, bounds, general, binary = [], [], [], []
    extra = [0]

    def new(kind):
        extra[0] += 1
        name = "%s%d" % (kind, extra[0])
        return name

    for j, c in enumerate(m.cols):
        lo = "-inf" if c.lb is None else num(c.lb)
        hi = "+inf" if c.ub is None else num(c.ub)
        if c.kind in ("C", "I", "B"):
            bounds.append(" %s <= %s <= %s" % (lo, x[j], hi))
            if c.kind == "I":
                general.append(x[j])
            if c.kind == "B":
                binary.append(x[j])
            continue
        if c.ub is None:
            return None
        z = new("z")
        binary.append(z)
        if c.kind in ("SC", "SI"):           # x = 0 or limit <= x <= ub
            bounds.append(" 0 <= %s <= %s" % (x[j], hi))
            rows.append("%s - %s %s >= 0" % (x[j], num(c.limit), z))
            rows.append("%s - %s %s <= 0" % (x[j], num(c.ub), z))
            if c.kind == "SI":
                general.append(x[j])
        else:                                # PI: x = y + w, y integer below limit (z = 0), w in [limit, ub] (z = 1)
            y, w = new("y"), new("w")
            general.append(y)
            bounds.append(" %s <= %s <= %s" % (lo, x[j], hi))
            bounds.append(" 0 <= %s <= %s" % (y, num(c.limit - 1)))
            bounds.append(" 0 <= %s <= %s" % (w, hi))
            rows.append("%s - %s - %s = 0" % (x[j], y, w))
            rows.append("%s + %s %s <= %s" % (y, num(c.limit - 1), z, num(c.limit - 1)))
            rows.append("%s - %s %s >= 0" % (w, num(c.limit), z))
            rows.append("%s - %s %s <= 0" % (w, num(c.ub), z))
    for r in m.rows:
        rows.append("%s %s %s" % (lp_sum([(c, x[j]) for j, c in sorted(r.lin.items())]), r.sense, num(r.rhs)))
    for s in m.sos:
        zs = []
        for j, _ in s.members:
            c = m.cols[j]
            if c.lb is None or c.ub is None or c.lb > 0 or c.ub < 0:
                return None
            z = new("s")
            binary.append(z)
            zs.append(z)
            rows.append("%s - %s %s <= 0" % (x[j], num(c.ub), z))
            rows.append("%s - %s %s >= 0" % (x[j], num(c.lb), z))
        rows.append("%s <= %d" % (" + ".join(zs), s.kind))
        if s.kind == 2:                      # two non-zero members must be neighbours
            for a in range(len(zs)):
                for b in range(a + 2, len(zs)):
                    rows.append("%s + %s <= 1" % (zs[a], zs[b]))
    for ind in m.indicators:
        rng = activity_range(ind.row.lin, m.cols)
        if rng is None:
            return None
        b = x[ind.b]
        off = "%s" % b if ind.sign == 1 else None  # the row is relaxed when this is 1
        body = lp_sum([(c, x[j]) for j, c in sorted(ind.row.lin.items())])
        rhs = ind.row.rhs
        for sense in ((ind.row.sense,) if ind.row.sense != "=" else ("<=", ">=")):
            if sense == "<=":
                big = max(0, rng[1] - rhs)
            else:
                big = min(0, rng[0] - rhs)
            # sign 1: body - rhs <= big (1 - b); sign -1: body - rhs <= big b
            if ind.sign == 1:
                rows.append("%s %s %s %s %s %s" % (body, "+" if big >= 0 else "-", num(abs(big)), b,
                                                 sense, num(rhs + big)))
            else:
                rows.append("%s %s %s %s %s %s" % (body, "-" if big >= 0 else "+", num(abs(big)), b,
                                                 sense, num(rhs)))
    o = m.obj
    out = ["Maximize" if o.sense == "max" else "Minimize",
           " obj: " + lp_sum([(c, x[j]) for j, c in sorted(o.lin.items())]), "Subject To"]
    out += [" c%d: %s" % (k + 1, r) for k, r in enumerate(rows)] or [" c1: 0 x1 >= 0"]
    out += ["Bounds"] + bounds
    if general:
        out += ["General"] + [" " + g for g in general]
    if binary:
        out += ["Binary"] + [" " + b for b in binary]
    out.append("End")
    return "\n".join(out) + "\n"


def run_glpsol(text, work, name, options=()):
    """glpsol's report on an LP-format text: ("INF" | "UNB" | "OPT", value)
    or None when glpsol decides nothing (its MIP search stops at an
    unbounded relaxation; its preprocessor asserts on some models)."""
    path = os.path.join(work, name + ".lp")
    out = os.path.join(work, name + ".out")
    with open(path, "w") as f:
        f.write(text)
    r = subprocess.run(["glpsol", "--lp", path, "-o", out] + list(options), capture_output=True, text=True,
                       timeout=120)
    t = r.stdout
    if "NO PRIMAL FEASIBLE" in t or "NO INTEGER FEASIBLE" in t or "NO FEASIBLE" in t:
        return ("INF", None)
    if "NO DUAL FEASIBLE" in t or "UNBOUNDED" in t:
        return ("UNB", None)
    if r.returncode != 0 or not os.path.exists(out):
        return None
    with open(out) as f:
        v = re.search(r"Objective:\s+obj = (\S+)", f.read())
    return ("OPT", float(v.group(1))) if v else None


def without_objective(text):
    """The same LP-format text with a zero objective (a feasibility problem)."""
    lines = text.splitlines()
    k = next(i for i, line in enumerate(lines) if line.startswith(" obj:"))
    lines[k] = " obj: 0 x1"
    return "\n".join(lines) + "\n"


def glpsol_verdict(m):
    """glpsol's verdict on the twin (status, value in the model's terms),
    or None when the model has no twin or glpsol decides nothing. A
    report of no dual feasible solution is an unbounded problem only when
    the problem without objective is feasible; a MIP search that stops
    at an unbounded relaxation decides nothing."""
    text = twin_lp(m)
    if text is None:
        return None
    work = tempfile.mkdtemp(prefix="difftest-twin-")
    try:
        v = run_glpsol(text, work, "twin")
        if v is None or v[0] != "UNB":
            return v if v is None or v[0] == "INF" else ("OPT", v[1] + float(m.obj.const))
        feasible = run_glpsol(without_objective(text), work, "feasible")
        if feasible is None:
            return None
        if feasible[0] == "INF":
            return ("INF", None)
        mixed = "General" in text or "Binary" in text
        return None if mixed else ("UNB", None)
    finally:
        shutil.rmtree(work, ignore_errors=True)
