#!/usr/bin/env python3
"""The tester's own test: its oracles on models whose verdicts are known
(published by hand, each a trap an oracle fell into before), the two
oracles against each other on generated models, and the judge on answers
perturbed on purpose, which it must catch. Runs without vorla.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check    # noqa: E402
import gen      # noqa: E402
import oracle   # noqa: E402
import selfcheck_duals   # noqa: E402
import twin     # noqa: E402
import vrl      # noqa: E402
from model import Col, Row, Sos, Indicator, Objective, Model   # noqa: E402

failures = []


def expect(what, got, status, value=None):
    ok = got.status == status and (value is None or abs(float(got.obj) - value) <= 1e-9 * max(1, abs(value)))
    if not ok:
        failures.append("%s: %r, want %s %s" % (what, got, status, "" if value is None else value))


def leaf(lin, sense, rhs):
    return ("leaf", Row(lin, sense, rhs))


def known_models():
    C, I = (lambda lb=0, ub=None: Col("C", lb, ub)), (lambda lb, ub: Col("I", lb, ub))
    return [
        ("implication over bounds, quadratic objective (optimum 121 at x2 = 11)",
         Model([I(0, 1), I(0, 12)], [], Objective("min", {}, {(1, 1): 1}),
               logic=[("implies", leaf({1: 1}, "<=", 10), leaf({0: 1}, ">=", 7))]), "OPT", 121),
        ("two columns, one integer (-2.5 at (3.5, 1))",
         Model([C(0, 4), I(0, 2)], [Row({0: -2, 1: 3}, ">=", -4)], Objective("min", {0: -1, 1: 1})), "OPT", -2.5),
        ("a negative lower bound on an integer (0 at the origin)",
         Model([I(-2, 5), I(0, 5), Col("B", 0, 1)], [Row({0: -1, 1: -3}, ">=", 0), Row({0: -3, 1: -3, 2: -3}, "<=", 1)],
               Objective("min", {0: 2, 1: 3, 2: 4})), "OPT", 0),
        ("the improving column in no row: unbounded",
         Model([C(), C(), C()], [Row({0: 1, 1: 3}, ">=", 1)], Objective("max", {2: 1})), "UNB"),
        ("a free column with an upper bound in a <= row: unbounded",
         Model([C(0, 1), C(None, 2)], [Row({0: -2, 1: 3}, "<=", 8)], Objective("max", {0: -4, 1: -2})), "UNB"),
        ("infeasible, with a column that would improve without limit (glpsol's simplex "
         "reports no dual feasible solution first)",
         Model([C(None, 2), C(None), C(), C(0, 4)],
               [Row({0: -2, 1: -1, 3: 2}, "<=", 7), Row({1: -1, 3: -3}, "=", 3), Row({0: -2, 1: -3, 3: -1}, "<=", 2)],
               Objective("max", {0: 4, 1: -5, 2: 1, 3: -3}, const=-1)), "INF"),
        ("integer-infeasible with an unbounded relaxation: infeasible",
         Model([I(0, 3), I(0, 3), C()], [Row({0: 2, 1: 2}, "=", 3)], Objective("max", {2: 1})), "INF"),
        ("parallel equality rows that agree",
         Model([C(0, 5), C(0, 5)], [Row({0: 1, 1: 1}, "=", 2), Row({0: 2, 1: 2}, "=", 4)],
               Objective("max", {0: 1})), "OPT", 2),
        ("parallel equality rows that agree, quadratic objective",
         Model([C(0, 5), C(0, 5)], [Row({0: 1, 1: 1}, "=", 2), Row({0: 2, 1: 2}, "=", 4)],
               Objective("min", {}, {(0, 0): 1, (1, 1): 1})), "OPT", 2),
        ("parallel equality rows that contradict, quadratic objective",
         Model([C(0, 5), C(0, 5)], [Row({0: 1, 1: 1}, "=", 2), Row({0: 2, 1: 2}, "=", 5)],
               Objective("min", {}, {(0, 0): 1, (1, 1): 1})), "INF"),
        ("a convex QP over a box (-6 at (2, 1))",
         Model([C(0, 6), C(-2, 1)], [Row({0: -3, 1: -2}, "<=", 0)],
               Objective("min", {0: -4, 1: -3}, {(0, 0): 1, (1, 1): 1})), "OPT", -6),
        ("semi-continuous, partial integer and semi-integer columns in one row (-2)",
         Model([Col("SC", 0, 7, 3), Col("PI", 0, 7, 3), Col("SI", 0, 7, 2)], [Row({0: 1, 1: 1, 2: 1}, "<=", 2.5)],
               Objective("min", {0: -1, 1: -1, 2: -1})), "OPT", -2),
        ("an SOS1 with no feasible support",
         Model([C(), I(0, 1), C(0, 2), I(0, 9)],
               [Row({0: -1, 1: 3, 3: -2}, "<=", -1), Row({1: -2, 2: 1, 3: -1}, "=", -2),
                Row({0: -2, 2: 2, 3: -2}, ">=", -2)],
               Objective("max", {0: 3, 1: 3, 2: -2, 3: 4}), sos=[Sos(1, [(0, 4), (2, 3), (3, 5)]),
                                                                  Sos(1, [(2, 9), (3, 8)])]), "INF"),
        ("an SOS2: only neighbours together (weights order the members)",
         Model([C(0, 1), C(0, 1), C(0, 1)], [], Objective("max", {0: 1, 1: 1, 2: 1}),
               sos=[Sos(2, [(0, 1), (1, 3), (2, 2)])]), "OPT", 2),
        ("an indicator with an equality row",
         Model([Col("B", 0, 1), C(0, 5), C(0, 5)], [], Objective("max", {0: 1, 1: 1, 2: 1}),
               indicators=[Indicator(1, 0, Row({1: 1, 2: 1}, "=", 2))]), "OPT", 10),
        ("an indicator on 0 (sign -1)",
         Model([Col("B", 0, 1), C(0, 5)], [], Objective("max", {0: -3, 1: 1}),
               indicators=[Indicator(-1, 0, Row({1: 1}, "<=", 1))]), "OPT", 2),
    ]


def known(start):
    """The known model whose description starts so."""
    return next(m for what, m, *_ in known_models() if what.startswith(start))


def check_known():
    for what, m, status, *value in known_models():
        expect(what, oracle.solve(m), status, value[0] if value else None)
        t = twin.glpsol_verdict(m)
        if t is not None and (t[0] != status or (value and abs(t[1] - value[0]) > 1e-6)):
            failures.append("%s: glpsol on the twin says %r" % (what, t))


def check_oracles_agree(per_class=25):
    """The enumeration and glpsol on the whole-model twin, on generated models."""
    for cls in ("lp", "mip", "semi", "sos", "indicator", "indicator_eq", "status"):
        for seed in range(1, per_class + 1):
            case = gen.Case(cls, seed)
            case.rng = random.Random("self-%s-%d" % (cls, seed))
            m = gen.GENERATORS[cls](case, case.rng)[0]
            t = twin.glpsol_verdict(m)
            if t is None:
                continue
            v = oracle.solve(m)
            if t[0] != v.status or (v.status == "OPT" and not check.close(t[1], float(v.obj))):
                failures.append("%s seed %d: enumeration %r, glpsol on the twin %r" % (cls, seed, v, t))


def optimal_points(count=40):
    """Generated models whose optimum the enumeration gives as a point."""
    found = []
    seed = 0
    while len(found) < count and seed < 2000:
        seed += 1
        cls = ("logic", "qp_logic", "mip", "semi", "indicator")[seed % 5]
        case = gen.Case(cls, seed)
        case.rng = random.Random("mut-%d" % seed)
        if cls in ("logic", "qp_logic"):
            case.use("auxpak")
        m = gen.GENERATORS[cls](case, case.rng)[0]
        v = oracle.solve(m)
        if v.status == "OPT" and all(isinstance(p, int) for p in v.point):
            found.append((m, v))
    return found


def answer(status, obj, x, bound=None):
    return vrl.Solve(status, obj, obj if bound is None else bound, 1, dict(enumerate(x)))


def check_mutations():
    """The oracle's own answer passes; each perturbed answer is caught."""
    points = optimal_points()
    if len(points) < 30:
        failures.append("only %d optimal models for the mutation check" % len(points))
    for m, v in points:
        x = [float(p) for p in v.point]
        obj = float(v.obj)
        if check.judge(m, v, answer("OPT", obj, x)):
            failures.append("the oracle's own answer is judged wrong: %s" % check.judge(m, v, answer("OPT", obj, x)))
        if not check.judge(m, v, answer("OPT", obj + 1, x)):
            failures.append("objective + 1 not caught")
        if "mip" in m.features() and not check.judge(m, v, answer("OPT", obj, x, obj - 1)):
            failures.append("an optimal search's bound 1 off the optimum not caught")
        for wrong in ("INF", "UNB"):
            if not check.judge(m, v, answer(wrong, obj, x)):
                failures.append("status %s not caught" % wrong)
        for j in range(len(x)):
            moved = list(x)
            moved[j] += 0.5
            faults = check.judge(m, v, answer("OPT", float(m.obj.value(moved)), moved))
            still = not check.point_faults(m, moved) and check.close(float(m.obj.value(moved)), obj)
            if not faults and not still:
                failures.append("column %d moved by 0.5 not caught" % (j + 1))
        # an integer column off its integers is caught by the point alone,
        # even when the optimum agrees with the answer's objective
        for j, c in enumerate(m.cols):
            if c.kind in ("I", "B", "SI"):
                moved = list(x)
                moved[j] += 0.5
                own = float(m.obj.value(moved))
                if not check.judge(m, oracle.Verdict("OPT", own), answer("OPT", own, moved)):
                    failures.append("x(%d) = %g (not integral) not caught" % (j + 1, moved[j]))
    # broken conditions are caught by the point alone (the verdict told the answer's objective)
    for what, m, x in (("the implication broken at x2 = 10", known("implication over bounds"), [0, 10]),
                       ("a row broken", known("two columns, one integer"), [4, 0]),
                       ("an SOS2 with two members apart", known("an SOS2"), [1, 1, 0]),
                       ("an indicator row broken", known("an indicator with an equality"), [1, 5, 5]),
                       ("a semi-continuous column below its limit", known("semi-continuous"), [1, 0, 0])):
        own = float(m.obj.value(x))
        if not check.judge(m, oracle.Verdict("OPT", own), answer("OPT", own, x)):
            failures.append(what + ": not caught")


