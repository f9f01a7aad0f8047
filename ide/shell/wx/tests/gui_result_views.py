"""What the result views show after a run, checked against outside oracles.

A matrix optimisation after a model run: the facility MIP of bench/facility
(3 sites, 9 customers: 12 rows and 30 columns) runs in the IDE first, then
Optimizer > Optimize matrix file... solves the same instance written as an
LP file, and then a small market split problem with a real search. The
Stats page says the search is over, with the LP relaxation's status and
the best solution that cbc finds for the same files; the search's tree is
stored; the solution summary says the reduced costs of a MIP solution are
not available instead of printing 1e+30.

The same model's own run before: its Stats page shows the LP relaxation
the search solved first as cbc has it, and fits the narrow run pane
without a sideways scroll bar; the MIP search charts there keep their
legends off their plots.

A transport run: "Find All Occurrences" on "ship" lists no line of the
header comment; a double click on the constraint array "Supply" shows a
table of its activity, slack and dual, the figures its text view lists,
with "Hide zero-value decision variables" offered (as for every entity
shown) and the explorer's value tip of the array gone. A model that sets
"zerotol" to 0.5 shows a solution of 0.3 as 0 in the explorer's tip.

The Column view's headers and bounds fit their columns; a single click on
a Row view line opens its text view; without the run
options that make them, the empty matrix picture and the info pane's
"Last matrix" name the option to check."""
import os
import re
import shutil
import subprocess
import time

from gui_matrix_views import show_run_tab, show_sub_tab
from gui_progress import check_legends_clear, show_tab
from gui_run import run_key, start
from qen_driver import FRAME, Failure, check, entity_rect, entity_tip, main, open_entity, quit_cleanly, sh, scratch
from gui_matrix_run import market_split

DIALOG = "^Optimize a matrix from a file$"

ZEROTOL = """model Tol
uses "vltrns"
declarations
  x: mpvar
end-declarations
setparam("zerotol", 0.5)
c := x >= 0.3
minimize(x)
writeln("tol x ", getsol(x) * 10)
end-model
"""


