#!/usr/bin/env python3
"""exportprob and delcell, checked through the `vorla` program (VORLA) with
the cbc command line and the optimizer's own reader as oracles.

export   the files exportprob writes are read back by the optimizer's
         reader (the console's readprob, run from a model) and, for what
         cbc understands, by cbc, giving the model's optimum (quadratic
         nlctr rows among them); constraints the files cannot carry
         (indicator, logical, nonlinear beyond quadratic) are named in a
         message and the rest of the file is the model without them; an
         export leaves status, objective and solution values as they were;
         a quadratic objective over a problem without rows is written;
         writeprob says that it writes indicator rows as free rows.
random   a seeded table of small models with semi-continuous, semi-integer,
         partial-integer columns, SOS1/SOS2 sets, indicator and logical
         constraints, convex quadratic nlctr rows, round-tripped the same
         way.
delcell  deleting the entry of a constraint (delcell, or an array assignment
         that drops it) takes it out of the problem:
         linear rows, rows that are single-variable bounds, logical,
         indicator and nlctr entries, before and after a solve, in the main
         problem and in another one; random re-solves against cbc on the
         model written without the deleted rows.

Usage: export_roundtrip.py CASE (export, random or delcell).
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

VORLA = os.environ.get("VORLA", "vorla")
TOL = 1e-5

# The console's readprob on the file F, then on G when given: one run
# reads the LP and the MPS file of one export, each into the problem anew.
READER = """model reader
uses "vltrns"
parameters
  F = ""
  G = ""
  MAX = 1
end-parameters
procedure optimum(file: string)
  command("readprob " + file)
  if MAX = 1 then command("maxim g") else command("minim g") end-if
  command("get MIPSTATUS")
  command("get MIPOBJVAL")
end-procedure
setparam("trns_verbose", true)
optimum(F)
if G <> "" then
  optimum(G)
