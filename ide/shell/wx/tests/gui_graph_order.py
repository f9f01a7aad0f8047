"""The "Graphical original" view draws a model's constraints in the order
the model made them, as the Row view lists them: after a run of a model
that states "first" (on x and y), "second" (on x and z) and "third" (on y
and z), the picture's top row holds first's nonzeros, its bottom row third's.
The coefficient table under the picture names each row by its number in
the problem (where the model's own LP export, written by the same run,
places it) and its name, its tooltip names the row under the mouse, and
its menu's "Show row" opens that row's own text. The info pane's "Last
matrix" picture of the same problem places its rows so too."""
import os
import re
import time

from gui_matrix_views import set_matrix_options, show_run_tab, show_sub_tab, view_of
from gui_run import run_key, start
from qen_driver import Failure, check, main, near, quit_cleanly, scratch

MODEL = """model Graphs
uses "vltrns"
declarations
  x, y, z: mpvar
  first, second, third: linctr
end-declarations
first := x + y >= 1
second := x + z >= 2
third := y + z >= 3
minimize(x + 2*y + 3*z)
exportprob(EP_MIN, "graph.lp", x + 2*y + 3*z)
writeln("graph ", getobjval)
end-model
"""

# the constraints in the order the model makes them, with the columns each touches
MADE = [("first", {"x", "y"}), ("second", {"x", "z"}), ("third", {"y", "z"})]
BLUE, WHITE = (0, 0, 255), (255, 255, 255)


def lp_rows(path):
    """The constraint names of an LP file, in the file's order."""
    with open(path) as f:
        text = f.read()
    body = text.split("Subject To", 1)[1]
    return re.findall(r"^\s*([^\s:]+):", body, re.M)


def table_of(s):
    """The coefficient table's row labels (top to bottom) and column names."""
    rows, _, cols = s["matrixtable"].partition(";")
    return rows.split("|")[:-1], cols.split("|")[:-1]


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "graph.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, model, "graph_order", started)
    set_matrix_options(q)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "graph " in s.get("outtail", ""), timeout=120)
    exported = lp_rows(os.path.join(work, "graph.lp"))
    names = [name for name, _ in MADE]
    check(sorted(exported) == sorted(names), "the model's LP export lists its constraints: %r" % exported)
    numbered = ["%d, %s" % (exported.index(name), name) for name in names]
    show_run_tab(q, "Matrix")
    s = show_sub_tab(q, "Graphical original", lambda s: view_of(s, 0)[7] == 1 and view_of(s, 0)[0] == 1
                     and len(table_of(s)[0]) == 3)
    v = view_of(s, 0)
    check(v[1] == 3 and v[2] == 3, "the picture of the model's 3 x 3 matrix: " + s["matrixview0"])
    labels, columns = table_of(s)
    check(sorted(columns) == ["x", "y", "z"], "the table's columns: %r" % columns)
    # top to bottom the rows the model made first to last, each with its row in the problem
    check(labels == numbered, "the table's rows %r in the order the model made them: %r" % (labels, numbered))
    # the row axis numbers each row at its top as the problem does (the bottom line names none)
    ticks = s["matrixrowaxis"].split("|")
    named = [l.split(":", 1) for l in ticks[:-1] if not l.endswith(":")]
    want = [[str(at), str(exported.index(name))] for at, name in enumerate(names)]
    check(named == want and ticks[-1] == "", "the row axis %r numbers the rows as %r" % (ticks, want))
    rowview = ["%s, %s" % tuple(l.split(":", 1)) for l in s["matrixrownames"].split("|")[1:-1]]
    check(rowview == labels, "the table's rows %r as the Row view lists them: %r" % (labels, rowview))

    def misdrawn(png, s):
        """The cells of the picture whose colour is not their coefficient's:
        blue where the row made at that place touches the column, else white."""
        x0, y0, w, h = view_of(s, 0)[3:7]
        cols = table_of(s)[1]
        wrong = []
        for at, (name, touched) in enumerate(MADE):
            for j, col in enumerate(cols):
                px, py = x0 + (2 * j + 1) * w // 6, y0 + (2 * at + 1) * h // 6
                want = BLUE if col in touched else WHITE
                got = q.pixels(png, px, py, 1, 1)
                if not got or not near(got[0], want, 60):
                    wrong.append("%s,%s at %d,%d is %r" % (name, col, px, py, got))
        return "; ".join(wrong)
    q.shot_until("graphical-original", misdrawn)

    # the info pane's "Last matrix" picture draws the same matrix: its rows top to bottom as made
    s = q.wait("the Last matrix picture's cells", lambda s: len(s.get("thumbcells", "").split("|")) == 7)
    cells = [tuple(int(c) for c in xy.split(",")) for xy in s["thumbcells"].split("|")[:-1]]
    xs, ys = sorted({x for x, _ in cells}), sorted({y for _, y in cells})
    check(len(xs) == 3 and len(ys) == 3, "the Last matrix picture's cells in 3 columns and 3 rows: %r" % cells)
    drawn = [{columns[xs.index(x)] for x, y in cells if y == row} for row in ys]
    check(drawn == [touched for _, touched in MADE],
          "the Last matrix picture's rows %r top to bottom as the model made them: %r" % (drawn, MADE))

    def undrawn(png, s):
        missing = [(x, y) for x, y in cells if not near(q.pixels(png, x, y, 1, 1)[0], BLUE, 60)]
        return "the Last matrix picture's cells %r not drawn" % missing if missing else ""
    q.shot_until("last-matrix", undrawn)

    # the table's tooltip over its top row names the first constraint made
    tip_head = "ROW #: %d\\nRow name: first\\n" % exported.index("first")
    cx, cy = [int(c) for c in s["matrixtablecell"].split()]
    check(cx >= 0, "the table's top left cell is shown: " + s["matrixtablecell"])
    s = q.move_until("the table's tooltip naming first", lambda s: s.get("matrixtip", "").startswith(tip_head),
                     [(cx, cy), (cx + 2, cy), (cx, cy + 1)], timeout=20)
    q.shot("table-tip")
    # its menu's "Show row" opens the first constraint's own text
    for _ in range(3):
        q.click(cx, cy, button=3)
        time.sleep(0.5)
        q.key("Down", "Return")
        try:
            s = q.wait("the top row's text view", lambda s: s.get("matrixtextview", "").startswith("first|"), timeout=6)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    s = q.wait("the top row's text view", lambda s: s.get("matrixtextview", "").startswith("first|"), timeout=1)
    check(">= 1" in s["matrixtextview"].replace("|", " "), "the first constraint's text: %r" % s["matrixtextview"])
    q.shot("row-text")
    q.press_until("^View/Edit/Explore$", "Escape", "the text view closed", lambda s: s.get("matrixtextview", "x") == "")
    quit_cleanly(q, "graph_order")


if __name__ == "__main__":
    main(body)
