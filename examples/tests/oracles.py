#!/usr/bin/env python3
"""Oracles of the example models: each case runs an example with the vorla
command (VORLA names it) for a few parameter values, or reads the output
an example must print (NAME.out, which its own test compares), and checks
the optimum or the files written against an independent computation:
brute force, closed forms, Python's XML, JSON and CSV readers, or glpsol
on an LP file written here.

    oracles.py CASE      CASE: one of the functions named check_*
"""
import csv
import itertools
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VORLA = os.environ.get("VORLA", "vorla")
failures = []


def run(model, *params):
    r = subprocess.run([VORLA, model] + list(params), cwd=HERE, capture_output=True,
                       text=True, timeout=300)
    if r.returncode != 0:
        raise SystemExit("%s %s ended with %d:\n%s%s" % (model, " ".join(params),
                                                         r.returncode, r.stdout, r.stderr))
    return r.stdout


def expected(name):
    with open(os.path.join(HERE, name + ".out")) as f:
        return f.read()


def number(pattern, text):
    m = re.search(pattern, text)
    if not m:
        raise SystemExit("no match for %r in:\n%s" % (pattern, text))
    return float(m.group(1))


def near(what, got, want, tol=1e-6):
    if abs(got - want) > tol * max(1.0, abs(want)):
        failures.append("%s: %.10g, want %.10g" % (what, got, want))


