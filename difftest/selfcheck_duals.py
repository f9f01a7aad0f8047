"""The tester's own test of its judges of duals and ranges (duals.py,
ranging.py): an LP whose duals, reduced costs and ranges are worked out
by hand, judged right as printed and wrong when perturbed on purpose.

    min -x1 - 2 x2,  0 <= x1 <= 4,  x2 >= 0
    R(1): x1 + x2 <= 5,  R(2): -x1 + x2 <= 1

is optimal at (2, 3), objective -8, duals -1.5 and -0.5, reduced costs 0;
non-degenerate both ways. The cost of x1 ranges over [-2, 2], that of x2
over [-inf, -1]; the right-hand side of R(1) over [1, 9], of R(2) over
[-3, 5], which are the rows' activity ranges too (both at their limits).
Maximised (max x1 + 2 x2) the duals and the cost ranges change sign.
A small QP (qp_faults) has reduced costs that are the objective's rates.
"""
import duals
import oracle
import ranging
from duals import DualSolve, RowSpec
from model import Col, Objective, Model, Row


def lp(sense):
    s = 1 if sense == "min" else -1
    m = Model([Col("C", 0, 4), Col("C", 0, None)], [Row({0: 1, 1: 1}, "<=", 5), Row({0: -1, 1: 1}, "<=", 1)],
              Objective(sense, {0: -s, 1: -2 * s}))
    return m, DualSolve(m, [RowSpec("R(1)", m.rows[0]), RowSpec("R(2)", m.rows[1])])


def printed(sense, change=None):
    """What a right answer prints, with one line changed: change is (line
    number, word number, new word)."""
    s = 1 if sense == "min" else -1
    lines = ["CONST 2 6 8 4 10", "SOLVE 0 2 %d 0 0" % (-8 * s), "X 0 1 2", "X 0 2 3",
             "DROW 0 0 %g 0 5" % (-1.5 * s), "DROW 0 1 %g 0 1" % (-0.5 * s), "DCOL 0 1 0", "DCOL 0 2 0",
             "SRC 0 1 %s" % ("-2 2" if s > 0 else "-2 2"),
             "SRC 0 2 %s" % ("-1e+20 -1" if s > 0 else "1 1e+20"),
             "GRC 0 1 2 2 0 0 2 -2", "GRC 0 2 3 3 0 0 %s" % ("-1 -1e+20" if s > 0 else "1e+20 1"),
             "SRR 0 0 1 9", "GRR 0 0 9 1 %g %g" % (-1.5 * s, 1.5 * s),
             "SRR 0 1 -3 5", "GRR 0 1 5 -3 %g %g" % (-0.5 * s, 0.5 * s)]
    if change:
        line, word, new = change
        words = lines[line].split()
        words[word] = new
        lines[line] = " ".join(words)
    return "\n".join(lines) + "\n"


class Case:
    def __init__(self, spec):
        self.duals, self.ranging = {0: spec}, {0: spec}


def judged(m, spec, text, ranges=True):
    """The faults the judges find in text, the printed answer of m."""
    case = Case(spec)
    if not ranges:
        case.ranging = {}
    verdict = {0: oracle.solve(m)}
    return duals.check_case(case, verdict, text) + ranging.check_case(case, verdict, text)


def faults(sense, change=None):
    m, spec = lp(sense)
    return judged(m, spec, printed(sense, change))


def qp_faults(rc1="-2", rc2="1"):
    """min x1^2 - 4 x1 + x2, 0 <= x1 <= 1, 0 <= x2 <= 3, R(1): x1 + x2 <= 3:
    optimal at (1, 0), objective -3, the row off its limit; the reduced
    costs are the objective's rates there, -2 and 1."""
    m = Model([Col("C", 0, 1), Col("C", 0, 3)], [Row({0: 1, 1: 1}, "<=", 3)],
              Objective("min", {0: -4, 1: 1}, {(0, 0): 1}))
    spec = DualSolve(m, [RowSpec("R(1)", m.rows[0])])
    text = "CONST 2 6 8 4 10\nSOLVE 0 2 -3 0 0\nX 0 1 1\nX 0 2 0\nDROW 0 0 0 2 1\n" \
        "DCOL 0 1 %s\nDCOL 0 2 %s\n" % (rc1, rc2)
    return judged(m, spec, text, ranges=False)


