"""Round trips through files: the problem files a program wrote (exportprob
and writeprob, LP and MPS) solved by a peer that reads them, glpsol for
linear problems and clp for quadratic MPS files, or read back by the
optimizer itself and searched again, each optimum compared with the
oracle's verdict of the model; and the whole-model twin a mismatch's
folder holds.
"""
import os
import re
import subprocess

import oracle
import peers
import vrl


def without_objsense(path):
    """A copy of an MPS file without its OBJSENSE section, which glpsol does
    not read (the sense is given on its command line instead)."""
    with open(path) as f:
        lines = f.read().splitlines()
    keep, skip = [], False
    for line in lines:
        if line.startswith("OBJSENSE"):
            skip = line.split()[1:] == []
            continue
        if skip and line.startswith(" "):
            skip = False
            continue
        keep.append(line)
    copy = path + ".glpsol.mps"
    with open(copy, "w") as f:
        f.write("\n".join(keep) + "\n")
    return copy


FREE_ROW = re.compile(r"^ \S+:[^:]*(>= -infinity|<= \+?infinity)\s*$")


def glpsol_lp(path):
    """The LP file itself, or a copy in the forms glpsol reads where the
    writer used its own: "\\ No objective defined" (an objective that is a
    constant) becomes a zero cost on a column of the copy's own, in no row;
    a free row on one line ("R3: 1 C1 >= -infinity", an indicator's row
    that writeprob leaves free) is dropped, as it holds nothing back (and a
    row on that column stands in for none left). The problem and its
    optimum stay the same."""
    with open(path) as f:
        lines = f.read().splitlines()
    kept = []
    for line in lines:
        if line == "\\ No objective defined":
            kept += ["Minimize", " obj: 0 difftest_zero"]
        elif not FREE_ROW.match(line):
            kept.append(line)
    if kept == lines:
        return path
    if "Subject To" in kept:
        i = kept.index("Subject To") + 1
        if i == len(kept) or not kept[i].startswith(" "):
            # glpsol wants a row: one that holds for every value of the copy's own column
            kept.insert(i, " difftest_none: 1 difftest_zero >= 0")
    copy = path + ".glpsol.lp"
    with open(copy, "w") as f:
        f.write("\n".join(kept) + "\n")
    return copy


def glpsol_file(path, fmt, maximise, presolve=True):
    """glpsol's verdict on a problem file: (status, objective) or (None, why).
    Its presolver says "no dual feasible solution" also of a problem that is
    infeasible and has a column improving without limit: that report is
    settled by the simplex without the presolver, which finds the
    infeasibility in its first phase."""
    out = path + ".glp"
    read = without_objsense(path) if fmt != "--lp" else glpsol_lp(path)
    args = ["glpsol", fmt, read, "-o", out] + ([] if presolve else ["--nopresol"])
    if maximise and fmt != "--lp":
        args.append("--max")
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    text = r.stdout
    if r.returncode != 0 and "Time used" not in text:
        return None, "glpsol cannot read %s: %s" % (os.path.basename(path), offending_line(read, text))
    if "NO PRIMAL FEASIBLE" in text or "NO FEASIBLE SOLUTION" in text or "NO INTEGER FEASIBLE" in text:
        return "INF", None
    if "NO DUAL FEASIBLE" in text or "UNBOUNDED" in text or "no dual feasible" in text:
        if presolve and "PROBLEM HAS NO DUAL FEASIBLE SOLUTION" in text:
            return glpsol_file(path, fmt, maximise, presolve=False)
        return unbounded_relaxation(read, fmt)
    if os.path.exists(out):
        with open(out) as f:
            report = f.read()
        status = re.search(r"Status:\s+(.*)", report)
        value = re.search(r"Objective:\s+\S+ = (\S+)", report)
        if status and ("EMPTY" in status.group(1) or "INFEASIBLE" in status.group(1)):
            return "INF", None
        if status and "OPTIMAL" in status.group(1) and value:
            return "OPT", float(value.group(1))
    return None, "glpsol gave no verdict on %s: %s" % (os.path.basename(path), text.strip()[-300:])