def check_file_reader():
    """glpsol's verdict on a problem file: an integer-infeasible MIP whose
    relaxation is feasible (glpsol writes a report with an objective of 0
    and the status INTEGER EMPTY) is infeasible."""
    import tempfile
    import roundtrip
    work = tempfile.mkdtemp(prefix="difftest-self-")
    path = os.path.join(work, "p.lp")
    with open(path, "w") as f:
        f.write("Minimize\n obj: - 4 x1 + x2\nSubject To\n c1: - 2 x1 - 3 x2 = 2\n"
                "Bounds\n 0 <= x1 <= 4\n -1 <= x2 <= 3\nGeneral\n x1\n x2\nEnd\n")
    got = roundtrip.glpsol_file(path, "--lp", False)
    if got[0] != "INF":
        failures.append("an integer-infeasible MIP file: glpsol's verdict read as %r" % (got,))
    # glpsol's presolver reports "no dual feasible solution" on a problem
    # that is infeasible and has a column improving without limit
    for name, maximise, text in (
            ("infeasible with an unbounded ray (maximise)", True,
             "Maximize\n -5 x1 + 3 x2 - 2 x3\nSubject To\n r1: -2 x1 - 2 x3 >= -2\n"
             " r2: 3 x1 + 2 x3 >= 8\nBounds\n x1 <= 6\n -1 <= x2\n -3 <= x3 <= 1\nEnd\n"),
            ("infeasible with an unbounded ray (minimise, MIP)", False,
             "Minimize\n obj: - x3\nSubject To\n r1: x1 + x2 >= 5\nBounds\n x1 <= 2\n x2 <= 2\n"
             "General\n x1\nEnd\n"),
            ("unbounded and feasible", True,
             "Maximize\n x1 + x2\nSubject To\n r1: x1 - x2 <= 1\nEnd\n"),
            # glpsol's MIP search stops at an unbounded relaxation, which
            # says nothing of the integer points
            ("infeasible in integers with an unbounded relaxation", False,
             "Minimize\n obj: - 2 x1 + 2 x4\nSubject To\n r1: 2 x1 - 2 x2 = 1\nBounds\n x1 <= 1\n"
             " x2 <= 1\n -inf <= x4 <= 2\nGeneral\n x1\n x2\nEnd\n"),
            ("unbounded in integers", False,
             "Minimize\n obj: - 2 x1 + 2 x4\nSubject To\n r1: 2 x1 - 2 x2 = 0\nBounds\n x1 <= 1\n"
             " x2 <= 1\n -inf <= x4 <= 2\nGeneral\n x1\n x2\nEnd\n")):
        with open(path, "w") as f:
            f.write(text)
        got = roundtrip.glpsol_file(path, "--lp", maximise)
        want = "UNB" if name.startswith("unbounded") else "INF"
        if got[0] != want:
            failures.append("%s: glpsol's verdict read as %r, want %s" % (name, got, want))
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)


