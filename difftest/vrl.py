"""The model file: a case's program written as a Vorla model over the
columns x(1..N), and the reader of what the model prints after each solve
("SOLVE k status objective bound" and "X k j value" lines) and after each
problem file read back ("READ k", the model's status and objective, and
the optimizer's statuses and objectives).
"""
import re

from peers import num


def term(c, j, first):
    """One term c*j of an expression, with its sign unless it comes first."""
    if c == 0:
        return ""
    sign = "-" if c < 0 else ("" if first else "+")
    a = abs(c)
    coef = "" if a == 1 else num(a) + "*"
    return ("%s %s%s" % (sign, coef, j)).strip() if first else " %s %s%s" % (sign, coef, j)


def expr(lin, quad=None, const=0):
    """A linear or quadratic expression in the language."""
    parts = [(c, "x(%d)" % (j + 1)) for j, c in sorted(lin.items()) if c]
    parts += [(c, "x(%d)*x(%d)" % (i + 1, j + 1)) for (i, j), c in sorted((quad or {}).items()) if c]
    text = ""
    for c, name in parts:
        text += term(c, name, not text)
    if const:
        text += (" + " if const > 0 else " - ") + num(abs(const)) if text else num(const)
    return text or "0"


def row(r):
    return "%s %s %s" % (expr(r.lin, r.quad), r.sense, num(r.rhs))


def logic(tree):
    op = tree[0]
    if op == "leaf":
        return "(%s)" % row(tree[1])
    if op == "not":
        return "not(%s)" % logic(tree[1])
    if op in ("and", "or"):
        return "(%s %s %s)" % (logic(tree[1]), op, logic(tree[2]))
    return "%s(%s, %s)" % (op, logic(tree[1]), logic(tree[2]))


def column_statements(j, c):
    """Bounds and kind of column j as statements."""
    x = "x(%d)" % (j + 1)
    out = []
    if c.kind == "B":
        return [x + " is_binary"]
    if c.lb is not None and c.ub is not None and c.lb == c.ub and c.kind in ("C", "I"):
        out.append("%s = %s" % (x, num(c.lb)))
    else:
        if c.lb is None:
            out.append(x + " is_free")
        elif c.lb != 0:
            out.append("%s >= %s" % (x, num(c.lb)))
        if c.ub is not None:
            out.append("%s <= %s" % (x, num(c.ub)))
    kind = {"I": "is_integer", "SC": "is_semcont", "SI": "is_semint", "PI": "is_partint"}.get(c.kind)
    if kind:
        out.append(x + " " + kind + ("" if c.kind == "I" else " " + num(c.limit)))
    return out


def sos_expr(s):
    return " + ".join("%d*x(%d)" % (w, j + 1) for j, w in s.members)


def problem_statements(m, rng, names):
    """The statements that state model m: some constraints named (names
    gives the array prefix and counts used), others plain statements."""
    out = []
    for j, c in enumerate(m.cols):
        out += column_statements(j, c)
    for k, r in enumerate(m.rows):
        # a quadratic row is an nlctr of vlnl, always named
        out.append((name(names, "Q", rng, always=True) if r.quad else name(names, "R", rng)) + row(r))
    for s in m.sos:
        if rng.random() < 0.5:
            names["S"] = names.get("S", 0) + 1
            out.append("S(%d) := %s" % (names["S"], sos_expr(s)))
            out.append("S(%d) is_sos%d" % (names["S"], s.kind))
        else:
            out.append("%s is_sos%d" % (sos_expr(s), s.kind))
    for i in m.indicators:
        out.append(name(names, "L", rng) + "indicator(%d, x(%d), %s)" % (i.sign, i.b + 1, row(i.row)))
    for t in m.logic:
        out.append(name(names, "L", rng) + logic(t))
    return out


def name(names, kind, rng, always=False):
    """Either "" (a plain statement) or "K(n) := " with the next index of
    the array K."""
    if not always and rng.random() < 0.5:
        return ""
    names[kind] = names.get(kind, 0) + 1
    return "%s(%d) := " % (kind, names[kind])


def objective(m, qname="Obj"):
    """Statements before the solve and the solve itself."""
    o = m.obj
    call = "minimize" if o.sense == "min" else "maximize"
    if o.quad:
        return ["%s := %s" % (qname, expr(o.lin, o.quad, o.const)), "%s(%s)" % (call, qname)]
    return ["%s(%s)" % (call, expr(o.lin, None, o.const))]


def report(k):
    return ['writeln("SOLVE ", %d, " ", getprobstat, " ", getobjval, " ", getparam("trns_bestbound"), '
            '" ", getparam("trns_mipsols"))' % k,
            'forall(j in 1..N) writeln("X ", %d, " ", j, " ", getsol(x(j)))' % k]


def start(m, values):
    """loadprob of m's objective, then values (column, value) given as a
    start solution by loadmipsol of the mpsol Start."""
    o = m.obj
    out = ["Obj := %s" % expr(o.lin, o.quad, o.const), "loadprob(Obj)"] if o.quad else \
        ["loadprob(%s)" % expr(o.lin, None, o.const)]
    out += ["setsol(Start, x(%d), %s)" % (j + 1, num(v)) for j, v in values]
    return out + ["if loadmipsol(Start) < 0 then writeln(\"START refused\") end-if"]


