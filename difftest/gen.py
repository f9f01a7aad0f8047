"""The seeded generator: one function per feature class, each making from
a random.Random a small case (the model file's statements and, for each
solve, the model the oracle is to solve). Models are small on purpose:
integer domains of a few values so that enumeration is exact and fast,
integer coefficients so that logical leaves over integer columns are
decided exactly. Rows are often made to hold at a random reference point
so that about half the models are feasible.
"""
import random

import vrl
from model import Col, Row, Sos, Indicator, Objective, Model


class Case:
    """A generated program: the modules it uses, its columns, the model
    file's body and, per solve number, the model the oracle solves."""
    def __init__(self, cls, seed):
        self.cls, self.seed = cls, seed
        self.uses = ["vltrns"]
        self.n = 0
        self.body = []
        self.arrays = {}
        self.params = []
        self.solves = {}          # k -> Model
        self.files = []           # (path, model it holds): problem files the program writes, read by a peer
        self.state = []           # (k, path): state files the program writes, read back
        self.readback = []        # (k, path, model it holds): problem files the optimizer reads back and solves
        self.nocols = []          # k: read back in place of the model's problem, whose columns it has none of
        self.stop = False         # solves may stop early (limits set)
        self.duals = {}           # k -> duals.DualSolve: solve k's duals, slacks and reduced costs printed
        self.ranging = {}         # k -> duals.DualSolve: solve k's sensitivity ranges printed
        self.judges = []          # judges of what else the program prints: (case, output) -> faults

    def use(self, module):
        if module not in self.uses:
            self.uses.append(module)

    def state_model(self, m, k):
        """States model m and solves it as solve number k."""
        self.body += vrl.problem_statements(m, self.rng, self.arrays)
        self.solve(m, k)

    def solve(self, m, k):
        """Solves the problem stated (model m for the oracle) as solve k."""
        if m.obj.quad:
            # through vlnl the objective is an nlctr, otherwise a qexp of vlquad
            kind = "nlctr" if "vlnl" in self.uses else "qexp"
            if kind == "qexp":
                self.use("vlquad")
            if "Obj: " + kind not in self.params:
                self.params.append("Obj: " + kind)
        self.body += vrl.objective(m) + vrl.report(k)
        self.solves[k] = m

    def text(self):
        return vrl.program(self.uses, self.n, self.body, self.arrays, self.params)


# ---- pieces ----

def int_column(rng, neg=False, top=4):
    lb = -rng.randint(1, 2) if neg and rng.random() < 0.4 else 0
    ub = rng.randint(max(lb, 0) + 1, top) if rng.random() < 0.9 else lb + rng.randint(0, 1)
    if rng.random() < 0.2:
        return Col("B", 0, 1)
    return Col("I", lb, ub)


def cont_column(rng, unbounded=0.3):
    r = rng.random()
    lb = None if r < 0.15 else (-rng.randint(1, 3) if r < 0.3 else 0)
    ub = None if rng.random() < unbounded else rng.randint(1, 6)
    if lb is not None and ub is not None and ub < lb:
        ub = lb
    if rng.random() < 0.05 and lb is not None:
        ub = lb                     # fixed
    return Col("C", lb, ub)


def reference(rng, cols):
    """A point inside the columns' domains (near 0 for infinite ones)."""
    p = []
    for c in cols:
        lo = c.lb if c.lb is not None else -3
        hi = c.ub if c.ub is not None else lo + 4
        if c.kind in ("SC", "SI") and rng.random() < 0.5:
            p.append(0)
        elif c.kind in ("SC", "SI"):
            p.append(rng.randint(c.limit, c.ub))
        else:
            p.append(rng.randint(lo, max(lo, hi)))
    return p


def random_row(rng, cols, support, point, senses=("<=", ">=", "="), coef=3, loose=0.75):
    """A row over the columns in support (two at least), held at point
    with a small slack most of the time."""
    lin = {}
    for j in support:
        c = 0
        while c == 0:
            c = rng.randint(-coef, coef)
        lin[j] = c
    sense = rng.choice(senses)
    act = sum(c * point[j] for j, c in lin.items())
    if rng.random() < loose:
        slack = rng.randint(0, 2)
        rhs = act if sense == "=" else act + slack if sense == "<=" else act - slack
    else:
        rhs = rng.randint(-4, 6)
    return Row(lin, sense, rhs)


