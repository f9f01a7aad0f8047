"""The tester's own picture of a model: columns with their kinds and
bounds, linear and quadratic rows, special ordered sets, indicators,
logical trees and the objective, with the exact arithmetic that judges a
point against them. Nothing here knows the project's code: the generator
builds these records, the model writer and the twin-file writer print
them, and the oracles read them.
"""
KINDS = ("C", "I", "B", "SC", "SI", "PI")   # continuous, integer, binary, semi-continuous, semi-integer, partial-integer
SENSES = ("<=", ">=", "=")


class Col:
    """A column; lb None is minus infinity, ub None plus infinity. SC, SI and
    PI columns carry their limit (the semi kinds' threshold, the partial
    integer's integer range end)."""
    def __init__(self, kind="C", lb=0, ub=None, limit=None):
        self.kind, self.lb, self.ub, self.limit = kind, lb, ub, limit

    def copy(self):
        return Col(self.kind, self.lb, self.ub, self.limit)


class Row:
    """sum lin[j] x_j + sum quad[(i, j)] x_i x_j  sense  rhs."""
    def __init__(self, lin, sense, rhs, quad=None):
        self.lin, self.sense, self.rhs = dict(lin), sense, rhs
        self.quad = dict(quad or {})

    def columns(self):
        cols = set(self.lin)
        for i, j in self.quad:
            cols.update((i, j))
        return cols

    def activity(self, x):
        return (sum(c * x[j] for j, c in self.lin.items()) +
                sum(c * x[i] * x[j] for (i, j), c in self.quad.items()))

    def holds(self, x, tol=0):
        a = self.activity(x)
        if self.sense == "<=":
            return a <= self.rhs + tol
        if self.sense == ">=":
            return a >= self.rhs - tol
        return abs(a - self.rhs) <= tol


class Sos:
    """A special ordered set of type 1 or 2: members (column, weight) in
    increasing order of weight."""
    def __init__(self, kind, members):
        self.kind = kind
        self.members = sorted(members, key=lambda m: m[1])

    def supports(self):
        """Every set of members that may be non-zero together."""
        cols = [j for j, _ in self.members]
        if self.kind == 1:
            return [()] + [(j,) for j in cols]
        return [()] + [(j,) for j in cols] + [tuple(cols[k:k + 2]) for k in range(len(cols) - 1)]

    def holds(self, x, tol=0):
        nz = [k for k, (j, _) in enumerate(self.members) if abs(x[j]) > tol]
        if self.kind == 1:
            return len(nz) <= 1
        return len(nz) <= 1 or (len(nz) == 2 and nz[1] == nz[0] + 1)


class Indicator:
    """indicator(sign, b, row): the row holds when b is 1 (sign 1) or 0 (sign -1)."""
    def __init__(self, sign, b, row):
        self.sign, self.b, self.row = sign, b, row

    def active(self, x):
        on = round(x[self.b]) == 1
        return on if self.sign == 1 else not on


# Logical trees: ("leaf", Row), ("not", A), and ("and" | "or" | "xor" | "implies", A, B).
def truth(tree, x, tol=0):
    op = tree[0]
    if op == "leaf":
        return tree[1].holds(x, tol)
    if op == "not":
        return not truth(tree[1], x, tol)
    a, b = truth(tree[1], x, tol), truth(tree[2], x, tol)
    return {"and": a and b, "or": a or b, "xor": a != b, "implies": (not a) or b}[op]


def leaves(tree):
    if tree[0] == "leaf":
        return [tree[1]]
    return [r for t in tree[1:] for r in leaves(t)]


class Objective:
    def __init__(self, sense, lin, quad=None, const=0):
        self.sense, self.lin, self.quad, self.const = sense, dict(lin), dict(quad or {}), const

    def value(self, x):
        return (self.const + sum(c * x[j] for j, c in self.lin.items()) +
                sum(c * x[i] * x[j] for (i, j), c in self.quad.items()))


class Model:
    def __init__(self, cols, rows=(), obj=None, sos=(), indicators=(), logic=()):
        self.cols = list(cols)
        self.rows = list(rows)
        self.obj = obj or Objective("min", {})
        self.sos = list(sos)
        self.indicators = list(indicators)
        self.logic = list(logic)

    def copy(self):
        return Model([c.copy() for c in self.cols], list(self.rows), self.obj,
                     list(self.sos), list(self.indicators), list(self.logic))

    def features(self):
        """The feature names of this model, for the counts per combination."""
        f = set()
        kinds = {c.kind for c in self.cols}
        f.update(k for k in ("SC", "SI", "PI") if k in kinds)
        if kinds & {"I", "B", "SI", "PI"} or self.sos or self.indicators or self.logic:
            f.add("mip")
        if self.obj.quad:
            f.add("qobj")
        if any(r.quad for r in self.rows):
            f.add("qrow")
        if self.sos:
            f.update("sos%d" % s.kind for s in self.sos)
        if self.indicators:
            f.add("indicator")
        if self.logic:
            f.add("logic")
        if not f:
            f.add("lp")
        return f