def read_back(k, path):
    """Problem file path read by the optimizer's own reader (the console's
    readprob) into problem P(k) and searched there with no gap allowed;
    the model's status and objective of that search (getprobstat and
    getobjval) printed, and the optimizer's MIP and LP statuses and
    objectives."""
    return ["with P(%d) do" % k,
            '  setparam("trns_miprelstop", 0)', '  setparam("trns_mipabsstop", 0)',
            '  command("readprob %s")' % path, '  command("mipoptimize")',
            '  writeln("READ ", %d, " ", getprobstat, " ", getobjval, " ", getparam("trns_mipstatus"), '
            '" ", getparam("trns_mipobjval"), " ", getparam("trns_lpstatus"), " ", getparam("trns_lpobjval"))'
            % k,
            "end-do"]


def console(lines, interactive, k):
    """Console command lines run by the optimizer's console: one-shot
    (command with a text; the lines joined by line ends or one command
    each), or interactive on a command file the model writes (k numbers
    the file), its banner and prompts ended by a line end."""
    if not interactive:
        if len(lines) > 1 and k % 2:
            return ['command("%s")' % "\\n".join(lines)]
        return ['command("%s")' % line for line in lines]
    path = "console%d.txt" % k
    return ['fopen("%s", F_OUTPUT)' % path] + ['writeln("%s")' % line for line in lines] + \
           ['writeln("quit")', 'fclose(F_OUTPUT)', 'fopen("%s", F_INPUT)' % path, "command",
            "fclose(F_INPUT)", "writeln"]


def read_in_place(k, path, interactive):
    """Problem file path read by the console in place of the problem the
    model loaded and searched there: the model's status and objective and
    the optimizer's statuses and objectives printed ("READ k"), and the
    model's columns, which are no columns of the problem read ("NOCOL k j
    value")."""
    return console(["readprob " + path, "mipoptimize"], interactive, k) + \
        ['writeln("READ ", %d, " ", getprobstat, " ", getobjval, " ", getparam("trns_mipstatus"), '
         '" ", getparam("trns_mipobjval"), " ", getparam("trns_lpstatus"), " ", getparam("trns_lpobjval"))'
         % k, 'forall(j in 1..N) writeln("NOCOL ", %d, " ", j, " ", getsol(x(j)))' % k]


def nocols(text):
    """The NOCOL lines: per number, the values getsol gave."""
    out = {}
    for m in re.finditer(r"^NOCOL (\d+) (\d+) (\S+)$", text, re.M):
        out.setdefault(int(m.group(1)), []).append((int(m.group(2)), float(m.group(3))))
    return out


def program(uses, n, body, arrays, params=()):
    """The whole model file."""
    decl = ["  x: array(1..N) of mpvar"]
    for kind, count in sorted(arrays.items()):
        if count:
            typ = {"R": "linctr", "S": "linctr", "L": "logctr", "Q": "nlctr"}[kind]
            decl.append("  %s: dynamic array(1..%d) of %s" % (kind, count, typ))
    lines = ["model difftest", "  uses " + ", ".join('"%s"' % u for u in uses),
             "  parameters", "    N = %d" % n, "  end-parameters",
             "  declarations"] + decl + ["  " + d for d in params] + ["  end-declarations",
             '  setparam("realfmt", "%.17g")',
             '  setparam("trns_miprelstop", 0)', '  setparam("trns_mipabsstop", 0)',
             '  writeln("CONST ", TRNS_OPT, " ", TRNS_INF, " ", TRNS_UNB, " ", TRNS_UNF, " ", TRNS_OTH)']
    lines += ["  " + s for s in body]
    lines.append("end-model")
    return "\n".join(lines) + "\n"


class Read:
    """What the model and the optimizer said of a problem file read back:
    the model's status name and objective, the optimizer's statuses and
    objectives."""
    def __init__(self, status, obj, mipstatus, mipobj, lpstatus, lpobj):
        self.status, self.obj = status, obj
        self.mipstatus, self.mipobj, self.lpstatus, self.lpobj = mipstatus, mipobj, lpstatus, lpobj


def read_backs(text):
    """The READ lines by number."""
    names = status_names(text)
    return {int(m.group(1)): Read(names.get(int(m.group(2)), "status " + m.group(2)), float(m.group(3)),
                                  int(m.group(4)), float(m.group(5)), int(m.group(6)), float(m.group(7)))
            for m in re.finditer(r"^READ (\d+) (\d+) (\S+) (\d+) (\S+) (\d+) (\S+)$", text, re.M)}


def status_names(text):
    """The names of the problem statuses by value, from the CONST line."""
    const = re.search(r"^CONST (\d+) (\d+) (\d+) (\d+) (\d+)$", text, re.M)
    return {int(v): name for name, v in zip(("OPT", "INF", "UNB", "UNF", "OTH"), const.groups())} \
        if const else {}


class Solve:
    def __init__(self, status, obj, bound, sols, x):
        self.status, self.obj, self.bound, self.sols, self.x = status, obj, bound, sols, x


def read_output(text):
    """The status names and the results of each solve, by solve number."""
    names = status_names(text)
    solves = {}
    for m in re.finditer(r"^SOLVE (\d+) (\d+) (\S+) (\S+) (\S+)$", text, re.M):
        k = int(m.group(1))
        solves[k] = Solve(names.get(int(m.group(2)), "status " + m.group(2)), float(m.group(3)),
                          float(m.group(4)), int(float(m.group(5))), {})
    for m in re.finditer(r"^X (\d+) (\d+) (\S+)$", text, re.M):
        k = int(m.group(1))
        if k in solves:
            solves[k].x[int(m.group(2)) - 1] = float(m.group(3))
    return solves