def check_read_backs():
    """The judge of files the optimizer read back: the oracle's optimum
    passes; an objective 1 off, a wrong status, a search stopped short and
    a file with no READ line are caught, in the optimizer's statuses and
    in what the model reads (getprobstat and getobjval, such as an
    objective left at 0 while the optimizer's is right)."""
    import cases
    import roundtrip
    case = cases.make("export_wide", 1)
    k, name, m = case.readback[0]
    v = oracle.solve(m)
    value = float(v.obj) if v.status == "OPT" else 0
    mip = {"OPT": 6, "INF": 5, "UNB": 7}[v.status]
    word = {"OPT": 2, "INF": 6, "UNB": 8}
    def faults(mipstatus, obj, lpstatus=1, lines=None, model=None):
        status, got = model if model else (word.get(v.status), obj)
        text = lines if lines is not None else "CONST 2 6 8 4 10\nREAD %d %d %r %d %r %d %r\n" % (
            k, status, got, mipstatus, obj, lpstatus, obj)
        return [f for f in roundtrip.check_readbacks(case, text) if f.startswith(name + " ") or
                f.startswith(name + ":")]
    if faults(mip, value):
        failures.append("read back: the oracle's verdict judged wrong: %r" % faults(mip, value))
    if v.status == "OPT" and not faults(mip, value + 1):
        failures.append("read back: an objective 1 off not caught")
    if not faults(5 if v.status != "INF" else 6, value):
        failures.append("read back: a wrong status not caught")
    if not faults(4, value):
        failures.append("read back: a search stopped short (MIP status 4) not caught")
    if not faults(0, 0, lines=""):
        failures.append("read back: a file without result not caught")
    if v.status == "OPT" and value != 0 and not faults(mip, value, model=(2, 0.0)):
        failures.append("read back: the model's objective 0 beside the optimizer's optimum not caught")
    if not faults(mip, value, model=(4, value)):
        failures.append("read back: the model's status stopped beside the optimizer's verdict not caught")