end-if
end-model
"""


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, what):
        if not ok:
            self.items.append(what)

    def near(self, got, want, what):
        self.check(got is not None and want is not None and abs(got - want) <= TOL * (1 + abs(want)),
                   "%s: got %s, want %s" % (what, got, want))


def run_vorla(workdir, name, source, args=()):
    path = os.path.join(workdir, name + ".vrl")
    with open(path, "w") as f:
        f.write(source)
    p = subprocess.run([VORLA, path] + list(args), cwd=workdir, capture_output=True, text=True,
                       timeout=120)
    return p.stdout, p.stderr, p.returncode


def project_optima(workdir, paths, maximise):
    """The optimum the optimizer's reader finds on each file (one or two),
    None for a file without a proven one. A file the reader cannot read
    ends the run: the files after it are read again in a run of their own."""
    args = ["F=" + paths[0]] + (["G=" + paths[1]] if len(paths) > 1 else [])
    out, err, _ = run_vorla(workdir, "reader", READER, args + ["MAX=%d" % maximise])
    said = out + err
    status = re.findall(r"MIPSTATUS = (\d+)", said)
    value = re.findall(r"MIPOBJVAL = (\S+)", said)
    done = min(len(status), len(value))
    got = [float(v) if st == "6" else None for st, v in zip(status[:done], value[:done])]
    if done < len(paths):
        got += [None] + (project_optima(workdir, paths[done + 1:], maximise) if done + 1 < len(paths) else [])
    return got


def project_optimum(workdir, path, maximise):
    return project_optima(workdir, [path], maximise)[0]


def cbc_optimum(path, maximise):
    # cbc takes no objective sense from an MPS file; an LP file has its own
    cmd = ["cbc", path] + (["-max"] if maximise and path.endswith(".mps") else []) + ["-solve", "-quit"]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    m = re.search(r"Optimal - objective value (\S+)", p.stdout)
    if not m:
        m = re.search(r"Objective value:\s+(\S+)", p.stdout) if "Optimal" in p.stdout else None
    return float(m.group(1)) if m else None


def values_line(tag, n):
    sols = ", \" \", ".join("getsol(x(%d))" % j for j in range(1, n + 1))
    return 'writeln("%s ", getprobstat, " ", getobjval, " ", %s)\n' % (tag, sols)


def exported_model(body, objective, maximise, n, workdir, stem, uses=("vltrns",)):
    """Solves, exports LP and MPS, and prints the values before and after."""
    sense = "maximize" if maximise else "minimize"
    flags = "EP_MAX" if maximise else "0"
    lp, mps = os.path.join(workdir, stem + ".lp"), os.path.join(workdir, stem + ".mps")
    src = ("model m\nuses %s\ndeclarations\n  x: array(1..%d) of mpvar\nend-declarations\n"
           % (", ".join('"%s"' % u for u in uses), n))
    src += body + "%s(%s)\n" % (sense, objective)
    src += values_line("BEFORE", n)
    src += 'exportprob(%s, "%s", %s)\n' % (flags, lp, objective)
    src += 'exportprob(%s + EP_MPS, "%s", %s)\n' % (flags, mps, objective)
    src += values_line("AFTER", n)
    src += "end-model\n"
    out, err, rc = run_vorla(workdir, stem, src)
    before = re.search(r"BEFORE (.*)", out)
    after = re.search(r"AFTER (.*)", out)
    return {"out": out, "err": err, "rc": rc, "lp": lp, "mps": mps,
            "before": before.group(1) if before else None,
            "after": after.group(1) if after else None}


def solved_objective(res):
    fields = (res["before"] or "").split()
    if len(fields) < 2 or fields[0] != "2":
        return None
    return float(fields[1])


def model_optimum(workdir, stem, body, objective, maximise, n, uses):
    sense = "maximize" if maximise else "minimize"
    src = ("model m\nuses %s\ndeclarations\n  x: array(1..%d) of mpvar\nend-declarations\n"
           % (", ".join('"%s"' % u for u in uses), n))
    src += body + "%s(%s)\nwriteln(getprobstat, \" \", getobjval)\nend-model\n" % (sense, objective)
    out, _, _ = run_vorla(workdir, stem, src)
    f = out.split()
    return float(f[1]) if len(f) >= 2 and f[0] == "2" else None


def check_roundtrip(fails, workdir, what, body, objective, maximise, n, uses, left_out, cbc_reads):
    """left_out: the lines the file cannot carry (their kinds must be named,
    and the file must be the model without them)."""
    res = exported_model(body, objective, maximise, n, workdir, "m", uses)
    fails.check(res["rc"] == 0, "%s: the run failed: %s" % (what, res["err"]))
    fails.check(res["before"] is not None and res["before"] == res["after"],
                "%s: exportprob changed the solution: %s / %s" % (what, res["before"], res["after"]))
    want = solved_objective(res)
    for kind in left_out:
        fails.check(kind in res["err"], "%s: no message names the %s left out" % (what, kind))
    if left_out:
        rest = "".join(l + "\n" for l in body.splitlines() if not any(k in l for k in left_out.values()))
        want = model_optimum(workdir, "rest", rest, objective, maximise, n, ("vltrns",))
    else:
        fails.check("left out" not in res["err"], "%s: unexpected message %s" % (what, res["err"]))
    if want is None:
        return
    paths = (res["lp"], res["mps"])
    for path, got in zip(paths, project_optima(workdir, paths, maximise)):
        fails.near(got, want, "%s: reader on %s" % (what, path))
        if cbc_reads:
            fails.near(cbc_optimum(path, maximise), want, "%s: cbc on %s" % (what, path))


# ---- export --------------------------------------------------------------------------------

BOUNDS3 = "x(1) <= 3; x(2) <= 3; x(1) is_integer; x(2) is_integer; x(3) is_binary\n"


def case_export(workdir):
    fails = Failures()
    # The facility-like model: an indicator and a logical constraint.
    check_roundtrip(fails, workdir, "indicator and or",
                    BOUNDS3 + "indicator(1, x(3), x(1) + x(2) <= 1)\n"
                    "(x(1) + x(2) <= 2) or (x(1) - x(2) >= 3)\n",
                    "x(1) + x(2) + x(3)", True, 3, ("vltrns", "auxpak"),
                    {"indicator constraint": "indicator(", "logical constraint": " or "}, False)
    # Exported before any solve: the same message, and the solve after it
    # still holds the logical constraints.
    lp = os.path.join(workdir, "pre.lp")
    out, err, _ = run_vorla(workdir, "pre", 'model p\nuses "vltrns", "auxpak"\ndeclarations\n'
                            "  x: array(1..3) of mpvar\nend-declarations\n" + BOUNDS3 +
                            "indicator(1, x(3), x(1) + x(2) <= 1)\n"
                            "(x(1) + x(2) <= 2) or (x(1) - x(2) >= 3)\n"
                            'exportprob(EP_MAX, "%s", x(1) + x(2) + x(3))\n'
                            "maximize(x(1) + x(2) + x(3))\nwriteln(getobjval)\nend-model\n" % lp)
    fails.check(out.split() == ["3"], "solve after an export before any solve gave %r" % out)
    fails.check("indicator constraint" in err and "logical constraint" in err,
                "export before any solve said %r" % err)
    fails.near(project_optimum(workdir, lp, 1), 7, "reader on the file exported before any solve")
    # Named: the message gives the model's name of the constraint.
    res = exported_model("declarations\n  IND: logctr\nend-declarations\n" + BOUNDS3 +
                         "IND := indicator(1, x(3), x(1) + x(2) <= 1)\n",
                         "x(1) + x(2) + x(3)", True, 3, workdir, "named")
    fails.check("`IND'" in res["err"], "the indicator's name is not in %r" % res["err"])
    # A plain MIP: nothing is left out, cbc and the reader agree.
    check_roundtrip(fails, workdir, "plain MIP",
                    BOUNDS3 + "2*x(1) + 3*x(2) + x(3) <= 7.5\nx(1) - x(2) >= -1\n",
                    "3*x(1) + 2*x(2) + x(3)", True, 3, ("vltrns",), {}, True)
    # Extension sections the optimizer's reader takes back.
    check_roundtrip(fails, workdir, "semi and partial integers",
                    "x(1) <= 10; x(1) is_semcont 4\nx(2) <= 10; x(2) is_semint 3\n"
                    "x(3) <= 10; x(3) is_partint 2\nx(1) + x(2) + x(3) <= 6.5\n",
                    "x(1) + 2*x(2) + 1.5*x(3)", True, 3, ("vltrns",), {}, False)
    check_roundtrip(fails, workdir, "semi-continuous at limit 1",
                    "x(1) <= 10; x(1) is_semcont 1\nx(1) + x(2) >= 0.5\nx(2) <= 3\n",
                    "x(1) + 3*x(2)", False, 2, ("vltrns",), {}, False)
    check_roundtrip(fails, workdir, "SOS1 and SOS2",
                    "forall(j in 1..6) x(j) <= 3\n2*x(1) + 5*x(2) + 7*x(3) is_sos1\n"
                    "x(4) + 2*x(5) + 3*x(6) is_sos2\nx(1) + x(2) + x(3) <= 4\n"
                    "x(4) + x(5) + x(6) <= 5\n",
                    "x(1) + x(2) + 2*x(3) + x(4) + 3*x(5) + x(6)", True, 6, ("vltrns",), {}, False)
    # Quadratic nlctr rows are written (the risk row of a portfolio; a row
    # with a product, linear terms and a variable no other row has).
    check_roundtrip(fails, workdir, "portfolio risk row",
                    "declarations\n  risk: nlctr\nend-declarations\n"
                    "sum(j in 1..3) x(j) = 1\nrisk := x(1)^2 + 2*x(2)^2 + 3*x(3)^2 <= 1\n",
                    "x(1) + 2*x(2) + 3*x(3)", True, 3, ("vltrns", "vlnl"), {}, False)
    check_roundtrip(fails, workdir, "quadratic rows with products",
                    "declarations\n  q, r: nlctr\nend-declarations\n"
                    "q := x(1)^2 + x(2)^2 - x(1)*x(2) + 2*x(3) <= 4\n"
                    "r := x(4)^2 + 0.5*x(1) <= 2\nx(1) + x(2) + x(3) >= 1\n",
                    "x(1) + x(2) + x(3) + x(4)", True, 4, ("vltrns", "vlnl"), {}, False)
    # A nonlinear row that is not quadratic is left out and named.
    out, err, _ = run_vorla(workdir, "nl", 'model n\nuses "vltrns", "vlnl"\ndeclarations\n'
                            "  x: array(1..2) of mpvar\n  e: nlctr\nend-declarations\n"
                            "e := exp(x(1)) + x(2) <= 3\nx(1) + x(2) <= 4\n"
                            'exportprob(EP_MAX, "%s", x(1) + x(2))\nend-model\n'
                            % os.path.join(workdir, "nl.lp"))
    fails.check("nonlinear constraint `e' is left out" in err, "the exp row is not named: %r" % err)
    fails.near(project_optimum(workdir, os.path.join(workdir, "nl.lp"), 1), 4,
               "reader on the file without the exp row")
    # writeprob: the optimizer's file holds the indicator row as a free row.
    lp = os.path.join(workdir, "w.lp")
    out, err, _ = run_vorla(workdir, "w", 'model w\nuses "vltrns"\ndeclarations\n'
                            "  x: array(1..3) of mpvar\nend-declarations\n" + BOUNDS3 +
                            "indicator(1, x(3), x(1) + x(2) <= 1)\nmaximize(x(1) + x(2) + x(3))\n"
                            'writeprob("%s", "l")\nend-model\n' % lp)
    fails.check("1 indicator row(s) written as free rows" in err, "writeprob said %r" % err)
    fails.near(cbc_optimum(lp, True), 7, "cbc on writeprob's file without the indicator")
    # A quadratic objective over a problem without rows.
    src = ('model q\nuses "vltrns", "vlquad"\ndeclarations\n  x, y: mpvar\nend-declarations\n'
           "x <= 4; y <= 3\nminimize(x^2 + y^2 - 4*x - 2*y)\n"
           'exportprob(EP_MPS, "q.mps", x^2 + y^2 - 4*x - 2*y)\n'
           'exportprob(0, "q.lp", x^2 + y^2 - 4*x - 2*y)\nwriteln(getobjval)\nend-model\n')
    out, err, _ = run_vorla(workdir, "q", src)
    fails.near(float(out.split()[0]) if out.split() else None, -5, "quadratic model")
    for f in ("q.mps", "q.lp"):
        fails.near(project_optimum(workdir, os.path.join(workdir, f), 0), -5, "reader on " + f)
    # vlquad's exportprob of a model with an indicator keeps the solution too.
    src = ('model qi\nuses "vltrns", "vlquad"\ndeclarations\n  x: array(1..3) of mpvar\n'
           "  z: mpvar\nend-declarations\nx(1) <= 3; x(2) <= 3; x(3) is_binary; z <= 2\n"
           "indicator(1, x(3), x(1) + x(2) <= 1)\nx(1) + x(2) <= 5\n"
           "minimize(z^2 - 2*z - x(1) - x(2) - x(3))\n" + values_line("BEFORE", 3) +
           'exportprob(EP_MPS, "qi.mps", z^2 - 2*z - x(1) - x(2) - x(3))\n' +
           'exportprob(0, "qi.lp", z^2 - 2*z - x(1) - x(2) - x(3))\n' + values_line("AFTER", 3) +
           "end-model\n")
    out, err, _ = run_vorla(workdir, "qi", src)
    before, after = re.search(r"BEFORE (.*)", out), re.search(r"AFTER (.*)", out)
    fails.check(before and after and before.group(1) == after.group(1),
                "quadratic objective with an indicator: %r" % out)
    fails.check("indicator constraint" in err, "quadratic objective: no message in %r" % err)
    # After a change that keeps the numbering, the old solution stays readable.
    res = exported_model("x(1) <= 5; x(2) <= 5\nR := x(1) + 2*x(2) <= 8\n", "x(1) + x(2)", True, 2,
                         workdir, "plain")
    fails.check(res["before"] == res["after"], "plain LP: %s / %s" % (res["before"], res["after"]))
    return fails


# ---- random --------------------------------------------------------------------------------

FEATURES = ("sc", "si", "pi", "sos1", "sos2", "ind", "or", "quad")


def random_quadrow(rng, n, point):
    """A convex quadratic row that the point satisfies: squares with
    coefficients of 1 to 3, at most one product of weight 1 or less."""
    i, k = rng.sample(range(1, n + 1), 2)
    a, b, c = rng.randint(1, 3), rng.randint(1, 3), rng.choice((-1, -0.5, 0, 0.5, 1))
    lin = rng.randint(-2, 2)
    value = a * point[i] ** 2 + b * point[k] ** 2 + c * point[i] * point[k] + lin * point[k]
    text = "%d*x(%d)^2 + %d*x(%d)^2 + %g*x(%d)*x(%d) + %d*x(%d)" % (a, i, b, k, c, i, k, lin, k)
    return "%s <= %g" % (text, value + rng.randint(0, 4))


def random_row(rng, n, point, cols=None):
    cols = cols or range(1, n + 1)
    coefs = {j: rng.randint(-3, 3) for j in cols}
    if not any(coefs.values()):
        coefs[rng.choice(list(cols))] = 1
    act = sum(c * point[j] for j, c in coefs.items())
    lhs = " ".join("%s %d*x(%d)" % ("-" if c < 0 else "+", abs(c), j)
                   for j, c in coefs.items() if c).lstrip("+ ")
    if rng.random() < 0.5:
        return "%s <= %s" % (lhs, act + rng.randint(0, 3))
    return "%s >= %s" % (lhs, act - rng.randint(0, 3))


def random_model(rng):
    n = rng.randint(3, 4)
    ub = {j: rng.randint(2, 6) for j in range(1, n + 1)}
    point = {j: rng.randint(0, ub[j]) for j in range(1, n + 1)}
    lines = ["x(%d) <= %d" % (j, ub[j]) for j in ub]
    lines += [random_row(rng, n, point) for _ in range(rng.randint(1, 3))]
    feats = rng.sample(FEATURES, rng.randint(1, 2))
    if "quad" in feats:  # kept continuous: a QCQP, solved the same way from the file
        feats = ["quad"]
    left_out = {}
    uses = ["vltrns"]
    extra_obj = ""
    for f in feats:
        j = rng.randint(1, n)
        if f in ("sc", "si", "pi"):
            kind = {"sc": "is_semcont", "si": "is_semint", "pi": "is_partint"}[f]
            lines.append("x(%d) %s %d" % (j, kind, rng.randint(1, ub[j])))
        elif f in ("sos1", "sos2"):
            w = rng.sample(range(1, 9), n)
            lines.append(" + ".join("%d*x(%d)" % (w[k], k + 1) for k in range(n)) + " is_" + f)
        elif f == "ind" and "ind" not in left_out.values():
            lines.append("x(%d) is_binary" % (n + 1))
            lines.append("indicator(%d, x(%d), %s)" % (rng.choice((1, -1)), n + 1,
                                                      random_row(rng, n, point)))
            extra_obj = " + %d*x(%d)" % (rng.randint(1, 3), n + 1)
            left_out["indicator constraint"] = "indicator("
        elif f == "quad":
            uses.append("vlnl")
            lines.append(random_quadrow(rng, n, point))
        elif f == "or":
            uses.append("auxpak")
            lines.append("(%s) or (%s)" % (random_row(rng, n, point), random_row(rng, n, point)))
            left_out["logical constraint"] = " or "
    nv = n + (1 if "indicator constraint" in left_out else 0)
    obj = " + ".join("%d*x(%d)" % (rng.randint(-2, 4), j) for j in range(1, n + 1)) + extra_obj
    return "\n".join(lines) + "\n", obj, rng.random() < 0.6, nv, tuple(uses), left_out, feats


def case_random(workdir):
    fails = Failures()
    rng = random.Random(int(os.environ.get("EXPORT_SEED", "9803")))
    for k in range(int(os.environ.get("EXPORT_MODELS", "60"))):
        body, obj, maximise, n, uses, left_out, feats = random_model(rng)
        check_roundtrip(fails, workdir, "model %d (%s)" % (k, "+".join(feats)), body, obj, maximise,
                        n, uses, left_out, False)
    return fails


# ---- delcell -------------------------------------------------------------------------------

def delcell_model(decls, body, objective, uses=("vltrns",)):
    return ("model d\nuses %s\ndeclarations\n  x: array(1..3) of mpvar\n%send-declarations\n"
            % (", ".join('"%s"' % u for u in uses), decls)
            + "forall(j in 1..3) x(j) <= 5\n" + body + "\nend-model\n")


DELCELL_CASES = [
    # what, declarations, body, expected objectives printed in order
    ("row after a solve", "  R: dynamic array(1..1) of linctr\n",
     "R(1) := x(1) + x(2) <= 1\nmaximize(x(1) + x(2))\nwriteln(getobjval)\n"
     "delcell(R(1))\nmaximize(x(1) + x(2))\nwriteln(getobjval)", [1, 10]),
    ("row before any solve", "  R: dynamic array(1..1) of linctr\n",
     "R(1) := x(1) + x(2) <= 1\ndelcell(R(1))\nmaximize(x(1) + x(2))\nwriteln(getobjval)", [10]),
    ("single-variable row", "  R: dynamic array(1..2) of linctr\n",
     "R(1) := x(1) <= 1\nR(2) := x(2) >= 0.5\nmaximize(x(1) - x(2))\nwriteln(getobjval)\n"
     "delcell(R(1)); delcell(R(2))\nmaximize(x(1) - x(2))\nwriteln(getobjval)", [0.5, 5]),
    ("one of two entries", "  R: dynamic array(1..2) of linctr\n",
     "R(1) := x(1) + x(2) <= 1\nR(2) := x(1) + x(2) <= 3\ndelcell(R(1))\n"
     "maximize(x(1) + x(2))\nwriteln(getobjval)", [3]),
    ("indicator entry", "  L: dynamic array(1..1) of logctr\n",
     "x(3) is_binary\nL(1) := indicator(1, x(3), x(1) + x(2) <= 1)\n"
     "maximize(x(1) + x(2) + 2*x(3))\nwriteln(getobjval)\n"
     "delcell(L(1))\nmaximize(x(1) + x(2) + 2*x(3))\nwriteln(getobjval)", [10, 12]),
    ("logical entry", "  L: dynamic array(1..1) of logctr\n",
     "L(1) := (x(1) <= 1) or (x(2) <= 1)\nmaximize(x(1) + x(2))\nwriteln(getobjval)\n"
     "delcell(L(1))\nmaximize(x(1) + x(2))\nwriteln(getobjval)", [6, 10]),
    ("nlctr entry", "  Q: dynamic array(1..1) of nlctr\n",
     "Q(1) := x(1)^2 + x(2)^2 <= 2\nmaximize(x(1) + x(2))\nwriteln(strfmt(getobjval, 0, 4))\n"
     "delcell(Q(1))\nmaximize(x(1) + x(2))\nwriteln(getobjval)", [2, 10]),
    ("entry dropped by an array assignment", "  R, S: dynamic array(1..2) of linctr\n",
     "R(1) := x(1) + x(2) <= 1\nS(2) := x(1) <= 4\nmaximize(x(1) + x(2))\nwriteln(getobjval)\n"
     "R := S\nmaximize(x(1) + x(2))\nwriteln(getobjval)", [1, 9]),
    ("logical entry dropped by an array assignment",
     "  L, M: dynamic array(1..2) of logctr\n",
     "x(3) is_binary\nL(1) := indicator(1, x(3), x(1) + x(2) <= 1)\n"
     "M(2) := indicator(1, x(3), x(1) <= 4)\nmaximize(x(1) + x(2) + 2*x(3))\nwriteln(getobjval)\n"
     "L := M\nmaximize(x(1) + x(2) + 2*x(3))\nwriteln(getobjval)", [10, 11]),
    ("another problem", "  R: dynamic array(1..1) of linctr\n  P: mpproblem\n",
     "with P do\n  forall(j in 1..3) x(j) <= 5\n  R(1) := x(1) + x(2) <= 1\n  maximize(x(1) + x(2))\n  writeln(getobjval)\nend-do\n"
     "delcell(R(1))\nwith P do\n  maximize(x(1) + x(2))\n  writeln(getobjval)\nend-do\n"
     "maximize(x(1) + x(2))\nwriteln(getobjval)", [1, 10, 10]),
]


def lp_text(rows, objective):
    text = "Maximize\n obj: " + objective + "\nSubject To\n"
    text += "".join(" c%d: %s\n" % (k, r) for k, r in enumerate(rows)) or " c0: 0 x1 >= 0\n"
    return text + "Bounds\n" + "".join(" 0 <= x%d <= 5\n" % j for j in (1, 2, 3)) + "End\n"


def case_delcell(workdir):
    fails = Failures()
    for what, decls, body, want in DELCELL_CASES:
        uses = ("vltrns", "auxpak") if " or " in body else ("vltrns", "vlnl") if "nlctr" in decls \
            else ("vltrns",)
        out, err, rc = run_vorla(workdir, "d", delcell_model(decls, body, None, uses))
        got = [float(v) for v in out.split()]
        fails.check(rc == 0 and len(got) == len(want) and
                    all(abs(g - w) <= 1e-4 for g, w in zip(got, want)),
                    "delcell %s: got %s, want %s %s" % (what, got, want, err))
    rng = random.Random(int(os.environ.get("EXPORT_SEED", "9803")))
    for k in range(int(os.environ.get("DELCELL_MODELS", "40"))):
        point = {j: rng.randint(0, 5) for j in (1, 2, 3)}
        rows = [random_row(rng, 3, point) for _ in range(rng.randint(2, 4))]
        gone = set(rng.sample(range(len(rows)), rng.randint(1, len(rows))))
        objective = " + ".join("%d*x(%d)" % (rng.randint(-2, 4), j) for j in (1, 2, 3))
        solve_first = rng.random() < 0.5
        body = "".join("R(%d) := %s\n" % (i + 1, r) for i, r in enumerate(rows))
        if solve_first:
            body += "maximize(%s)\n" % objective
        body += "".join("delcell(R(%d))\n" % (i + 1) for i in sorted(gone))
        body += "maximize(%s)\nwriteln(getprobstat, \" \", getobjval)" % objective
        decls = "  R: dynamic array(1..%d) of linctr\n" % len(rows)
        out, err, _ = run_vorla(workdir, "d", delcell_model(decls, body, None))
        kept = [r for i, r in enumerate(rows) if i not in gone]
        lp = os.path.join(workdir, "kept.lp")
        with open(lp, "w") as f:
            f.write(lp_text([r.replace("*x(", " x").replace(")", "") for r in kept],
                            objective.replace("*x(", " x").replace(")", "")))
        want = cbc_optimum(lp, False)
        f = out.split()
        got = float(f[1]) if len(f) >= 2 and f[0] == "2" else None
        fails.near(got, want, "delcell model %d (solved first: %s, deleted %s of %s)"
                   % (k, solve_first, sorted(gone), rows))
    return fails


def main():
    case = sys.argv[1] if len(sys.argv) > 1 else "export"
    if not shutil.which("cbc"):
        print("the cbc command line is missing (scripts/install-deps installs it)")
        return 1
    with tempfile.TemporaryDirectory(prefix="exportrt") as workdir:
        fails = {"export": case_export, "random": case_random, "delcell": case_delcell}[case](workdir)
    for f in fails.items:
        print("FAIL", f)
    print("%s: %d failure(s)" % (case, len(fails.items)))
    return 1 if fails.items else 0


if __name__ == "__main__":
    sys.exit(main())
