"""The run pane's Matrix tab over a model run's own matrix: with "Show
original matrix" and "Show presolved matrix" set in Build > Options...,
a run of the transport model fills the Matrix tab from the run's own
messages (the Solutions page, under its caption, lists the run's columns): the sketch's and the lists' lines, the "Graphical original"
picture with a known nonzero drawn in its colour where the picture maps
it and the table's tooltip naming its row and column, and the scaling
histogram's bars (before them F1 in the output shows its context help); a click on a constraint group of the sketch lists its
lines of the model in the info pane's search list. With "Enable thumbnail
view" set too, the info pane's "Last matrix" picture shows the run's
density grid (a coefficient's colour probed where it is drawn). A second
run of a smaller model shows only its own matrix (its own column count),
its own "Last matrix" and no branch-and-bound tree of the first."""
import os
import shutil
import time

from gui_progress import ints, show_tab, tab_at
from gui_projects import file_dialog_path
from gui_run import run_key, start
from qen_driver import FRAME, Failure, check, main, near, quit_cleanly, scratch

SMALL = """model Small
uses "vltrns"
declarations
  x, y: mpvar
end-declarations
c1 := x + 2*y <= 4
c2 := 3*x + y <= 6
maximize(x + y)
writeln("small ", getobjval)
end-model
"""


def checks_of(s):
    """The shown dialogs' check boxes by label: (x, y, w, h, checked, enabled)."""
    out = {}
    for part in s.get("dialogchecks", "").split("|")[:-1]:
        label, _, rest = part.rpartition(":")
        out[label] = [int(v) for v in rest.split(",")]
    return out