def check_analyses():
    """The judges of IIS and repairs on answers known by hand: x0 + x1 >= 5
    with x0, x1 <= 2 is one IIS of the row and both upper bounds (an IIS
    short of a member, or padded with a row, is caught); its least repair
    moving only the row (preference 1) is 1, moving the bounds too
    (preference 2, cost 1/2 a unit) is 0.5, and a point moving a side
    with no preference, or moving more than the least, is caught."""
    import iis
    import repair
    m = Model([Col("C", 0, 2), Col("C", 0, 2)], [Row({0: 1, 1: 1}, ">=", 5), Row({0: 1, 1: -1}, "<=", 9)],
              Objective("min", {0: 1}))
    def listed(rows, cols):
        d = iis.Iis(sum(1 for c in cols.values() if c), sum(1 for c in rows.values() if c))
        d.rows = {k: (code > 0, code) for k, code in rows.items()}
        d.cols = {j: (code > 0, code) for j, code in cols.items()}
        return d
    for what, d, right in (("the IIS", listed({0: 1, 1: 0}, {0: 2, 1: 2}), True),
                           ("short of a bound", listed({0: 1, 1: 0}, {0: 2, 1: 0}), False),
                           ("padded with a row", listed({0: 1, 1: 2}, {0: 2, 1: 2}), False),
                           ("the wrong side of the row", listed({0: 2, 1: 0}, {0: 2, 1: 2}), False)):
        faults, _ = iis.judge_one_iis(m, 1, d)
        if right == bool(faults):
            failures.append("IIS judge, %s: %r" % (what, faults))
    for prefs, least in ((((0, 1), (0, 0)), 1), (((0, 1), (2, 2)), 0.5)):
        rep = repair.Repair([prefs[0], (0, 0)], [prefs[1]] * 2, "n", 0)
        got = repair.repair_verdict(m, rep)
        if got[0] != 0 or abs(got[1] - least) > 1e-9:
            failures.append("repair oracle, preferences %r: %r, want %s" % (prefs, got, least))
    rep = repair.Repair([(0, 1), (0, 0)], [(0, 0)] * 2, "n", 0)
    for x, right in (([2, 2], True), ([2, 3], False), ([1, 2], True)):
        faults, total = repair.repair_point_faults(m, rep, x, {})
        if right == bool(faults) and right:
            failures.append("repair judge, point %r: %r" % (x, faults))
        if not right and not faults:
            failures.append("repair judge, point %r breaking a bound with no preference passed" % x)
    if abs(repair.repair_point_faults(m, rep, [1, 2], {})[1] - 2) > 1e-9:
        failures.append("repair judge: the weighted violation of (1, 2) is 2")
    # one preference per kind moves indicator rows too: x0 = -1, the row
    # x0 >= 0 on when y = 0, 2 x0 >= 2 (least repair 8 at preference 0.5);
    # max -5 x0 - 4 y within 12 moves the indicator row by 1 for y = 0 (5)
    m = Model([Col("C", -1, -1), Col("B", 0, 1)], [Row({0: 2}, ">=", 2)], Objective("max", {0: -5, 1: -4}),
              indicators=[Indicator(-1, 1, Row({0: 1}, ">=", 0))])
    for what, indicators, best in (("its rows alone", (0, 0), 1), ("indicator rows too", (0, 0.5), 5)):
        got = repair.repair_verdict(m, repair.Repair([(0, 0.5)], [(0, 0)] * 2, "o", 0.5, True, indicators))
        if got[:2] != (0, 8) or abs(got[2] - best) > 1e-6:
            failures.append("repair oracle, preferences of %s: %r, want least 8, best %s" % (what, got, best))


def main():
    check_analyses()
    check_read_backs()
    check_file_reader()
    check_known()
    check_oracles_agree()
    check_mutations()
    failures.extend(selfcheck_duals.failures())
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