def solve_linear(a, b):
    """Gaussian elimination with partial pivoting."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def check_portfolio_qp():
    """min w'Cw, sum w = 1, r'w = T: the optimality conditions 2Cw = a 1 + b r
    with both rows are a linear system (no share is 0 at these targets)."""
    ret = [0.04, 0.10, 0.06, 0.08]
    cov = [[0.010, 0.002, 0.001, 0.003], [0.002, 0.090, 0.004, 0.010],
           [0.001, 0.004, 0.040, 0.002], [0.003, 0.010, 0.002, 0.050]]
    names = ["bonds", "shares", "gold", "property"]
    for target in (0.065, 0.08):
        a = [[2 * cov[i][j] for j in range(4)] + [-1, -ret[i]] for i in range(4)]
        a += [[1, 1, 1, 1, 0, 0], ret + [0, 0]]
        sol = solve_linear(a, [0, 0, 0, 0, 1, target])
        w = sol[:4]
        assert min(w) > 0
        var = sum(cov[i][j] * w[i] * w[j] for i in range(4) for j in range(4))
        out = run("portfolio_qp.vrl", "TARGET=%g" % target)
        near("variance at %g" % target, number(r"Least variance: ([\d.]+)", out), var, 1e-4)
        for i, n in enumerate(names):
            near("%s at %g" % (n, target), number(n + r"\s+([\d.]+) %", out) / 100, w[i], 1e-3)
        near("dual at %g" % target, number(r"extra unit of return: ([\d.]+)", out), sol[5], 1e-3)


def check_batches_miqp():
    """Every number of batches of every machine."""
    lin, sq, setup, maxb = [10, 6, 8], [0.5, 2, 1], [30, 5, 15], [10, 6, 8]
    for demand in (14, 9, 4):
        best = min(sum(lin[i] * m[i] + sq[i] * m[i] ** 2 + (setup[i] if m[i] else 0)
                       for i in range(3))
                   for m in itertools.product(*(range(b + 1) for b in maxb))
                   if sum(m) >= demand)
        out = run("batches_miqp.vrl", "DEMAND=%d" % demand)
        near("cost for %d" % demand, number(r"batches: ([\d.]+)", out), best)
        made = sum(int(b) for b in re.findall(r"runs, (\d+) batches", out))
        if made < demand:
            failures.append("the plan for %d makes %d batches" % (demand, made))


def check_mast_qcqp():
    """min 3x + 2y in two discs: the best point of each circle that lies in
    the other disc, or the best crossing of the two circles."""
    c = (3.0, 2.0)
    for r1 in (2.0, 1.5, 0.5):
        discs = [((2.0, 3.0), r1), ((4.0, 2.0), 2.2)]
        inside = lambda p: all(math.hypot(p[0] - q[0], p[1] - q[1]) <= r + 1e-9
                               for q, r in discs)
        cand = []
        norm = math.hypot(*c)
        for q, r in discs:
            cand.append((q[0] - r * c[0] / norm, q[1] - r * c[1] / norm))
        (p0, ra), (p1, rb) = discs
        d = math.hypot(p1[0] - p0[0], p1[1] - p0[1])
        a = (ra ** 2 - rb ** 2 + d ** 2) / (2 * d)
        h = math.sqrt(max(ra ** 2 - a ** 2, 0))
        mx, my = p0[0] + a * (p1[0] - p0[0]) / d, p0[1] + a * (p1[1] - p0[1]) / d
        for s in (1, -1):
            cand.append((mx + s * h * (p1[1] - p0[1]) / d, my - s * h * (p1[0] - p0[0]) / d))
        best = min(3 * x + 2 * y for x, y in cand if inside((x, y)) and x >= 0 and y >= 0)
        out = run("mast_qcqp.vrl", "REACH1=%g" % r1)
        near("cable cost at reach %g" % r1, number(r"Cable cost: ([\d.]+)", out), best, 1e-4)


def check_projects_enum():
    """All 64 choices; the listed values are the best ones, in order, and
    each listed choice has the value and cost printed beside it."""
    names = ["depot", "fleet", "software", "solar", "training", "website"]
    cost, value = [5, 7, 4, 3, 6, 2], [9, 12, 6, 5, 10, 4]
    feasible = sorted((sum(v for v, b in zip(value, m) if b)
                       for m in itertools.product([0, 1], repeat=6)
                       if sum(c for c, b in zip(cost, m) if b) <= 13), reverse=True)
    for show in (4, 8):
        out = run("projects_enum.vrl", "SHOW=%d" % show)
        rows = re.findall(r"^\s*\d+\. value\s+(\d+), cost\s+(\d+):(.*)$", out, re.M)
        if [int(v) for v, _, _ in rows] != feasible[:show]:
            failures.append("values for SHOW=%d: %s, want %s" % (show, rows, feasible[:show]))
        seen = set()
        for v, c, items in rows:
            chosen = items.split()
            k = [names.index(n) for n in chosen]
            if sum(value[i] for i in k) != int(v) or sum(cost[i] for i in k) != int(c):
                failures.append("choice %s: value %s, cost %s" % (chosen, v, c))
            seen.add(tuple(sorted(chosen)))
        if len(seen) != len(rows):
            failures.append("a choice is listed twice for SHOW=%d" % show)


def check_kilns_indicators():
    """The same problem with big-M rows (M = the kiln's largest load),
    solved by glpsol from an LP file written here."""
    if not shutil.which("glpsol"):
        print("glpsol is not installed (scripts/install-deps installs it)")
        sys.exit(1)
    kilns = ["north", "east", "south"]
    mn, mx = [200, 300, 250], [500, 600, 400]
    fire, per = [1200, 900, 1000], [2.0, 3.5, 2.5]
    for order in (900, 500, 150):
        lp = ["Minimize", " cost: " + " + ".join("%g f_%s + %g l_%s" % (fire[i], k, per[i], k)
                                                 for i, k in enumerate(kilns)),
              "Subject To", " order: " + " + ".join("l_" + k for k in kilns) + " >= %d" % order]
        for i, k in enumerate(kilns):
            lp.append(" min_%s: l_%s - %d f_%s >= 0" % (k, k, mn[i], k))
            lp.append(" max_%s: l_%s - %d f_%s <= 0" % (k, k, mx[i], k))
        lp += ["Binaries", " " + " ".join("f_" + k for k in kilns), "End"]
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "k.lp"), "w") as f:
                f.write("\n".join(lp) + "\n")
            subprocess.run(["glpsol", "--lp", "k.lp", "-o", "k.txt"], cwd=d,
                           capture_output=True, check=True)
            with open(os.path.join(d, "k.txt")) as f:
                best = number(r"Objective:\s+cost = ([\d.eE+-]+)", f.read())
        out = run("kilns_indicators.vrl", "ORDER=%d" % order)
        near("cost for %d" % order, number(r"pallets: ([\d.]+)", out), best)


def check_diskdata_sales():
    """The files written against the sums of the input files."""
    with open(os.path.join(HERE, "data/sales.csv")) as f:
        sales = [(r, p, float(q)) for r, p, q in csv.reader(f)]
    with open(os.path.join(HERE, "data/prices.csv")) as f:
        price = {p: float(v) for p, v in csv.reader(f)}
    regions = list(dict.fromkeys(r for r, _, _ in sales))
    products = list(dict.fromkeys(p for _, p, _ in sales))
    rev = {(r, p): 0.0 for r in regions for p in products}
    for r, p, q in sales:
        rev[r, p] += q * price[p]
    with tempfile.TemporaryDirectory() as d:
        run("diskdata_sales.vrl", "OUTDIR=" + d)
        with open(os.path.join(d, "revenue.csv")) as f:
            table = [[float(x) for x in row] for row in csv.reader(f)]
        with open(os.path.join(d, "totals.csv")) as f:
            totals = {r: float(t) for r, t in csv.reader(f)}
    # the dense file: regions in the order read, products too
    want = [[rev[r, p] for p in products] for r in regions]
    if len(table) != len(want) or any(len(a) != len(b) for a, b in zip(table, want)):
        failures.append("revenue.csv has the shape %s" % [len(t) for t in table])
    else:
        for r, (a, b) in enumerate(zip(table, want)):
            for p, (x, y) in enumerate(zip(a, b)):
                near("revenue %s %s" % (regions[r], products[p]), x, y)
    for r in regions:
        near("total " + r, totals.get(r, float("nan")), sum(rev[r, p] for p in products))


def check_stock_xml():
    """The order document, read back, against the stock list."""
    stock = ET.parse(os.path.join(HERE, "data/stock.xml")).getroot()
    want = []
    for it in stock.findall("item"):
        onhand, level, lot = (int(it.get(a)) for a in ("onhand", "reorder", "lot"))
        if onhand < level:
            lots = -(-(level - onhand) // lot)
            want.append((it.get("sku"), lots, lots * lot, it.text))
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "order.xml")
        run("stock_xml.vrl", "OUT=" + out)
        order = ET.parse(out).getroot()
    got = [(l.get("sku"), int(l.get("lots")), int(l.get("qty")), l.text)
           for l in order.findall("line")]
    if order.tag != "order" or got != want:
        failures.append("order lines %s, want %s" % (got, want))
    if order.get("store") != stock.get("store") or order.get("for") != stock.get("date"):
        failures.append("order attributes %s" % order.attrib)
    if int(order.get("pieces", -1)) != sum(w[2] for w in want):
        failures.append("pieces %s" % order.get("pieces"))


def check_fleet_json():
    """The JSON report, read back, against the trips."""
    with open(os.path.join(HERE, "data/trips.json")) as f:
        trips = json.load(f)
    vans = {}
    for t in trips["trips"]:
        v = vans.setdefault(t["van"], [0, 0.0, 0.0])
        v[0] += 1
        v[1] += t["km"]
        v[2] += t["litres"]
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "report.json")
        run("fleet_json.vrl", "OUT=" + out)
        with open(out) as f:
            report = json.load(f)
    if report.get("week") != trips["week"]:
        failures.append("week %s" % report.get("week"))
    got = {v["van"]: v for v in report.get("vans", [])}
    if sorted(got) != sorted(vans):
        failures.append("vans %s" % sorted(got))
    for name, (n, km, l) in vans.items():
        v = got.get(name, {})
        if v.get("trips") != n:
            failures.append("%s: %s trips" % (name, v.get("trips")))
        near(name + " km", v.get("km", float("nan")), km)
        near(name + " litres", v.get("litres", float("nan")), l)
        near(name + " per 100 km", v.get("per100km", float("nan")), round(100 * l / km, 2))


def cheapest_first(qty, offers):
    """One product, capacities the only limits: the cheapest sellers first."""
    cost = 0.0
    for price, cap in sorted(offers):
        take = min(cap, qty)
        cost += take * price
        qty -= take
    return cost if qty <= 1e-9 else None


SCENARIO_PLANTS = [(12, 500), (10, 400), (14, 450)]
SUPPLIERS = [(4.2, 300), (4.9, 500), (4.5, 400)]


def check_jobs_scenarios():
    rows = re.findall(r"^\s+\d+\s+(\d+)\s+(.*)$", expected("jobs_scenarios"), re.M)
    if len(rows) != 4:
        failures.append("jobs_scenarios.out: %d scenarios" % len(rows))
    for demand, result in rows:
        want = cheapest_first(float(demand), SCENARIO_PLANTS)
        if want is None:
            short = float(demand) - sum(c for _, c in SCENARIO_PLANTS)
            if "infeasible, %g units short" % short not in result:
                failures.append("demand %s: %s" % (demand, result))
        else:
            near("demand " + demand, float(result), want)


def check_remote_scenarios():
    rows = re.findall(r"demand (\d+)\): (.*), exit code (\d)", expected("remote_scenarios"))
    if len(rows) != 2:
        failures.append("remote_scenarios.out: %d scenarios" % len(rows))
    for demand, result, code in rows:
        want = cheapest_first(float(demand), SCENARIO_PLANTS)
        if want is None:
            if code != "1" or "infeasible" not in result:
                failures.append("demand %s: %s" % (demand, result))
        else:
            near("remote demand " + demand, number(r"least cost ([\d.]+)", result), want)


def check_quote_server():
    names = ["Arlo", "Brisk", "Corda"]
    quotes = [json.loads(l) for l in expected("quote_server").splitlines() if l.startswith("{")]
    if len(quotes) != 3:
        failures.append("quote_server.out: %d quotes" % len(quotes))
    for q in quotes:
        want = cheapest_first(q["qty"], SUPPLIERS)
        if want is None:
            if q["feasible"]:
                failures.append("quote %d is feasible" % q["qty"])
            continue
        near("quote %d" % q["qty"], q["cost"], want)
        near("quote %d bought" % q["qty"], sum(q["buy"].values()), q["qty"])
        near("quote %d priced" % q["qty"],
             sum(q["buy"][n] * SUPPLIERS[i][0] for i, n in enumerate(names)), want)


def check_order_window():
    out = expected("order_window")
    near("window's cost", number(r"Least cost: ([\d.]+)", out), cheapest_first(1100, SUPPLIERS))


def main():
    if len(sys.argv) != 2 or "check_" + sys.argv[1] not in globals():
        print(__doc__)
        sys.exit(2)
    globals()["check_" + sys.argv[1]]()
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