def unbounded_relaxation(read, fmt):
    """The verdict on a problem file whose relaxation glpsol found
    unbounded: an LP is unbounded; glpsol's MIP search stops there and
    decides nothing, so the MIP is unbounded when it has an integer point
    (rational data: an unbounded relaxation then leaves the MIP unbounded)
    and infeasible when it has none, which glpsol settles on the problem
    with a zero objective (its own LP form of the file, the objective
    replaced)."""
    own = read + ".own.lp"
    subprocess.run(["glpsol", fmt, read, "--check", "--wlp", own], capture_output=True, text=True, timeout=120)
    with open(own) as f:
        lines = f.read().splitlines()
    integers = [k for k, line in enumerate(lines) if line in ("Generals", "Binaries")]
    if not integers:
        return "UNB", None
    column = lines[integers[0] + 1].strip()
    start = next(k for k, line in enumerate(lines) if line in ("Minimize", "Maximize"))
    end = lines.index("", start)
    zero = own + ".zero.lp"
    with open(zero, "w") as f:
        f.write("\n".join(lines[:start] + ["Minimize", " obj: 0 " + column, ""] + lines[end:]) + "\n")
    status, why = glpsol_file(zero, "--lp", False)
    if status == "OPT":
        return "UNB", None
    return status, why


def offending_line(path, text):
    """glpsol's complaint with the line it names."""
    m = re.search(r":(\d+): (.*)", text)
    if not m:
        return text.strip()[-200:]
    with open(path) as f:
        lines = f.read().splitlines()
    n = int(m.group(1))
    return "line %d %r: %s" % (n, lines[n - 1] if 0 < n <= len(lines) else "", m.group(2))


def clp_file(path, maximise):
    r = subprocess.run(["clp", path] + (["-maximize"] if maximise else []) + ["-primalsimplex"],
                       capture_output=True, text=True, timeout=120)
    m = re.findall(r"^(Optimal|PrimalInfeasible|DualInfeasible) objective (\S+)", r.stdout, re.M)
    if not m:
        return None, "clp cannot read %s: %s" % (os.path.basename(path), r.stdout.strip()[-300:])
    word, value = m[-1]
    return {"Optimal": ("OPT", float(value)), "PrimalInfeasible": ("INF", None),
            "DualInfeasible": ("UNB", None)}[word]


def check_files(case, verdict, got, work):
    """Each problem file the program wrote, solved by a peer, has the
    verdict of the model it must hold."""
    faults = []
    for name, m in case.files:
        path = os.path.join(work, name)
        if not os.path.exists(path):
            faults.append("%s: not written" % name)
            continue
        maximise = m.obj.sense == "max"
        if m.obj.quad:
            if not name.endswith(".mps"):
                continue          # no peer reads a quadratic LP file
            status, value = clp_file(path, maximise)
        else:
            status, value = glpsol_file(path, "--lp" if name.endswith(".lp") else "--freemps", maximise)
        if status is None:
            faults.append("%s: %s" % (name, value))
            continue
        v = oracle.solve(m)
        if status != v.status:
            faults.append("%s: the peer says %s, oracle %r" % (name, status, v))
        elif status == "OPT" and abs(value - float(v.obj)) > 1e-6 * max(1, abs(float(v.obj))):
            faults.append("%s: the peer's optimum %.12g, oracle %r" % (name, value, v))
    return faults


# The optimizer's MIP statuses that end a search, and its LP statuses of
# a problem without a search (MIP status 0 to 2: none loaded, the root LP
# not optimal, the root LP optimal and no search)
MIP_VERDICTS = {6: "OPT", 5: "INF", 7: "UNB"}
LP_VERDICTS = {1: "OPT", 2: "INF", 5: "UNB"}


def read_verdict(r):
    """(status, objective) of a file the optimizer read back and searched,
    or (None, what it said)."""
    if r.mipstatus in MIP_VERDICTS:
        return MIP_VERDICTS[r.mipstatus], r.mipobj
    if r.mipstatus in (0, 1, 2) and r.lpstatus in LP_VERDICTS:
        return LP_VERDICTS[r.lpstatus], r.lpobj
    return None, "MIP status %d, LP status %d" % (r.mipstatus, r.lpstatus)