def set_matrix_options(q):
    """Build > Options...: the matrix boxes and the thumbnail checked, then Apply (Return)."""
    q.focus(FRAME, small=False)
    q.key("alt+b")
    q.key("o")
    s = q.wait("the run options dialog", lambda s: "Show original matrix" in checks_of(s))
    for label in ("Show original matrix", "Show presolved matrix", "Enable thumbnail view"):
        for _ in range(4):
            box = checks_of(q.state())[label]
            if box[4]:
                break
            q.click(box[0] + 8, box[1] + box[3] // 2)
            try:
                q.wait(label + " checked", lambda s: checks_of(s).get(label, [0] * 5)[4] == 1, timeout=5)
            except Failure:
                if q.proc.poll() is not None:
                    raise
        check(checks_of(q.state())[label][4] == 1, label + " checked")
    q.shot("options")
    q.key("Return")
    q.wait("the dialog closed", lambda s: "Show original matrix" not in checks_of(s))


def show_run_tab(q, name):
    for _ in range(8):
        x, y = tab_at(q.state(), name)
        if x >= 0:
            q.click(x, y)
        try:
            return q.wait("the %s tab" % name, lambda s: s.get("runtab") == name, timeout=6)
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("the %s tab did not show" % name)


SUB_TABS = ["Sketch", "Column view", "Row view", "Graphical original", "Graphical presolved", "Scaling"]


def show_sub_tab(q, name, pred):
    """A click on the chosen sub-tab gives the tab bar the focus; the arrow
    keys then walk to the sub-tab asked for (the narrow pane scrolls the
    others out of sight). A click that chooses another sub-tab leaves the
    focus to that sub-tab's page: the chosen one is clicked once more."""
    def in_sight(s):
        shown = [p.rpartition(":") for p in s.get("matrixsubtabs", "").split("|")[:-1]]
        return [(label, xy) for label, _, xy in shown if not xy.startswith("-1")]

    for _ in range(6):
        try:
            s = q.wait("the %s sub-tab or one in sight" % name,
                       lambda s: (s.get("matrixpage") == name and pred(s)) or in_sight(s), timeout=6)
        except Failure:
            if q.proc.poll() is not None:
                raise
            continue
        held = q.holding("the %s sub-tab" % name, lambda s: s.get("matrixpage") == name and pred(s))
        if held:
            return held
        seen = in_sight(s)
        if seen:
            chosen = [t for t in seen if t[0] == s.get("matrixpage")]
            label, xy = (chosen or seen)[0]
            x, y = [int(v) for v in xy.split(",")]
            q.click(x, y)
            q.wait("a sub-tab chosen", lambda s: s.get("matrixpage") == label, timeout=6)
            if not chosen:
                q.click(x, y)
            steps = SUB_TABS.index(name) - SUB_TABS.index(label)
            for _ in range(abs(steps)):
                q.key("Right" if steps > 0 else "Left")
                time.sleep(0.2)
        try:
            return q.wait("the %s sub-tab" % name, lambda s: s.get("matrixpage") == name and pred(s), timeout=6)
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("the %s sub-tab did not show" % name)


def view_of(s, k):
    return ints(s, "matrixview%d" % k)


def check_thumbnail(q, label, columns, rows):
    """The info pane's "Last matrix" picture shows the density grid of a
    problem of columns x rows: its middle cell's colour where it is drawn."""
    s = q.wait("the Last matrix picture of the %s run" % label,
               lambda s: ints(s, "thumbnail")[5] == 1 and ints(s, "thumbnail")[6] == columns)
    t = ints(s, "thumbnail")
    check(t[4] == 1, "the Last matrix picture on the screen: " + s["thumbnail"])
    check(t[7] == rows, "the picture's grid of %d rows: %s" % (rows, s["thumbnail"]))
    check(t[8] > 0, "the picture draws cells: " + s["thumbnail"])

    def no_cell(png, s):
        t = ints(s, "thumbnail")
        colour = tuple(t[11:14])
        if sum(1 for c in q.pixels(png, t[9], t[10], 1, 1) if near(c, colour, 40)) == 1:
            return ""
        return "no cell of colour %s drawn at %d,%d: %s" % (colour, t[9], t[10], q.pixels(png, t[9] - 1, t[10] - 1, 3, 3))
    q.shot_until("last-matrix-" + label, no_cell)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    transport = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), transport)
    small = os.path.join(work, "small.vrl")
    with open(small, "w") as f:
        f.write(SMALL)

    q = start(exe, artifacts, config, transport, "matrix_views", started)
    set_matrix_options(q)
    s = run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "Least total cost: " in s["outhead"], timeout=120)
    check("Least total cost: 3280" in s["outhead"], "the transport optimum: " + s["outhead"][:200])
    # F1 in the run's output: its context help at the mouse
    ox, oy, ow, oh = [int(v) for v in s["output"].split()[:4]]
    for _ in range(3):
        q.click(ox + ow // 2, oy + oh // 2)
        time.sleep(0.3)
        q.key("F1")
        try:
            s = q.wait("the output's context help", lambda s: "This is the Output window." in s["textpopup"], timeout=6)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check("Text written out in Vorla or by the Optimizer appears here." in s["textpopup"],
          "the output's help text: " + s["textpopup"])
    q.shot("output-help")
    q.key("Escape")
    # the statistics page has the LP's own figures
    show_run_tab(q, "Stats")
    s = q.wait("the LP's objective on the statistics page", lambda s: "3280" in s.get("statstexts", ""))
    q.shot("stats")
    # the Solutions page: a model run's caption over its list of the run's columns
    s = show_tab(q, "Solutions", "solutionspage")
    ncols, nlines = ints(s, "solutionspage")[5:7]
    check(s["solutionscaption"] == "View last N solutions found by the Optimizer",
          "the Solutions caption: " + s["solutionscaption"])
    check(nlines > 0 and ncols >= 3, "the run's columns listed: " + s["solutionspage"])
    time.sleep(0.3)
    q.shot("solutions")
    show_run_tab(q, "Matrix")
    s = q.wait("the run's sketch, columns and rows listed", lambda s: ints(s, "matrixlists")[1] > 0
               and ints(s, "matrixlists")[2] > 1 and ints(s, "matrixlists")[0] > 0)
    sketch, columns, rows = ints(s, "matrixlists")
    q.shot("column-view")
    # the picture of the run's own problem
    s = show_sub_tab(q, "Graphical original", lambda s: view_of(s, 0)[7] == 1 and view_of(s, 0)[0] == 1
                     and s.get("matrixnz", "") != "")
    v = view_of(s, 0)
    check(v[2] == columns, "the picture has the run's %d columns: %s" % (columns, s["matrixview0"]))
    check(v[1] == rows - 1, "the picture has the run's %d rows: %s" % (rows - 1, s["matrixview0"]))

    def nonzero(s):
        """The picture's nonzero that the state names: its value, its screen
        point, the table cell of it, its row and its column."""
        value, px, py, tx, ty = s["matrixnz"].split(" ", 5)[:5]
        row, col = s["matrixnz"].split(" ", 5)[5].split("|")
        return float(value), int(px), int(py), int(tx), int(ty), row, col

    def undrawn(png, s):
        value, px, py, tx, ty, row, col = nonzero(s)
        colour = (0, 0, 255) if value > 0 else (255, 0, 0)
        if any(near(c, colour, 90) for c in q.pixels(png, px - 1, py - 1, 3, 3)):
            return ""
        return "the nonzero %g of %s, %s not drawn at %d,%d" % (value, row, col, px, py)
    q.shot_until("graphical-original", undrawn)
    value, px, py, tx, ty, row, col = nonzero(q.state())
    # the table's tooltip names the row and the column under the mouse,
    # brought there in one move from the tab bar (the cell's own entry)
    q.sh_mouse(tx, ty)
    tip = q.wait("the table's tooltip at %d,%d" % (tx, ty), lambda s: s.get("matrixtip", "") != "")["matrixtip"]
    rowname = row.split(", ", 1)[-1]
    check(rowname in tip and col in tip, "the tooltip %r names %r and %r" % (tip, rowname, col))
    q.shot("table-tip")
    # the presolved view has its own problem or says it has none
    show_sub_tab(q, "Graphical presolved", lambda s: view_of(s, 1)[7] == 1)
    time.sleep(0.4)
    q.shot("graphical-presolved")
    # the info pane's "Last matrix" picture of the run's problem
    check_thumbnail(q, "transport", v[2], v[1])
    # the scaling histogram of the run's problem
    show_sub_tab(q, "Scaling", lambda s: ints(s, "histogram0")[1] == 1)
    q.wait("the original histogram with bars", lambda s: ints(s, "histogram0")[0] > 0)
    q.shot("scaling")

    # a click on a constraint group's line of the sketch searches the model for it
    s = show_sub_tab(q, "Sketch", lambda s: int(s["sketchline1"].split()[0]) >= 0)
    x, y, group = s["sketchline1"].split(" ", 2)
    for _ in range(3):
        q.click(int(x), int(y))
        try:
            s = q.wait("the group searched for", lambda s: s["searchlist"].startswith(group + ": ")
                       or (" " + group + ": ") in s["searchlist"], timeout=6)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check(int(s["searchlist"].split()[0]) > 0 and (group + ": ") in s["searchlist"],
          "the model's lines of %s listed: %s" % (group, s["searchlist"]))
    time.sleep(0.4)
    q.shot("sketch-search")

    # a second run of a smaller model: its own matrix only
    q.menu_until_window(["ctrl+o"], "^Open$")
    file_dialog_path(q, "Open", small)
    q.wait("the small model active", lambda s: s.get("active") == small, timeout=20)
    s = run_key(q, "the small run's end", lambda s: "runs:2" in s["run"] and s["run"].startswith("0 1")
                and "small " in s["outtail"], timeout=120)
    show_run_tab(q, "Matrix")
    s = show_sub_tab(q, "Graphical original", lambda s: view_of(s, 0)[7] == 1 and view_of(s, 0)[0] == 1)
    check(view_of(s, 0)[2] == 2 and view_of(s, 0)[1] == 2, "the small model's 2 x 2 matrix: " + s["matrixview0"])
    check(ints(s, "matrixlists")[1] == 2, "the small model's 2 columns listed: " + s["matrixlists"])
    check(ints(s, "tree")[0] == 0, "no tree of the first run: " + s["tree"])
    check_thumbnail(q, "small", 2, 2)
    time.sleep(0.6)
    q.shot("second-run")
    quit_cleanly(q, "matrix_views")


if __name__ == "__main__":
    main(body)