def some(rng, n, k):
    return sorted(rng.sample(range(n), k))


def rows_for(rng, cols, point, count, senses=("<=", ">=", "="), cand=None):
    cand = list(range(len(cols))) if cand is None else cand
    out = []
    for _ in range(count):
        k = rng.randint(2, min(3, len(cand)))
        out.append(random_row(rng, cols, sorted(rng.sample(cand, k)), point, senses))
    return out


def linear_objective(rng, n, sense=None):
    lin = {j: rng.randint(-5, 5) for j in range(n)}
    return Objective(sense or rng.choice(("min", "max")), lin, const=rng.choice((0, 0, 0, rng.randint(-3, 3))))


def convex_quad(rng, cols, sense):
    """A separable convex (concave when maximised) quadratic part over
    cols with at most one cross term, kept definite."""
    quad = {}
    diag = {}
    for j in cols:
        diag[j] = rng.randint(1, 3)
        quad[(j, j)] = diag[j]
    if len(cols) >= 2 and rng.random() < 0.8:
        i, j = sorted(rng.sample(cols, 2))
        lim = int((4 * diag[i] * diag[j]) ** 0.5 - 1e-9)
        c = rng.randint(-lim, lim)
        if c:
            quad[(i, j)] = c
    if sense == "max":
        quad = {k: -v for k, v in quad.items()}
    return quad


def logic_tree(rng, cols, point, depth, ops=("and", "or", "xor", "implies", "not"), root=True):
    """A random logical tree over rows and bounds of the integer columns;
    its root is an operator (a lone leaf is a linear constraint)."""
    if depth == 0 or (not root and rng.random() < 0.25):
        k = 1 if rng.random() < 0.4 else rng.randint(2, min(3, len(cols)))
        sup = sorted(rng.sample(cols, k))
        if k == 1:
            j = sup[0]
            return ("leaf", Row({j: 1}, rng.choice(("<=", ">=", "=")), rng.randint(-1, 5)))
        return ("leaf", random_row(rng, None, sup, point, loose=0.5))
    op = rng.choice(ops)
    if op == "not":
        return ("not", logic_tree(rng, cols, point, depth - 1, ops, False))
    return (op, logic_tree(rng, cols, point, depth - 1, ops, False),
            logic_tree(rng, cols, point, depth - 1, ops, False))


# ---- the classes ----

def gen_lp(case, rng):
    n = rng.randint(2, 4)
    cols = [cont_column(rng) for _ in range(n)]
    p = reference(rng, cols)
    m = Model(cols, rows_for(rng, cols, p, rng.randint(1, 3)), linear_objective(rng, n))
    return [m]


def gen_mip(case, rng):
    n = rng.randint(2, 4)
    cols = [int_column(rng, neg=True) if rng.random() < 0.7 else cont_column(rng, 0.2) for _ in range(n)]
    p = reference(rng, cols)
    return [Model(cols, rows_for(rng, cols, p, rng.randint(1, 3)), linear_objective(rng, n))]


def gen_semi(case, rng):
    n = rng.randint(2, 4)
    cols = []
    for _ in range(n):
        kind = rng.choice(("SC", "SI", "PI", "I", "C"))
        if kind in ("SC", "SI", "PI"):
            limit = rng.randint(1, 3)
            cols.append(Col(kind, 0, limit + rng.randint(0, 3), limit))
        elif kind == "I":
            cols.append(int_column(rng))
        else:
            cols.append(cont_column(rng, 0.1))
    p = reference(rng, cols)
    return [Model(cols, rows_for(rng, cols, p, rng.randint(1, 3)), linear_objective(rng, n))]


def gen_sos(case, rng):
    n = rng.randint(3, 4)
    cols = [Col("I", 0, rng.randint(1, 3)) if rng.random() < 0.4 else Col("C", 0, rng.randint(1, 4))
            for _ in range(n)]
    p = reference(rng, cols)
    sets = []
    for _ in range(rng.randint(1, 2)):
        mem = some(rng, n, rng.randint(2, n))
        weights = rng.sample(range(1, 10), len(mem))
        sets.append(Sos(rng.choice((1, 2)), list(zip(mem, weights))))
    return [Model(cols, rows_for(rng, cols, p, rng.randint(1, 3)), linear_objective(rng, n), sos=sets)]


