"""The peer that solves the continuous part of a model at each discrete
choice: glpsol's exact (rational) simplex on an LP file the tester writes
itself; the project's own writers are never used here. Quadratic
subproblems go to qp.py, an exact solver of the tester's own.

clp was the first peer and is not used: its primal simplex calls some
unbounded LPs infeasible (max x3 over x1 + 3 x2 >= 1) or optimal (min
4 x0 + 2 x1 with x1 free below 2 and in one <= row), ends some convex
QPs at points that are not optimal (-2 for the minimum -6 of
x0^2 - 4 x0 + x1^2 - 3 x1 over a box), and its barrier diverges on
infeasible QPs. The MPS writer stays for the quadratic twin files a
mismatch's folder holds.
"""
import os
import re
import shutil
import subprocess
import tempfile

import qp


def num(v):
    """A number as the files write it: integers plainly, others to 17 digits."""
    if v == int(v):
        return str(int(v))
    return "%.17g" % float(v)


class Subproblem:
    """min or max of lin.x + quad over columns with bounds (lo, hi; None is
    infinite) subject to rows (lin dict, sense, rhs)."""
    def __init__(self, cols, rows, sense, lin, quad):
        self.cols, self.rows, self.sense, self.lin, self.quad = cols, rows, sense, lin, quad


def write_mps(sp, path):
    """The subproblem as fixed-column MPS; a maximisation is written as the
    minimisation of the negated objective."""
    sign = -1 if sp.sense == "max" else 1
    names = ["C%d" % k for k in range(len(sp.cols))]
    out = ["NAME          TWIN", "ROWS", " N  OBJ"]
    for r, (_, sense, _) in enumerate(sp.rows):
        out.append(" %s  R%d" % ({"<=": "L", ">=": "G", "=": "E"}[sense], r))
    out.append("COLUMNS")
    for k in range(len(sp.cols)):
        cost = sign * sp.lin.get(k, 0)
        out.append("    %-8s  OBJ       %s" % (names[k], num(cost)))
        for r, (lin, _, _) in enumerate(sp.rows):
            if lin.get(k, 0):
                out.append("    %-8s  R%-8d %s" % (names[k], r, num(lin[k])))
    out.append("RHS")
    for r, (_, _, rhs) in enumerate(sp.rows):
        out.append("    RHS       R%-8d %s" % (r, num(rhs)))
    out.append("BOUNDS")
    for k, (lo, hi) in enumerate(sp.cols):
        if lo is not None and hi is not None and lo == hi:
            out.append(" FX BND       %-8s  %s" % (names[k], num(lo)))
            continue
        if lo is None and hi is None:
            out.append(" FR BND       %s" % names[k])
            continue
        if lo is None:
            out.append(" MI BND       %s" % names[k])
        elif lo != 0:
            out.append(" LO BND       %-8s  %s" % (names[k], num(lo)))
        if hi is not None:
            out.append(" UP BND       %-8s  %s" % (names[k], num(hi)))
    if sp.quad:
        out.append("QUADOBJ")
        for (i, j), c in sorted(sp.quad.items()):
            a, b = max(i, j), min(i, j)
            v = 2 * c if i == j else c
            out.append("    %-8s  %-8s  %s" % (names[a], names[b], num(sign * v)))
    out.append("ENDATA")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def lp_term(c, name):
    return "%s %s %s" % ("-" if c < 0 else "+", num(abs(c)), name)


def write_lp(sp, path):
    """The subproblem (linear objective only) as an LP file for glpsol."""
    names = ["c%d" % k for k in range(len(sp.cols))]
    obj = " ".join(lp_term(c, names[k]) for k, c in sorted(sp.lin.items()) if c) or "0 " + names[0]
    out = ["Maximize" if sp.sense == "max" else "Minimize", " obj: " + obj, "Subject To"]
    for r, (lin, sense, rhs) in enumerate(sp.rows):
        body = " ".join(lp_term(c, names[k]) for k, c in sorted(lin.items()) if c) or "0 " + names[0]
        out.append(" r%d: %s %s %s" % (r, body, sense, num(rhs)))
    if not sp.rows:
        out.append(" r0: 0 %s >= 0" % names[0])
    out.append("Bounds")
    for k, (lo, hi) in enumerate(sp.cols):
        low = "-inf" if lo is None else num(lo)
        high = "+inf" if hi is None else num(hi)
        out.append(" %s <= %s <= %s" % (low, names[k], high))
    out.append("End")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def glpsol_exact(path, work):
    """glpsol's exact simplex on an LP file: ("INF" | "UNB" | "OPT", value)."""
    out = os.path.join(work, "out")
    r = subprocess.run(["glpsol", "--lp", path, "--exact", "-o", out],
                       capture_output=True, text=True, timeout=120)
    text = r.stdout
    if "PROBLEM HAS NO PRIMAL FEASIBLE SOLUTION" in text or "PROBLEM HAS NO FEASIBLE SOLUTION" in text:
        return ("INF", None)
    if ("PROBLEM HAS NO DUAL FEASIBLE SOLUTION" in text or "has no dual feasible" in text
            or "PROBLEM HAS UNBOUNDED SOLUTION" in text):
        return ("UNB", None)
    if "OPTIMAL" in text.upper() and os.path.exists(out):
        with open(out) as f:
            m = re.search(r"Objective:\s+obj = (\S+)", f.read())
        if m:
            return ("OPT", float(m.group(1)))
    raise RuntimeError("glpsol gave no verdict:\n" + text[-2000:])


def glpsol_lp(sp, keep=None):
    """glpsol's verdict on a linear subproblem by its exact (rational)
    simplex; an unbounded report is checked by the same problem without
    objective (unbounded only when that one is feasible). keep names a
    copy of the twin file to leave behind."""
    work = tempfile.mkdtemp(prefix="difftest-glp-")
    try:
        path = os.path.join(work, "p.lp")
        write_lp(sp, path)
        if keep:
            shutil.copy(path, keep)
        v = glpsol_exact(path, work)
        if v[0] != "UNB":
            return v
        write_lp(Subproblem(sp.cols, sp.rows, sp.sense, {}, {}), path)
        return ("INF", None) if glpsol_exact(path, work)[0] == "INF" else v
    finally:
        shutil.rmtree(work, ignore_errors=True)


def solve_all(subproblems, keep_dir=None):
    """The verdicts of the subproblems: linear ones by clp (checked), the
    quadratic ones exactly by qp.py."""
    linear = [k for k, sp in enumerate(subproblems) if not sp.quad]
    results = [None] * len(subproblems)
    for k, r in zip(linear, solve_linear([subproblems[k] for k in linear], keep_dir)):
        results[k] = r
    for k, sp in enumerate(subproblems):
        if sp.quad:
            if keep_dir:
                write_mps(sp, os.path.join(keep_dir, "q%d.mps" % k))
            results[k] = qp.solve(sp.cols, sp.rows, sp.sense, sp.lin, sp.quad)
    return results


def solve_linear(subproblems, keep_dir=None):
    """glpsol's exact simplex on each linear subproblem (one process each)."""
    return [glpsol_lp(sp, keep_dir and os.path.join(keep_dir, "p%d.lp" % k))
            for k, sp in enumerate(subproblems)]
