#!/usr/bin/env python3
"""The differential tester's command: generates seeded models of the
chosen feature classes, runs each with the vorla command, judges every
solve against the oracles and prints the counts per class and feature
combination. A mismatch writes a folder that reproduces it alone.

    difftest.py --vorla PATH [--class C[,C...]|all] [--seed S] [--count N]
                [--jobs J] [--out DIR]

The cases of a class are numbered by seed: --seed S --count N runs seeds
S .. S+N-1 of each class named. The exit status is 1 when a case
mismatched or the oracle failed, 0 otherwise.
"""
import argparse
import collections
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cases      # noqa: E402
import check      # noqa: E402
import duals      # noqa: E402
import oracle     # noqa: E402
import ranging    # noqa: E402
import roundtrip  # noqa: E402
import shrink     # noqa: E402
import twin       # noqa: E402
import vrl        # noqa: E402

TIMEOUT = 120


def run_vorla(vorla, model_text, work):
    path = os.path.join(work, "model.vrl")
    with open(path, "w") as f:
        f.write(model_text)
    try:
        r = subprocess.run([vorla, "model.vrl"], cwd=work, capture_output=True, text=True,
                           timeout=TIMEOUT)
        return r.returncode, r.stdout, r.stderr
    except subprocess.TimeoutExpired as e:
        return "timeout after %d s" % TIMEOUT, text_of(e.stdout), text_of(e.stderr)


def text_of(data):
    """What a stopped process wrote (bytes or text, or nothing)."""
    if data is None:
        return ""
    return data.decode("utf-8", "replace") if isinstance(data, bytes) else data


def verdicts(case):
    """The enumeration oracle's verdict of each solve, checked against
    glpsol on the whole-model twin where the model has one."""
    out = {}
    for k, m in case.solves.items():
        v = oracle.solve(m)
        t = twin.glpsol_verdict(m)
        if t is not None and (t[0] != v.status or (v.status == "OPT" and not check.close(t[1], float(v.obj)))):
            raise RuntimeError("the oracles disagree on solve %d: enumeration %r, glpsol on the twin %r"
                               % (k, v, t))
        out[k] = v
    return out


# An indicator holds a "<=" or ">=" row only: one over an equality stops
# the run with this message, whatever the rest of the model.
EQ_INDICATOR_REFUSAL = "TRNS: Invalid linear constraint type (must be <= or >=)."


def judge_refusal(rc, out, err):
    """The mismatches of a model whose indicator holds an equality row."""
    if rc != 0 and EQ_INDICATOR_REFUSAL in (out or "") + (err or ""):
        return []
    return ["an indicator over an equality row: the run should stop with \"%s\"; it ended with %s"
            % (EQ_INDICATOR_REFUSAL, rc)]


def judge_case(case, verdict, rc, out, err, work):
    """The mismatches of a case: the run's end, each solve, each file read back."""
    if case.cls == "indicator_eq":
        return judge_refusal(rc, out, err)
    faults = []
    if rc != 0:
        tail = "\n".join((err or "").strip().splitlines()[-6:])
        faults.append("vorla ended with %s: %s" % (rc, tail))
    elif "ERROR" in err or "runtime error" in err:
        faults.append("sanitizer report: " + "\n".join(err.strip().splitlines()[-6:]))
    got = vrl.read_output(out)
    for k, m in sorted(case.solves.items()):
        if rc != 0 and k not in got:
            continue
        for f in check.judge(m, verdict[k], got.get(k), case.stop):
            faults.append("solve %d: %s" % (k, f))
    if rc == 0:
        faults += roundtrip.check_files(case, verdict, got, work)
        faults += roundtrip.check_readbacks(case, out)
        faults += roundtrip.check_states(case, verdict, work)
        faults += [f for judge in case.judges for f in judge(case, out)]
        # the judges of duals and ranges need the oracle's verdicts
        faults += duals.check_case(case, verdict, out) + ranging.check_case(case, verdict, out)
    return faults


def run_case(cls, seed, vorla, outdir, timeout=TIMEOUT, shrink_it=False):
    """Generates, runs and judges one case; returns its record (a failure
    of the tester itself is recorded as one, never raised)."""
    global TIMEOUT, shrinking
    TIMEOUT, shrinking = timeout, shrink_it
    try:
        return judge_one(cls, seed, vorla, outdir)
    except Exception as e:
        return {"cls": cls, "seed": seed, "features": "-", "oracle_error": "tester: %r" % e}