def indicator_model(rng, senses):
    n = rng.randint(3, 4)
    nb = rng.randint(1, 2)
    cols = [Col("B", 0, 1) for _ in range(nb)]
    cols += [int_column(rng) if rng.random() < 0.4 else cont_column(rng, 0.2) for _ in range(n - nb)]
    p = reference(rng, cols)
    others = list(range(nb, n))
    inds = []
    for _ in range(rng.randint(1, 2)):
        k = rng.randint(1, min(2, len(others)))
        sup = sorted(rng.sample(others, k))
        r = random_row(rng, cols, sup, p, senses, loose=0.5)
        inds.append(Indicator(rng.choice((1, -1)), rng.randrange(nb), r))
    rows = rows_for(rng, cols, p, rng.randint(0, 2))
    return Model(cols, rows, linear_objective(rng, n), indicators=inds)


def gen_indicator(case, rng):
    return [indicator_model(rng, ("<=", ">="))]


def gen_indicator_eq(case, rng):
    m = indicator_model(rng, ("=",))
    return [m]


def logic_model(rng, n_rows=(0, 2)):
    n = rng.randint(2, 4)
    cols = [int_column(rng, top=5) for _ in range(n)]
    p = reference(rng, cols)
    trees = [logic_tree(rng, list(range(n)), p, rng.randint(1, 2)) for _ in range(rng.randint(1, 2))]
    return Model(cols, rows_for(rng, cols, p, rng.randint(*n_rows)), linear_objective(rng, n), logic=trees)


def gen_logic(case, rng):
    case.use("auxpak")
    return [logic_model(rng)]


def gen_qp(case, rng, integers=True):
    n = rng.randint(2, 4)
    cols = [int_column(rng, neg=True) if integers and rng.random() < 0.5 else cont_column(rng, 0.3)
            for _ in range(n)]
    p = reference(rng, cols)
    sense = rng.choice(("min", "max"))
    obj = linear_objective(rng, n, sense)
    quad_cols = some(rng, n, rng.randint(1, n))
    # every continuous column without both bounds is in the definite part
    quad_cols = sorted(set(quad_cols) | {j for j, c in enumerate(cols) if c.kind == "C"})
    obj.quad = convex_quad(rng, quad_cols, sense)
    return [Model(cols, rows_for(rng, cols, p, rng.randint(1, 3)), obj)]


def gen_qp_logic(case, rng):
    """Integer columns bounded by 8 to 12, two logical constraints over
    their bounds, a separable quadratic objective with one cross term."""
    case.use("auxpak")
    n = rng.randint(3, 4)
    cols = [Col("I", 0, rng.randint(8, 12)) for _ in range(n)]
    trees = []
    for _ in range(2):
        op = rng.choice(("implies", "or", "xor", "and"))
        a, b = rng.sample(range(n), 2)
        leaf = lambda j: ("leaf", Row({j: 1}, rng.choice(("<=", ">=")), rng.randint(1, 11)))
        trees.append((op, leaf(a), leaf(b)))
    sense = rng.choice(("min", "max"))
    obj = Objective(sense, {j: rng.randint(-20, 20) for j in range(n)})
    obj.quad = convex_quad(rng, list(range(n)), sense)
    return [Model(cols, [], obj, logic=trees)]


def gen_status(case, rng):
    """Models near the edge: unbounded columns in few rows, integer rows
    that no integer point meets."""
    n = rng.randint(2, 4)
    cols = []
    for _ in range(n):
        if rng.random() < 0.4:
            cols.append(Col("I", 0, rng.randint(1, 3)))
        else:
            cols.append(Col("C", None if rng.random() < 0.3 else 0, None))
    p = reference(rng, cols)
    rows = rows_for(rng, cols, p, rng.randint(1, 2), cand=some(rng, n, rng.randint(2, n)))
    return [Model(cols, rows, linear_objective(rng, n))]


