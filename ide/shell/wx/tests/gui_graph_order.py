"""The "Graphical original" view draws a model's constraints in the order
the model made them, as the Row view lists them: after a run of a model
that states "first" (on x and y), "second" (on x and z) and "third" (on y
and z), the picture's top row holds first's nonzeros, its bottom row
third's. The coefficient table under the picture and the row axis name
each row by its number in the problem (where the model's own LP export,
written by the same run, places it), the table's tooltip names the row
under the mouse, and its menu's "Show row" opens that row's own text. The
info pane's "Last matrix" picture of the same problem places its rows so
too. A matrix file's rows (an LP file optimised from the Optimizer menu)
stay in the file's order, numbered from 0 at the top, in both pictures."""
import os
import time

from gui_matrix_run import start_file
from gui_matrix_views import show_run_tab, show_sub_tab, view_of
from gui_row_order import run_exporting_model
from qen_driver import Failure, check, main, near, quit_cleanly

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

# the model's constraints in the order it makes them, with the columns each touches
MADE = [("first", {"x", "y"}), ("second", {"x", "z"}), ("third", {"y", "z"})]

# a matrix file's rows in the file's order: a fourth column tells its pictures from the model's
FILE = """Minimize
 obj: x + 2 y + 3 z + w
Subject To
 first: x + y >= 1
 second: x + z >= 2
 third: y + z + w >= 3
End
"""
FILE_ROWS = [("first", {"x", "y"}), ("second", {"x", "z"}), ("third", {"y", "z", "w"})]

BLUE, WHITE = (0, 0, 255), (255, 255, 255)


def table_of(s):
    """The coefficient table's row labels (top to bottom) and column names."""
    rows, _, cols = s["matrixtable"].partition(";")
    return rows.split("|")[:-1], cols.split("|")[:-1]


def check_pictures(q, what, rows, numbers, end):
    """The "Graphical original" picture and the "Last matrix" picture of a
    problem show rows (name, columns touched) top to bottom, numbered by
    numbers (name: row in the problem); the row axis's end reads end.
    The state the picture was checked by."""
    ncols = len(set().union(*[touched for _, touched in rows]))
    s = show_sub_tab(q, "Graphical original", lambda s: view_of(s, 0)[7] == 1 and view_of(s, 0)[0] == 1
                     and view_of(s, 0)[2] == ncols and len(table_of(s)[0]) == len(rows))
    v = view_of(s, 0)
    check(v[1] == len(rows), "the picture of the %s's %d rows: %s" % (what, len(rows), s["matrixview0"]))
    labels, columns = table_of(s)
    numbered = ["%d, %s" % (numbers[name], name) for name, _ in rows]
    check(labels == numbered, "the %s's table's rows %r, top to bottom: %r" % (what, labels, numbered))
    # the row axis numbers each row at its top as the problem does
    ticks = s["matrixrowaxis"].split("|")
    named = [l.split(":", 1) for l in ticks[:-1] if float(l.split(":", 1)[0]) < len(rows)]
    want = [[str(at), str(numbers[name])] for at, (name, _) in enumerate(rows)]
    check(named == want and ticks[-1] == end, "the %s's row axis %r numbers the rows as %r, its end %r"
          % (what, ticks, want, end))
    rowview = ["%s, %s" % tuple(l.split(":", 1)) for l in s["matrixrownames"].split("|")[1:-1]]
    check(rowview == labels, "the %s's table's rows %r as the Row view lists them: %r" % (what, labels, rowview))

    def misdrawn(png, s):
        """The cells of the picture whose colour is not their coefficient's:
        blue where the row placed there touches the column, else white."""
        x0, y0, w, h = view_of(s, 0)[3:7]
        cols = table_of(s)[1]
        wrong = []
        for at, (name, touched) in enumerate(rows):
            for j, col in enumerate(cols):
                px, py = x0 + (2 * j + 1) * w // (2 * len(cols)), y0 + (2 * at + 1) * h // (2 * len(rows))
                want = BLUE if col in touched else WHITE
                got = q.pixels(png, px, py, 1, 1)
                if not got or not near(got[0], want, 60):
                    wrong.append("%s,%s at %d,%d is %r" % (name, col, px, py, got))
        return "; ".join(wrong)
    q.shot_until("graphical-original", misdrawn)

    # the info pane's "Last matrix" picture of the same problem places its rows alike
    nonzeros = sum(len(touched) for _, touched in rows)
    s = q.wait("the Last matrix picture's cells of the " + what,
               lambda s: len(s.get("thumbcells", "").split("|")) == nonzeros + 1)
    cells = [tuple(int(c) for c in xy.split(",")) for xy in s["thumbcells"].split("|")[:-1]]
    xs, ys = sorted({x for x, _ in cells}), sorted({y for _, y in cells})
    check(len(xs) == ncols and len(ys) == len(rows), "the Last matrix picture's cells of the %s in %d columns "
          "and %d rows: %r" % (what, ncols, len(rows), cells))
    drawn = [{columns[xs.index(x)] for x, y in cells if y == row} for row in ys]
    check(drawn == [touched for _, touched in rows],
          "the Last matrix picture's rows %r of the %s, top to bottom: %r" % (drawn, what, rows))

    def undrawn(png, s):
        missing = [(x, y) for x, y in cells if not near(q.pixels(png, x, y, 1, 1)[0], BLUE, 60)]
        return "the Last matrix picture's cells %r not drawn" % missing if missing else ""
    q.shot_until("last-matrix", undrawn)
    return s


def body(exe, source, artifacts, started):
    q, work, exported = run_exporting_model(exe, artifacts, started, "graph", MODEL, "graph_order")
    names = [name for name, _ in MADE]
    check(sorted(exported) == sorted(names), "the model's LP export lists its constraints: %r" % exported)
    show_run_tab(q, "Matrix")
    s = check_pictures(q, "model", MADE, {name: exported.index(name) for name in names}, "")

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
    check("x + y >= 1" in s["matrixtextview"].replace("|", " "), "the first constraint's text: %r" % s["matrixtextview"])
    q.shot("row-text")
    q.press_until("^View/Edit/Explore$", "Escape", "the text view closed", lambda s: s.get("matrixtextview", "x") == "")

    # a matrix file's rows in the file's order, row 0 at the top
    path = os.path.join(work, "graph_file.lp")
    with open(path, "w") as f:
        f.write(FILE)
    start_file(q, path)
    q.wait("the file solved, the Matrix tab shown",
           lambda s: s.get("matrix", "").startswith("4 ") and s.get("runtab") == "Matrix", timeout=90)
    check_pictures(q, "matrix file", FILE_ROWS, {name: at for at, (name, _) in enumerate(FILE_ROWS)},
                   str(len(FILE_ROWS)))
    quit_cleanly(q, "graph_order")


if __name__ == "__main__":
    main(body)