def write_shrunk(case, vorla, d):
    """The smallest model that mismatches the same way, as shrunk.vrl
    beside the repro."""
    def run(c, verdict):
        work = tempfile.mkdtemp(prefix="difftest-shrink-")
        try:
            rc, out, err = run_vorla(vorla, c.text(), work)
            return judge_case(c, verdict, rc, out, err, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    small = shrink.shrink(case.cls, case.solves[0], case.uses, run)
    c = shrink.case_of(case.cls, small, case.uses)
    path = os.path.join(d, "shrunk.vrl")
    with open(path, "w") as f:
        f.write(c.text())
    v = oracle.solve(small)
    work = tempfile.mkdtemp(prefix="difftest-shrink-")
    try:
        rc, out, err = run_vorla(vorla, c.text(), work)
        faults = judge_case(c, {0: v}, rc, out, err, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(os.path.join(d, "shrunk.txt"), "w") as f:
        f.write("oracle: %r\n%s\n\nvorla's output:\n%s\nvorla's errors:\n%s" % (v, "\n".join(faults), out, err))
    return path


shrinking = False


def judge_one(cls, seed, vorla, outdir):
    try:
        case = cases.make(cls, seed)
    except Exception as e:          # a generator's failure is the tester's own, reported
        return {"cls": cls, "seed": seed, "features": "-", "oracle_error": "generator: %r" % e}
    work = tempfile.mkdtemp(prefix="difftest-%s-%d-" % (cls, seed))
    try:
        try:
            verdict = verdicts(case)
        except Exception as e:      # the oracle's own failure is reported, never passed
            return {"cls": cls, "seed": seed, "features": feature_key(case), "oracle_error": repr(e)}
        t0 = time.time()
        rc, out, err = run_vorla(vorla, case.text(), work)
        faults = judge_case(case, verdict, rc, out, err, work)
        rec = {"cls": cls, "seed": seed, "features": feature_key(case), "faults": faults,
               "status": verdict[0].status, "seconds": time.time() - t0}
        if faults and outdir:
            rec["repro"] = write_repro(case, verdict, out, err, faults, vorla, outdir)
            if shrinking and len(case.solves) == 1 and not case.files and not case.state \
                    and not case.readback:
                rec["shrunk"] = write_shrunk(case, vorla, rec["repro"])
        return rec
    finally:
        shutil.rmtree(work, ignore_errors=True)


def feature_key(case):
    f = set()
    for m in case.solves.values():
        f |= m.features()
    return "+".join(sorted(f))


def write_repro(case, verdict, out, err, faults, vorla, outdir):
    """model.vrl, the oracle's twin files and verdict, and what vorla printed."""
    d = os.path.join(outdir, "%s-%d" % (case.cls, case.seed))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "model.vrl"), "w") as f:
        f.write(case.text())
    twin_dir = os.path.join(d, "twin")
    os.makedirs(twin_dir, exist_ok=True)
    for k, m in case.solves.items():
        roundtrip.write_twin(m, os.path.join(twin_dir, "solve%d" % k))
        text = twin.twin_lp(m)
        if text:
            with open(os.path.join(twin_dir, "solve%d" % k, "twin.lp"), "w") as f:
                f.write(text)
    with open(os.path.join(d, "verdict.txt"), "w") as f:
        f.write("class %s seed %d\n" % (case.cls, case.seed))
        for k in sorted(verdict):
            f.write("oracle, solve %d: %r\n" % (k, verdict[k]))
        f.write("\nmismatches:\n" + "\n".join(faults) + "\n")
        f.write("\nvorla's output:\n" + out + "\nvorla's errors:\n" + err)
    return d


def reproduce_command(rec, vorla):
    return "python3 %s --vorla %s --class %s --seed %d" % (
        os.path.join(HERE, "difftest.py"), vorla, rec["cls"], rec["seed"])


def main(argv):
    ap = argparse.ArgumentParser(description="differential tester of the optimisation features")
    ap.add_argument("--vorla", required=True)
    ap.add_argument("--class", dest="classes", default="all")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "difftest-mismatches"))
    ap.add_argument("--timeout", type=int, default=TIMEOUT,
                    help="seconds a run of vorla may take (default %d)" % TIMEOUT)
    ap.add_argument("--max-repros", type=int, default=0,
                    help="folders written per class at most (0, the default: one per mismatch)")
    ap.add_argument("--list", action="store_true", help="print the classes and stop")
    ap.add_argument("--shrink", action="store_true",
                    help="write beside each mismatch the smallest model that mismatches the same way")
    a = ap.parse_args(argv)
    if a.list:
        print(" ".join(cases.CLASSES))
        return 0
    classes = cases.CLASSES if a.classes == "all" else a.classes.split(",")
    for c in classes:
        if c not in cases.CLASSES:
            ap.error("no class %r (classes: %s)" % (c, " ".join(cases.CLASSES)))
    vorla = os.path.abspath(a.vorla)
    jobs = [(c, s) for c in classes for s in range(a.seed, a.seed + a.count)]
    # with a cap, the first seeds of each class keep their folders (the
    # others are reproduced by their command alone)
    def out_for(c, s):
        return a.out if not a.max_repros or s < a.seed + a.max_repros else None
    counts = collections.defaultdict(lambda: [0, 0])
    bad = 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=a.jobs) as pool:
        futures = [pool.submit(run_case, c, s, vorla, out_for(c, s), a.timeout, a.shrink) for c, s in jobs]
        for fut in concurrent.futures.as_completed(futures):
            rec = fut.result()
            key = "%s %s" % (rec["cls"], rec["features"])
            counts[key][0] += 1
            if "oracle_error" in rec:
                bad += 1
                counts[key][1] += 1
                print("ORACLE FAILED %s seed %d: %s" % (rec["cls"], rec["seed"], rec["oracle_error"]))
            elif rec["faults"]:
                bad += 1
                counts[key][1] += 1
                print("MISMATCH %s seed %d (%s):" % (rec["cls"], rec["seed"], rec["features"]))
                for f in rec["faults"]:
                    print("  " + f)
                print("  model, twin files and verdict in " + rec.get("repro", "-"))
                if "shrunk" in rec:
                    print("  smallest model: " + rec["shrunk"])
                print("  reproduce alone: " + reproduce_command(rec, vorla))
            sys.stdout.flush()
    print("%-50s %7s %7s" % ("class and features", "models", "wrong"))
    for key in sorted(counts):
        print("%-50s %7d %7d" % (key, counts[key][0], counts[key][1]))
    print("%-50s %7d %7d" % ("total", len(jobs), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