# (what, line, word, new word): each must be caught, minimising and maximising
# (the words are the minimisation's; a sign flips for max where it says so)
MUTATIONS = [
    ("a dual of the wrong sign", 4, 3, "1.5"),
    ("a dual moved (the reduced costs no longer its cost less the duals' price)", 5, 3, "-0.25"),
    ("a slack off", 4, 4, "1"),
    ("an activity off", 5, 5, "2"),
    ("a reduced cost off", 6, 3, "0.5"),
    ("a cost range too narrow", 8, 4, "1"),
    ("a cost range too wide", 8, 4, "3"),
    ("a cost range that ends short of infinity", 9, 3, "-5"),   # word 4 when maximising
    ("a right-hand side range too narrow", 12, 4, "8"),
    ("a right-hand side range too wide", 14, 3, "-4"),
    ("a row's activity range too wide", 13, 3, "10"),
    ("a row's unit cost off", 15, 5, "0.25"),
    ("getrange's cost range too narrow", 10, 7, "1"),
]


def mirrored(sense, line, word, new):
    """The mutation for the maximisation: numbers that are duals, reduced
    costs or cost ends change sign."""
    # x1's cost range [-2, 2] (lines 8 and 10) is its own mirror
    if sense == "min" or line not in (4, 5, 6, 9, 15):
        return new
    return "%g" % -float(new)


def free_faults():
    """min 4 x1 - 2 x3, x2 free, -1 <= x3 <= 5, R(1): 3 x1 - 3 x2 + x3 >= 5,
    optimal at (0, 0, 5) with dual 0 on a basis that keeps x2 off it at 0:
    x2's cost range [0, 0] is that basis's (the point stays optimal
    beyond it, on another basis), and must not be judged wrong."""
    m = Model([Col("C", 0, None), Col("C", None, None), Col("C", -1, 5)], [Row({0: 3, 1: -3, 2: 1}, ">=", 5)],
              Objective("min", {0: 4, 2: -2}))
    spec = DualSolve(m, [RowSpec("R(1)", m.rows[0])])
    text = "CONST 2 6 8 4 10\nSOLVE 0 2 -10 0 0\nX 0 1 0\nX 0 2 0\nX 0 3 5\nDROW 0 0 0 0 5\n" \
        "DCOL 0 1 4\nDCOL 0 2 0\nDCOL 0 3 -2\nSRC 0 1 0 1e+20\nSRC 0 2 0 0\nSRC 0 3 -1e+20 0\n" \
        "GRC 0 1 1.6666666666666667 0 4 -4 1e+20 0\nGRC 0 2 0 0 0 0 0 0\nGRC 0 3 5 -1e+20 -2 2 0 -1e+20\n" \
        "SRR 0 0 -1e+20 5\nGRR 0 0 5 5 0 0\n"
    return judged(m, spec, text)


def failures():
    out = []
    if free_faults():
        out.append("ranges judge: a free column kept off the basis at 0 judged wrong: %r" % free_faults())
    if qp_faults():
        out.append("duals judge (QP): a right answer judged wrong: %r" % qp_faults())
    if not qp_faults(rc1="0") or not qp_faults(rc2="-1"):
        out.append("duals judge (QP): a reduced cost that is not the objective's rate not caught")
    for sense in ("min", "max"):
        right = faults(sense)
        if right:
            out.append("duals judge (%s): a right answer judged wrong: %r" % (sense, right))
        for what, line, word, new in MUTATIONS:
            if sense == "max" and line == 9:
                word = 4                    # x2's cost range is [1, inf] when maximising
            if not faults(sense, (line, word, mirrored(sense, line, word, new))):
                out.append("duals judge (%s): %s not caught" % (sense, what))
    return out
