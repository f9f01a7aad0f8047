"""Round trips through files: the problem files a program wrote (exportprob
and writeprob, LP and MPS) solved by a peer that reads them, glpsol for
linear problems and clp for quadratic MPS files, each optimum compared
with the oracle's verdict of the model; and the whole-model twin a
mismatch's folder holds.
"""
import os
import re
import subprocess

import oracle
import peers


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


def glpsol_file(path, fmt, maximise):
    """glpsol's verdict on a problem file: (status, objective) or (None, why)."""
    out = path + ".glp"
    read = without_objsense(path) if fmt != "--lp" else path
    args = ["glpsol", fmt, read, "-o", out]
    if maximise and fmt != "--lp":
        args.append("--max")
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    text = r.stdout
    if r.returncode != 0 and "Time used" not in text:
        return None, "glpsol cannot read %s: %s" % (os.path.basename(path), offending_line(read, text))
    if "NO PRIMAL FEASIBLE" in text or "INTEGER INFEASIBLE" in text or "no primal feasible" in text \
            or "NO INTEGER FEASIBLE" in text:
        return "INF", None
    if "NO DUAL FEASIBLE" in text or "UNBOUNDED" in text or "no dual feasible" in text:
        return "UNB", None
    if os.path.exists(out):
        with open(out) as f:
            m = re.search(r"Objective:\s+\S+ = (\S+)", f.read())
        if m:
            return "OPT", float(m.group(1))
    return None, "glpsol gave no verdict on %s: %s" % (os.path.basename(path), text.strip()[-300:])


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
    faults = []
    for k, name, m in case.files:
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
        v = verdict[k]
        if status != v.status:
            faults.append("%s: the peer says %s, oracle %r" % (name, status, v))
        elif status == "OPT" and abs(value - float(v.obj)) > 1e-6 * max(1, abs(float(v.obj))):
            faults.append("%s: the peer's optimum %.12g, oracle %r" % (name, value, v))
    return faults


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