def convex_row(rng, cols, point):
    """A quadratic row over integer columns: a definite form <= rhs (or its
    negation >= -rhs), held at the reference point most of the time."""
    sup = sorted(rng.sample(cols, rng.randint(2, min(3, len(cols)))))
    quad = convex_quad(rng, sup, "min")
    lin = {j: rng.randint(-3, 3) for j in sup if rng.random() < 0.5}
    r = Row(lin, "<=", 0, quad)
    act = r.activity(point)
    r.rhs = act + rng.randint(0, 3) if rng.random() < 0.75 else rng.randint(0, 12)
    if rng.random() < 0.3:
        r = Row({j: -c for j, c in r.lin.items()}, ">=", -r.rhs, {k: -c for k, c in r.quad.items()})
    return r


def gen_qrow(case, rng):
    """Convex quadratic rows (through vlnl) over integer columns, with
    linear rows and a linear or convex quadratic objective."""
    case.use("vlnl")
    n = rng.randint(2, 4)
    cols = [int_column(rng, neg=True) for _ in range(n)]
    p = reference(rng, cols)
    rows = [convex_row(rng, list(range(n)), p) for _ in range(rng.randint(1, 2))]
    rows += rows_for(rng, cols, p, rng.randint(0, 2))
    obj = linear_objective(rng, n)
    if rng.random() < 0.4:
        obj.quad = convex_quad(rng, some(rng, n, rng.randint(1, n)), obj.sense)
    return [Model(cols, rows, obj)]


def mixed_column(rng):
    """A column of any kind, small enough that the enumeration stays quick."""
    kind = rng.choice(("B", "I", "I", "C", "C", "SC", "SI", "PI"))
    if kind in ("SC", "SI", "PI"):
        limit = rng.randint(1, 3)
        return Col(kind, 0, limit + rng.randint(0, 2), limit)
    if kind == "C":
        return cont_column(rng, 0.15)
    return int_column(rng, neg=True) if kind == "I" else Col("B", 0, 1)


def mixed_indicators(rng, cols, binaries, others, p, count, most):
    """count indicator rows, each on a binary of binaries, over 1 to most of
    the other columns, loose around the reference point p."""
    inds = []
    for _ in range(count):
        sup = sorted(rng.sample(others, rng.randint(1, min(most, len(others)))))
        inds.append(Indicator(rng.choice((1, -1)), rng.choice(binaries),
                              random_row(rng, cols, sup, p, ("<=", ">="), loose=0.5)))
    return inds


def mixed_logic(case, rng, discrete, p):
    """One or two logical constraints over the discrete columns, drawn or
    not (never with fewer than two such columns)."""
    if len(discrete) >= 2 and rng.random() < 0.4:
        case.use("auxpak")
        return [logic_tree(rng, discrete, p, rng.randint(1, 2)) for _ in range(rng.randint(1, 2))]
    return []


def gen_mixed(case, rng):
    """Where features meet: one model of 3 to 5 columns of every kind and,
    each drawn or not, rows, special ordered sets, indicators, logical
    constraints, convex quadratic rows (through vlnl, where no column is
    semi-continuous or partial-integer, no set is drawn and indicator rows
    are over bounded columns) and a convex quadratic objective over every
    continuous column."""
    n = rng.randint(3, 5)
    cols = [mixed_column(rng) for _ in range(n)]
    if not any(c.kind == "B" for c in cols) and rng.random() < 0.5:
        cols[rng.randrange(n)] = Col("B", 0, 1)
    p = reference(rng, cols)
    discrete = [j for j, c in enumerate(cols) if c.kind in ("I", "B")]
    binaries = [j for j, c in enumerate(cols) if c.kind == "B"]
    rows = rows_for(rng, cols, p, rng.randint(0, 3))
    # quadratic rows are refused beside semi-continuous, partial-integer
    # and set entities (the run says so): they meet the other features
    qrow = len(discrete) >= 2 and rng.random() < 0.3 and \
        not any(c.kind in ("SC", "SI", "PI") for c in cols)
    if qrow:
        case.use("vlnl")
        rows.append(convex_row(rng, discrete, p))
    sos = []
    members = [j for j, c in enumerate(cols) if c.lb == 0 and
               (c.ub is None or c.ub > 0)]
    if not qrow and len(members) >= 2 and rng.random() < 0.35:
        mem = sorted(rng.sample(members, rng.randint(2, len(members))))
        sos.append(Sos(rng.choice((1, 2)), list(zip(mem, rng.sample(range(1, 10), len(mem))))))
    inds = []
    others = [j for j in range(n) if j not in binaries]
    if qrow:
        # beside quadratic rows an indicator row needs finite activity
        # bounds (a set holds it otherwise, and sets are refused there)
        others = [j for j in others if cols[j].lb is not None and cols[j].ub is not None]
    if binaries and others and rng.random() < 0.6:
        inds += mixed_indicators(rng, cols, binaries, others, p, rng.randint(1, 2), 2)
    trees = mixed_logic(case, rng, discrete, p)
    obj = linear_objective(rng, n)
    continuous = [j for j, c in enumerate(cols) if c.kind in ("C", "SC", "PI")]
    if rng.random() < 0.5 and len(continuous) <= 2:
        quad_cols = sorted(set(some(rng, n, rng.randint(1, n))) | set(continuous))
        obj.quad = convex_quad(rng, quad_cols, obj.sense)
    return [Model(cols, rows, obj, sos=sos, indicators=inds, logic=trees)]