def cbc_optimum(path, label="Objective value:"):
    """cbc's figure of that label for the file: its optimum, or with the label
    "Continuous objective value is" its LP relaxation's."""
    out = subprocess.run(["cbc", path, "solve"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=120).stdout.decode()
    m = re.search(re.escape(label) + r"\s+(\S+)", out)
    check(m is not None, "cbc's optimum of %s:\n%s" % (path, out[-800:]))
    return float(m.group(1))


def stats_fields(s):
    """The statistics page's label/value pairs, section by section:
    {(section, label): value}."""
    parts = s.get("statstexts", "").split("|")[:-1]
    out, section, i = {}, "", 0
    while i < len(parts):
        label = parts[i]
        if label in ("Matrix:", "Presolved:", "LP relaxation:", "Global search:", "Time overheads:"):
            section, i = label, i + 1
            continue
        if i + 1 < len(parts):
            out[(section, label)] = parts[i + 1]
        i += 2
    return out


def optimise_matrix(q, path, names):
    """Optimizer > Optimize matrix file... on the file; the state once the run
    is over and its solution summary (columns named like names) is written."""
    q.menu_until_window(["alt+o", "m"], DIALOG)
    s = q.wait("the dialog", lambda s: s.get("mxfile", "") != "")
    fx, fy, fw, fh = [int(v) for v in s["mxfile"].split()[:4]]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(path)
    q.key("Return")
    q.wait("the dialog closed", lambda s: not q.windows(DIALOG), timeout=20)
    return q.wait("the matrix run of %s over" % path, lambda s: s.get("matrix", "").endswith(" 0")
                  and names in s.get("outtail", "") and s["outtail"].rstrip("|").endswith("0:0:"), timeout=90)


def check_search_stats(q, label, best):
    show_run_tab(q, "Stats")
    try:
        s = q.wait("the %s statistics" % label, lambda s: stats_fields(s).get(("", "Overall status:"))
                   == "Finished global search.", timeout=15)
    except Failure:
        raise Failure("the %s run's overall status: %r" % (label, stats_fields(q.state()).get(("", "Overall status:"))))
    f = stats_fields(s)
    q.shot("stats-" + label)
    check(f.get(("LP relaxation:", "Status:")) == "LP Optimal", "the %s LP relaxation's status: %r" % (label, f))
    check(f.get(("Global search:", "Status:")) == "Solution is optimal.", "the %s search's status: %r" % (label, f))
    shown = float(f.get(("Global search:", "Best solution:"), "nan"))
    check(abs(shown - best) <= 1e-4 * max(1.0, abs(best)), "the %s best solution %r, cbc's %g" % (label, shown, best))
    return s


def matrix_after_model(exe, source, artifacts, config, work, started):
    model = os.path.join(work, "facility.vrl")
    with open(os.path.join(source, "bench", "facility", "facility.vrl")) as f:
        text = f.read()
    # a small instance for the model's own run
    text = re.sub(r"\n    NF = \d+", "\n    NF = 3", text, count=1)
    text = re.sub(r"\n    NC = \d+", "\n    NC = 9", text, count=1)
    with open(model, "w") as f:
        f.write(text)
    lp = os.path.join(work, "facility.lp")
    vorla = os.path.join(os.path.dirname(exe), "vorla")
    sh(vorla, model, "NF=3", "NC=9", "SOLVE=false", "LPFILE=" + lp)
    split = os.path.join(work, "split.lp")
    with open(split, "w") as f:
        f.write(market_split(2, 14))
    q = start(exe, artifacts, config, model, "matrix_after_model", started)
    # the model's own run of the instance, whose problem stays while the model is loaded
    s = run_key(q, "the model's run", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "optimum" in s.get("outtail", ""), timeout=180)
    # its Stats page: the LP relaxation the search solved first, as cbc has it;
    # the page fits the narrow run pane
    relaxed, best = cbc_optimum(lp, "Continuous objective value is"), cbc_optimum(lp)
    f = stats_fields(check_search_stats(q, "model", best))
    check(f.get(("LP relaxation:", "Status:")) == "LP Optimal", "the model's LP relaxation: %r" % f)
    lp_obj = float(f.get(("LP relaxation:", "Objective:"), "nan"))
    check(abs(lp_obj - relaxed) <= 1e-3 * abs(relaxed), "the LP relaxation's objective %r, cbc's %g" % (lp_obj, relaxed))
    page, virtual, client, bar = [int(v) for v in q.state()["statsscroll"].split()]
    check(page <= client and bar == 0,
          "the Stats page (%d wide) fits the pane (%d wide): %s" % (page, client, q.state()["statsscroll"]))
    # the MIP search charts in the narrow pane: legends off the plots
    show_tab(q, "MIP search", "gapchart")
    check_legends_clear(q, (0, 1), "mip-legends")
    # the same 12 x 30 instance from its LP file
    s = optimise_matrix(q, lp, "serve(")
    check(s["matrix"].startswith("30 "), "the LP file's 30 columns: " + s["matrix"])
    summary = [l for l in s.get("outtail", "").split("|") if "serve(" in l or "open(" in l]
    check(summary, "the solution summary in the output: " + s.get("outtail", "")[-600:])
    check(all("1e+30" not in l for l in summary) and all("N/A yet" in l for l in summary),
          "a MIP solution's reduced costs not available: %r" % summary)
    check_search_stats(q, "facility", best)
    # a search with a tree
    s = optimise_matrix(q, split, " x")
    check_search_stats(q, "split", cbc_optimum(split))
    stored = int(q.state()["tree"].split()[0])
    check(stored > 1, "the search's tree stored: " + q.state()["tree"])
    quit_cleanly(q, "the matrix runs after a model run")


def column_view_fits(q):
    """The Column view's headers and the infinite bounds are not cut."""
    s = q.state()
    widths = s.get("matrixcolwidths", "")
    check(widths != "", "the Column view's column widths: " + widths)
    for item in widths.split("|")[:-1]:
        header, width, need = item.rsplit(":", 2)
        check(int(width) >= int(need), "the column %r is %s wide, its text needs %s" % (header, width, need))


def transport_views(exe, source, artifacts, config, work, started):
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "result_views", started)
    s = run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "Least total cost: " in s["outhead"], timeout=120)
    # the explorer's click on "ship" lists its locations in the model (the
    # word occurs in the header comment first)
    s = q.wait("the tree's ship", lambda s: entity_rect(s, "....ship") is not None)
    x, y, w, h = entity_rect(s, "....ship")
    for _ in range(3):
        q.click(x + w // 2, y + h // 2)
        try:
            s = q.wait("the locations of ship", lambda s: s["searchlist"].split(" ", 1)[0] not in ("", "0")
                       and "ship: " in s["searchlist"], timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the locations of ship", lambda s: "ship: " in s["searchlist"], timeout=1)
    with open(model) as f:
        lines = f.read().split("\n")
    comment_end = next(i for i, l in enumerate(lines) if l.strip() == "!)")
    first = int(re.search(r"\(Line: (\d+)\)", s["searchlist"]).group(1))
    check(first > comment_end + 1, "the first location of ship lies below the header comment (line %d): %s"
          % (comment_end + 1, s["searchlist"]))
    q.shot("locations")
    # the Column view of the run: headers and bounds fit
    show_run_tab(q, "Matrix")
    time.sleep(0.5)
    q.shot("column-view")
    column_view_fits(q)
    # without "Show original matrix" and "Enable thumbnail view" (the
    # defaults) the empty views name the option that fills them
    s = q.state()
    check(s["matrixview0"].startswith("0 ") and s.get("matrixhint0", "").startswith('Check "Show original matrix"'),
          "the empty picture names its option: %r" % s.get("matrixhint0"))
    check(s.get("thumbhint", "").startswith('Check "Enable thumbnail view"'),
          "the empty Last matrix picture names its option: %r" % s.get("thumbhint"))
    # a single click on a line of the Row view opens its text (here: why it
    # cannot, "Show original matrix" being off)
    show_sub_tab(q, "Row view", lambda s: s.get("matrixrowline2", "-1 -1") != "-1 -1")
    for _ in range(3):
        x, y = [int(v) for v in q.state()["matrixrowline2"].split()]
        q.click(x, y)
        try:
            s = q.wait("the line's text view", lambda s: s.get("matrixtextview", "").startswith("Rows cannot be shown unless"),
                       timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the line's text view", lambda s: s.get("matrixtextview", "").startswith("Rows cannot be shown unless"),
               timeout=1)
    q.shot("row-click")
    # the text goes to the text and table view dialog
    check(q.appears("^View/Edit/Explore$"), "the row's text in the text and table view dialog")
    q.press_until("^View/Edit/Explore$", "Escape", "the text view closed", lambda s: s.get("matrixtextview", "x") == "")
    # the constraint array's table: activity, slack and dual as its text view lists them
    s = q.wait("the tree's Supply", lambda s: entity_rect(s, "....Supply") is not None)
    x, y, w, h = entity_rect(s, "....Supply")
    for _ in range(3):
        q.sh_mouse(x + w // 2, y + h // 2)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            s = q.wait("the table of Supply", lambda s: s["textview"] == "1 1 Supply", timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the table of Supply", lambda s: s["textview"] == "1 1 Supply" and s["tablerows"] != "")
    time.sleep(0.5)
    q.shot("supply-table")
    heads = s.get("tableheads", "").split("|")[:-1]
    check(heads[-3:] == ["Activity", "Slack", "Dual"], "the constraint table's value columns: %r" % heads)
    check(s.get("hidezero", "").split()[:2] == ["1", "0"],
          "hiding zero-value decision variables offered, unticked: %r" % s.get("hidezero"))
    check(s.get("entitytip", "") == "", "the explorer's value tip gone once its table opened: %r" % s.get("entitytip"))
    q.press_until("^Supply$", "Escape", "the table closed", lambda s: s["textview"].startswith("0 "))
    quit_cleanly(q, "the transport views")


def zero_tolerance(exe, artifacts, config, work, started):
    model = os.path.join(work, "tol.vrl")
    with open(model, "w") as f:
        f.write(ZEROTOL)
    q = start(exe, artifacts, config, model, "zero_tolerance", started)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "tol x 3" in s.get("outtail", ""), timeout=120)
    def item_x(s):
        return next((i.split("@")[0] for i in s["entitytree"].split("|") if "@" in i
                     and i.split("@")[0].lstrip(".") == "x"), None)
    s = q.wait("the tree's x", lambda s: item_x(s) is not None)
    ex, ey = [int(v) for v in s["editor"].split()[:2]]
    entity_tip(q, item_x(s), "Solution: 0, Reduced cost: 1", (ex + 300, ey + 200), "tip-x")
    quit_cleanly(q, "the zero tolerance")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    transport_views(exe, source, artifacts, config, work, started)
    zero_tolerance(exe, artifacts, config, work, started)
    matrix_after_model(exe, source, artifacts, config, work, started)


if __name__ == "__main__":
    main(body)