def check_readbacks(case, out):
    """Each problem file the optimizer read back and searched (the READ
    lines of the run's output) has the verdict of the model it must hold,
    both as the model reads it (getprobstat and getobjval) and in the
    optimizer's own statuses."""
    faults = []
    reads = vrl.read_backs(out)
    verdicts = {}
    for k, name, m in case.readback:
        r = reads.get(k)
        if r is None:
            faults.append("%s: no result of its read-back" % name)
            continue
        if id(m) not in verdicts:
            verdicts[id(m)] = oracle.solve(m)
        v = verdicts[id(m)]
        faults += verdict_faults(name + " read back", "the model says", (r.status, r.obj), v)
        status, value = read_verdict(r)
        if status is None:
            faults.append("%s read back: %s" % (name, value))
        else:
            faults += verdict_faults(name + " read back", "the optimizer says", (status, value), v)
    return faults + check_nocols(case, out)


def check_nocols(case, out):
    """After a file read in place of the model's problem the model's
    variables are no columns of the problem held: getsol gives 0."""
    faults = []
    values = vrl.nocols(out)
    for k in case.nocols:
        got = values.get(k)
        if not got:
            faults.append("read %d in place: no values of the model's columns" % k)
        faults += ["read %d in place: getsol(x(%d)) gives %r, but x(%d) is no column of the problem read"
                   % (k, j, v, j) for j, v in got or [] if v != 0]
    return faults


def verdict_faults(what, who, got, v):
    """A status and objective against the oracle's verdict v."""
    status, value = got
    if status != v.status:
        return ["%s: %s %s, oracle %r" % (what, who, status, v)]
    if status == "OPT" and abs(value - float(v.obj)) > 1e-6 * max(1, abs(float(v.obj))):
        return ["%s: %s the optimum is %.12g, oracle %r" % (what, who, value, v)]
    return []


def write_twin(m, prefix):
    """The oracle's own files for a model: the continuous subproblems it
    handed clp (one MPS file each) and the list of discrete choices."""
    os.makedirs(prefix, exist_ok=True)
    v = oracle.solve(m, keep_dir=prefix)
    with open(os.path.join(prefix, "oracle.txt"), "w") as f:
        f.write("verdict: %r\n" % v)
        if v.point is not None:
            f.write("at the choice: %s\n" % (v.point,))
        f.write("each pN.mps is the continuous rest at one discrete choice, solved by clp\n")


def state_words(path):
    with open(path) as f:
        text = f.read()
    words, k = [], 0
    while k < len(text):
        if text[k].isspace():
            k += 1
            continue
        e = k
        while e < len(text) and not text[e].isspace():
            e += 1
        word = text[k:e]
        m = re.match(r"(\d+):", word)
        if m:                       # a text: <length>:<bytes>, which may hold blanks
            start = k + len(m.group(0))
            word = text[start:start + int(m.group(1))]
            e = start + int(m.group(1))
        words.append(word)
        k = e
    return words


def real(word):
    """A real of a state file: 0x and the 16 hexadecimal digits of its bits."""
    import struct
    return struct.unpack(">d", bytes.fromhex(word[2:]))[0]


def exact_real(word):
    from fractions import Fraction
    v = real(word)
    if v in (float("inf"), -float("inf")) or abs(v) >= 1e20:
        return None
    f = Fraction(v)
    return int(f) if f.denominator == 1 else f