def gen_mixed_large(case, rng):
    """The mixed models larger: 6 to 8 columns, all of integer kinds (binary,
    integer, semi-integer) so that every point is judged exactly, 2 to 5
    rows and, each drawn or not, sets, indicators, logical constraints, a
    quadratic row and a quadratic objective."""
    n = rng.randint(6, 8)
    cols = []
    for _ in range(n):
        kind = rng.choice(("B", "I", "I", "SI"))
        if kind == "B":
            cols.append(Col("B", 0, 1))
        elif kind == "I":
            lb = -1 if rng.random() < 0.3 else 0
            cols.append(Col("I", lb, lb + rng.randint(1, 3)))
        else:
            limit = rng.randint(1, 2)
            cols.append(Col("SI", 0, limit + rng.randint(0, 1), limit))
    p = reference(rng, cols)
    rows = rows_for(rng, cols, p, rng.randint(2, 5))
    discrete = [j for j, c in enumerate(cols) if c.kind in ("I", "B")]
    binaries = [j for j, c in enumerate(cols) if c.kind == "B"]
    qrow = len(discrete) >= 2 and rng.random() < 0.3 and not any(c.kind == "SI" for c in cols)
    if qrow:
        case.use("vlnl")
        rows.append(convex_row(rng, discrete, p))
    sos = []
    members = [j for j, c in enumerate(cols) if c.lb == 0]
    if not qrow and len(members) >= 3:
        for _ in range(rng.choice((0, 1, 1, 2))):
            mem = sorted(rng.sample(members, rng.randint(3, min(5, len(members)))))
            sos.append(Sos(rng.choice((1, 2)), list(zip(mem, rng.sample(range(1, 20), len(mem))))))
    inds = []
    others = [j for j in range(n) if j not in binaries]
    if binaries and others:
        inds += mixed_indicators(rng, cols, binaries, others, p, rng.choice((0, 1, 2, 3)), 3)
    trees = mixed_logic(case, rng, discrete, p)
    obj = linear_objective(rng, n)
    if rng.random() < 0.5:
        obj.quad = convex_quad(rng, some(rng, n, rng.randint(1, n)), obj.sense)
    m = Model(cols, rows, obj, sos=sos, indicators=inds, logic=trees)
    import oracle
    while m.sos and oracle.space_size(m) > oracle.LIMIT:
        m.sos.pop()     # the enumeration tries every support of every set
    return [m]


GENERATORS = {
    "lp": gen_lp, "mip": gen_mip, "semi": gen_semi, "sos": gen_sos,
    "indicator": gen_indicator, "indicator_eq": gen_indicator_eq, "logic": gen_logic,
    "qp": gen_qp, "qp_logic": gen_qp_logic, "qrow": gen_qrow, "status": gen_status,
    "mixed": gen_mixed, "mixed_large": gen_mixed_large,
}


def simple_case(cls, seed):
    """A class whose case states one model and solves it."""
    case = Case(cls, seed)
    rng = case.rng = random.Random("%s-%d" % (cls, seed))
    models = GENERATORS[cls](case, rng)
    case.n = len(models[0].cols)
    for k, m in enumerate(models):
        case.state_model(m, k)
    return case