def read_state(path):
    """The problem a state file holds, as the tester's model: rows, columns
    with their kinds, bounds and limits, the quadratic objective, the sets
    and (version 3) the indicator rows. Quadratic rows (versions 2 and 3)
    are not read: no class of state models has them."""
    from model import Col, Row, Sos, Objective, Model, Indicator
    w = state_words(path)
    assert w[0] == "TRNSSTATE", w[0]
    version = int(w[1])
    if version not in (1, 2, 3):
        raise ValueError("state file version %d" % version)
    pos = w.index("SENSE")
    sense = "min" if w[pos + 1] == "1" else "max"
    objrhs = real(w[w.index("OBJRHS") + 1])
    k = w.index("SIZE") + 1
    ncols, nrows, nsets, nq, _ = (int(x) for x in w[k:k + 5])
    k += 5
    rows = []
    for _ in range(nrows):
        assert w[k] == "R", w[k]
        kind, rhs = w[k + 1], exact_real(w[k + 2])
        if kind not in "LGE":
            raise ValueError("a row of type %s in the state file" % kind)
        rows.append(Row({}, {"L": "<=", "G": ">=", "E": "="}[kind], rhs))
        k += 4
    cols, lin = [], {}
    for j in range(ncols):
        assert w[k] == "C", w[k]
        kind = {"C": "C", "I": "I", "B": "B", "S": "SC", "R": "SI", "P": "PI"}[w[k + 1]]
        obj, lb, ub, limit = (exact_real(x) for x in w[k + 2:k + 6])
        lbv = real(w[k + 3])
        cols.append(Col(kind, None if lbv <= -1e20 else lb, ub,
                        int(limit) if kind in ("SC", "SI", "PI") else None))
        if obj:
            lin[j] = obj
        n = int(w[k + 6])
        k += 7
        for _ in range(n):
            rows[int(w[k])].lin[j] = exact_real(w[k + 1])
            k += 2
    from fractions import Fraction
    quad = {}
    for _ in range(nq):
        assert w[k] == "Q", w[k]
        i, j, v = int(w[k + 1]), int(w[k + 2]), exact_real(w[k + 3])
        quad[(min(i, j), max(i, j))] = Fraction(v) / 2 if i == j else v
        k += 4
    sets = []
    for _ in range(nsets):
        assert w[k] == "S", w[k]
        kind, n = int(w[k + 1]), int(w[k + 2])
        k += 3
        members = []
        for _ in range(n):
            members.append((int(w[k]), real(w[k + 1])))
            k += 2
        sets.append(Sos(kind, members))
    if version >= 2:
        assert w[k] == "QCROWS", w[k]
        nqc = int(w[k + 1])
        k += 2
        for _ in range(nqc):
            # a row's x'Qx: an off-diagonal term given once stands for both entries
            assert w[k] == "QC", w[k]
            r, n = int(w[k + 1]), int(w[k + 2])
            k += 3
            for _ in range(n):
                i, j, v = int(w[k]), int(w[k + 1]), exact_real(w[k + 2])
                key = (min(i, j), max(i, j))
                rows[r].quad[key] = rows[r].quad.get(key, 0) + (v if i == j else 2 * v)
                k += 3
    indicators = []
    if version >= 3:
        assert w[k] == "INDICATORS", w[k]
        n = int(w[k + 1])
        k += 2
        for _ in range(n):
            r, b, sign = int(w[k]), int(w[k + 1]), int(w[k + 2])
            indicators.append(Indicator(sign, b, rows[r]))
            k += 3
    assert w[k] == "NAMES", w[k]
    held = set(id(i.row) for i in indicators)
    plain = [r for r in rows if id(r) not in held]
    obj = Objective(sense, lin, quad, -Fraction(objrhs))
    return Model(cols, plain, obj, sos=sets, indicators=indicators)


def check_states(case, verdict, work):
    """Each state file read back: its problem has the model's optimum."""
    faults = []
    for k, name in case.state:
        path = os.path.join(work, name)
        if not os.path.exists(path):
            faults.append("%s: not written" % name)
            continue
        try:
            back = oracle.solve(read_state(path))
        except (ValueError, AssertionError, IndexError, KeyError) as e:
            faults.append("%s: unreadable state (%r)" % (name, e))
            continue
        v = verdict[k]
        if back.status != v.status or (v.status == "OPT" and
                                       abs(float(back.obj) - float(v.obj)) > 1e-6 * max(1, abs(float(v.obj)))):
            faults.append("%s: the saved problem's verdict %r, the model's %r" % (name, back, v))
    return faults
